#ifndef LISTGEN_PLATFORM_TRUSTED_FILE_POSIX_H_
#define LISTGEN_PLATFORM_TRUSTED_FILE_POSIX_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_calls-posix.h"

namespace listgen {

/// One entry of a POSIX access control list.
struct AclEntry {
  std::uint16_t tag = 0;   ///< ACL_USER_OBJ 0x01, ACL_USER 0x02, ... ACL_OTHER 0x20
  std::uint16_t perm = 0;  ///< read 4, write 2, execute 1
  std::uint32_t id = 0;    ///< the user or group of a named entry
};

/// The entries of an access control list in the form the host keeps it in
/// the extended attribute "system.posix_acl_access": a version word of 2,
/// then 8 bytes per entry, little-endian. nullopt for any other form.
std::optional<std::vector<AclEntry>> ParseAccessAcl(std::string_view bytes);

/// Raises 70 unless the file open as `fd` may give the run its orders: it
/// belongs to the runner or to root, and no other user may write it. Others
/// may write it through its other-write bit, through its group-write bit
/// unless the group is its owner's own, or through an entry of its access
/// control list. The owner's own group is the one named as the owner, the
/// owner's primary group, of which no other user is a member. The message
/// names `host_path`, the owner, the mode and the fix.
void CheckTrustedForOrders(HostCalls& calls, int fd, const std::string& host_path);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_TRUSTED_FILE_POSIX_H_
