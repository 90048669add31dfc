#ifndef LISTGEN_PLATFORM_HOST_CALLS_POSIX_H_
#define LISTGEN_PLATFORM_HOST_CALLS_POSIX_H_

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/source_location.h"

namespace listgen {

/// A user of the host's user database.
struct HostUser {
  std::string name;
  gid_t group = 0;  ///< the primary group
};

/// A group of the host's group database.
struct HostGroup {
  std::string name;
  std::vector<std::string> members;  ///< the users it lists, beside those it is primary for
};

/// The POSIX calls the file system is built on, one virtual each, so that a
/// test can fail any one of them. Each returns what the call returns and
/// leaves errno set as the call does.
class HostCalls {
 public:
  virtual ~HostCalls() = default;
  /// openat(2): `path` relative to the open directory `directory`.
  virtual int OpenAt(int directory, const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int RenameAt(int from_directory, const char* from, int to_directory, const char* to);
  virtual int UnlinkAt(int directory, const char* name);
  /// Creates, exclusively and for reading and writing, a new file in
  /// `directory` named by `name_template`. The six "X" that stand before its
  /// last `suffix_length` characters are replaced in place by random letters
  /// and digits. Returns the descriptor or -1.
  virtual int MakeTemporaryAt(int directory, char* name_template, int suffix_length);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Ftruncate(int fd, off_t length);
  /// Reserves disk space for the range without changing the file's size
  /// (fallocate(2) keeping the size, a Linux call); EOPNOTSUPP where the
  /// file system or the host cannot.
  virtual int Fallocate(int fd, off_t offset, off_t length);
  virtual int Flock(int fd, int operation);
  virtual int Fcntl(int fd, int command, int argument);
  virtual int Fstat(int fd, struct stat* info);
  /// fstatat(2) of `name` in `directory`, not following a final link.
  virtual int LstatAt(int directory, const char* name, struct stat* info);
  /// 1 when `name` in `directory` is the root of a mount, such as a file
  /// mounted over the name, and 0 when it is not or the host cannot tell
  /// (statx(2) of a Linux host tells); -1 with errno when the look fails.
  virtual int MountRootAt(int directory, const char* name);
  /// fstatvfs(2): the space left on the file system that holds `fd`.
  virtual int Fstatvfs(int fd, struct statvfs* info);
  /// readlinkat(2) of the link that `link` was opened on with O_PATH.
  virtual ssize_t ReadLinkAt(int link, char* buffer, size_t size);
  /// faccessat(2) of `name` in `directory` with the effective user and
  /// group, as an open checks them.
  virtual int AccessAt(int directory, const char* name, int mode);
  /// Sets the file mode creation mask and returns the previous one.
  virtual mode_t Umask(mode_t mask);
  virtual uid_t EffectiveUser();
  /// The largest file the run may write (`ulimit -f`), in bytes.
  virtual off_t FileSizeLimit();
  /// The entry names of the open directory `directory` but "." and "..",
  /// sorted; 0 or an errno.
  virtual int ListDirectoryAt(int directory, std::vector<std::string>& names);
  /// fgetxattr(2): the extended attribute `name` of the open file `fd`.
  virtual ssize_t GetXattr(int fd, const char* name, void* value, size_t size);
  /// The user `user`, through the host's name services; false when it has none.
  virtual bool FindUser(uid_t user, HostUser& found);
  /// The group `group`, through the host's name services; false when it has none.
  virtual bool FindGroup(gid_t group, HostGroup& found);
  /// The names of the users whose primary group is `group`.
  virtual std::vector<std::string> UsersOfPrimaryGroup(gid_t group);
};

/// The calls as the host makes them.
HostCalls& RealHostCalls();

/// The error number for a host errno (53 for ENOENT, 61 for ENOSPC, ...).
int ErrorNumberForErrno(int error);

/// The host's words for an errno, in lower case: "permission denied".
std::string HostReason(int error);
/// Raises the error number for a host errno, with the host's words as its
/// reason, located at the caller.
[[noreturn]] void RaiseErrno(int error, SourceLocation where = SourceLocation::current());

/// The file system of this host, made of `calls`, which must outlive it.
std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_HOST_CALLS_POSIX_H_
