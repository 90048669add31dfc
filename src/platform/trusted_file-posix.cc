#include "platform/trusted_file-posix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "foundation/error_table.h"
#include "foundation/failure.h"
#include "foundation/printable.h"
#include "platform/path_walk-posix.h"

namespace listgen {
namespace {

constexpr char kAccessAclName[] = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;

enum AclTag : std::uint16_t {
  kAclUserObj = 0x01,
  kAclUser = 0x02,
  kAclGroupObj = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};
constexpr std::uint16_t kAclWrite = 2;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

/// The access control list of the file open as `fd`; an empty list when it
/// has none, or when its file system keeps none. nullopt when the list is of
/// a form that is not known here.
std::optional<std::vector<AclEntry>> AccessAclOf(HostCalls& calls, int fd) {
  for (;;) {
    const ssize_t size = calls.GetXattr(fd, kAccessAclName, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) {
        return std::vector<AclEntry>();
      }
      RaiseErrno(errno);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = calls.GetXattr(fd, kAccessAclName, bytes.data(), bytes.size());
    if (got < 0 && errno == ERANGE) continue;  // it grew since its size was asked
    if (got < 0) RaiseErrno(errno);
    bytes.resize(static_cast<std::size_t>(got));
    return ParseAccessAcl(bytes);
  }
}

/// True when group `group` is the own group of user `owner`: named as the
/// owner, its primary group, with no other member.
bool IsOwnGroup(HostCalls& calls, gid_t group, uid_t owner) {
  HostUser user;
  HostGroup found;
  if (!calls.FindUser(owner, user) || user.group != group || !calls.FindGroup(group, found) ||
      found.name != user.name) {
    return false;
  }
  const auto other = [&](const std::string& member) { return member != user.name; };
  return std::none_of(found.members.begin(), found.members.end(), other) &&
         std::ranges::none_of(calls.UsersOfPrimaryGroup(group), other);
}

/// A user or group as messages name it: "staff (gid 50)", or "gid 50"
/// when the host has no name for it.
std::string Described(bool named, const std::string& name, const char* kind, unsigned id) {
  const std::string number = std::string(kind) + " " + std::to_string(id);
  return named ? PrintableHostText(name) + " (" + number + ")" : number;
}

std::string DescribeUser(HostCalls& calls, uid_t user) {
  HostUser found;
  const bool named = calls.FindUser(user, found);
  return Described(named, found.name, "uid", user);
}

std::string DescribeGroup(HostCalls& calls, gid_t group) {
  HostGroup found;
  const bool named = calls.FindGroup(group, found);
  return Described(named, found.name, "gid", group);
}

/// Who besides the owner may write the file of `info`, in words; empty when
/// nobody may.
std::string OthersWhoMayWrite(HostCalls& calls, int fd, const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return "every user may write it";
  const std::optional<std::vector<AclEntry>> acl = AccessAclOf(calls, fd);
  if (!acl) return "it has an access control list of a form listgen does not know";
  const auto mask_entry =
      std::find_if(acl->begin(), acl->end(), [](const AclEntry& e) { return e.tag == kAclMask; });
  const std::uint16_t mask = mask_entry != acl->end() ? mask_entry->perm : 7;
  bool group_writes = (info.st_mode & S_IWGRP) != 0;
  for (const AclEntry& entry : *acl) {
    const bool writes = (entry.perm & mask & kAclWrite) != 0;
    if (entry.tag == kAclUser && writes && entry.id != info.st_uid) {
      return "its access control list lets " + DescribeUser(calls, entry.id) + " write it";
    }
    if (entry.tag == kAclGroup && writes) {
      return "its access control list lets group " + DescribeGroup(calls, entry.id) + " write it";
    }
    // With a mask, the group-write bit shows the mask, not the group's own right.
    if (entry.tag == kAclGroupObj && mask_entry != acl->end()) group_writes = writes;
  }
  if (group_writes && !IsOwnGroup(calls, info.st_gid, info.st_uid)) {
    return "its group " + DescribeGroup(calls, info.st_gid) +
           " may write it, a group that is not its owner's alone";
  }
  return {};
}

/// The host path as one word of a shell command line.
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+';
  });
  if (plain) return PrintableHostText(path);
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return PrintableHostText(word + "'");
}

/// What makes the file at `host_path`, of `owner`, one the run takes its
/// orders from: where the owner does not give them, running the job as the
/// owner or giving the file to root; else taking the others' write away.
std::string Fix(HostCalls& calls, bool owner_gives_orders, uid_t owner,
                const std::string& host_path) {
  const std::string path = ShellWord(host_path);
  const std::string take_write = "chmod go-w " + path;
  if (owner_gives_orders) return "take their write away (" + take_write + ")";
  HostUser user;
  std::string run_as = "run the job as uid " + std::to_string(owner);
  if (calls.FindUser(owner, user)) {
    const std::string name = PrintableHostText(user.name);
    run_as = "run the job as " + name + " (runuser -u " + name + " -- listgen ..., or " + name +
             "'s crontab)";
  }
  return run_as + ", or give the file to root (chown root " + path + "; " + take_write + ")";
}

}  // namespace

std::optional<std::vector<AclEntry>> ParseAccessAcl(std::string_view bytes) {
  if (bytes.size() < kAclHeaderSize || (bytes.size() - kAclHeaderSize) % kAclEntrySize != 0 ||
      LittleEndian(bytes, 0, 4) != kAclVersion) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = kAclHeaderSize; at < bytes.size(); at += kAclEntrySize) {
    const AclEntry entry{static_cast<std::uint16_t>(LittleEndian(bytes, at, 2)),
                         static_cast<std::uint16_t>(LittleEndian(bytes, at + 2, 2)),
                         LittleEndian(bytes, at + 4, 4)};
    switch (entry.tag) {
      case kAclUserObj:
      case kAclUser:
      case kAclGroupObj:
      case kAclGroup:
      case kAclMask:
      case kAclOther: entries.push_back(entry); break;
      default: return std::nullopt;
    }
  }
  return entries;
}

void CheckTrustedForOrders(HostCalls& calls, int fd, const std::string& host_path) {
  struct stat info {};
  if (calls.Fstat(fd, &info) != 0) RaiseErrno(errno);
  const uid_t runner = calls.EffectiveUser();
  const bool owner_gives_orders = info.st_uid == runner || info.st_uid == 0;
  const std::string others = OthersWhoMayWrite(calls, fd, info);
  if (owner_gives_orders && others.empty()) return;
  const std::string why =
      owner_gives_orders ? others : DescribeUser(calls, runner) + " runs listgen";
  Raise(kPermissionDenied, "it belongs to " + DescribeUser(calls, info.st_uid) + ", mode " +
                               OctalMode(info.st_mode) + ", and " + why +
                               "; the configuration is taken only from a file of the runner or "
                               "of root that no other user may write: " +
                               Fix(calls, owner_gives_orders, info.st_uid, host_path));
}

}  // namespace listgen
