/*
 * Carries out the file system's requests as plain POSIX calls and turns their failures into the
 * program's own errors. Most methods forward their arguments unchanged and leave errno to the
 * caller; the longer ones make temporary files, list directories and look up users and groups.
 * Where a call exists only on Linux, other hosts get a fixed answer instead. A caller that meets a
 * failure hands its errno to RaiseErrno, which must happen before another call overwrites it.
 */
#include "platform/host_calls-posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/falloc.h>  // FALLOC_FL_KEEP_SIZE: Linux only
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/failure.h"

namespace listgen {

int HostCalls::OpenAt(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}
ssize_t HostCalls::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t HostCalls::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  return ::pread(fd, buffer, size, offset);
}
ssize_t HostCalls::Write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}
int HostCalls::Fsync(int fd) { return ::fsync(fd); }
int HostCalls::Close(int fd) { return ::close(fd); }
int HostCalls::RenameAt(int from_directory, const char* from, int to_directory, const char* to) {
  return ::renameat(from_directory, from, to_directory, to);
}
int HostCalls::UnlinkAt(int directory, const char* name) { return ::unlinkat(directory, name, 0); }

namespace {

/// Random bytes from the host, which needs no generator seeded per run:
/// seeding one asked the processor, a trip to the hypervisor on a virtual
/// machine. A host without the call falls back to such a generator.
void FillRandom(unsigned char* bytes, std::size_t count) {
  // For up to 256 bytes getentropy fills the whole buffer or fails, so there is no partial count
  // to handle.
  if (::getentropy(bytes, count) == 0) return;
  // Seeded once, on the first failure, and then shared by later calls, so that successive names go
  // on along one sequence.
  static std::mt19937 fallback(std::random_device{}());
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(fallback());
}

}  // namespace

int HostCalls::MakeTemporaryAt(int directory, char* name_template, int suffix_length) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t length = std::strlen(name_template);
  const auto suffix = static_cast<std::size_t>(suffix_length);
  // The order of the tests matters: the lengths are unsigned, so the subtraction below would wrap
  // for a template that is too short or a negative suffix. For "abXXXXXX.tmp" with a suffix of 4,
  // the length is 12 and the six "X" start at 12 - 4 - 6 = 2.
  if (suffix_length < 0 || length < 6 + suffix ||
      std::string_view(name_template + length - suffix - 6, 6) != "XXXXXX") {
    errno = EINVAL;
    return -1;
  }
  // A name already taken costs one attempt. After the hundredth, errno is still EEXIST from the
  // last open, which is what the caller sees beside the -1.
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    FillRandom(random, sizeof random);
    for (std::size_t i = 0; i < sizeof random; ++i) {
      // Each attempt overwrites the same six places, so the "X" need not be restored in between.
      // The 1 taken off excludes the terminating null, leaving 62 characters: a byte of 64 picks
      // index 2, "C".
      name_template[length - suffix - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    }
    // O_EXCL makes creation and the check for an existing name one step, and refuses a link
    // standing there too. Mode 0600 keeps other users out until the caller sets the final mode.
    int fd = ::openat(directory, name_template, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int HostCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int HostCalls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int HostCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
// Reserving space while keeping the size is a Linux call. posix_fallocate
// would grow the file, so another POSIX host reports that it cannot reserve,
// and the caller checks the free space instead.
int HostCalls::Fallocate(int fd, off_t offset, off_t length) {
#ifdef __linux__
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
#else
  static_cast<void>(fd);
  static_cast<void>(offset);
  static_cast<void>(length);
  errno = EOPNOTSUPP;
  return -1;
#endif
}
int HostCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int HostCalls::Fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int HostCalls::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int HostCalls::LstatAt(int directory, const char* name, struct stat* info) {
  return ::fstatat(directory, name, info, AT_SYMLINK_NOFOLLOW);
}
// A mount's root is marked by statx, on Linux from version 5.8 on; an older
// kernel leaves the mark out of the attributes it knows.
int HostCalls::MountRootAt(int directory, const char* name) {
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  struct statx info {};
  if (::statx(directory, name, AT_SYMLINK_NOFOLLOW, 0, &info) != 0) return -1;
  // The attribute bit means something only if the kernel also sets it in the mask, so both must be
  // set to answer 1.
  return (info.stx_attributes_mask & info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? 1 : 0;
#else
  static_cast<void>(directory);
  static_cast<void>(name);
  return 0;
#endif
}
int HostCalls::Fstatvfs(int fd, struct statvfs* info) { return ::fstatvfs(fd, info); }
ssize_t HostCalls::ReadLinkAt(int link, char* buffer, size_t size) {
  // The empty path makes the call read the link behind the descriptor itself. The text is not
  // null-terminated; only the returned count tells its length.
  return ::readlinkat(link, "", buffer, size);
}
int HostCalls::AccessAt(int directory, const char* name, int mode) {
  return ::faccessat(directory, name, mode, AT_EACCESS);
}
mode_t HostCalls::Umask(mode_t mask) { return ::umask(mask); }
uid_t HostCalls::EffectiveUser() { return ::geteuid(); }
off_t HostCalls::FileSizeLimit() {
  rlimit limit{};
  const auto largest = std::numeric_limits<off_t>::max();
  // No limit, a failed query and a limit too large for off_t all count as the largest off_t, so
  // the cast below cannot overflow.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(largest)) {
    return largest;
  }
  return static_cast<off_t>(limit.rlim_cur);
}

int HostCalls::ListDirectoryAt(int directory, std::vector<std::string>& names) {
  // Opening "." gives a descriptor with a read position of its own, so that listing does not move
  // the caller's, and closedir closes this one only.
  int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // Kept before the close, which may change errno.
    int error = errno;
    ::close(fd);
    return error;
  }
  names.clear();
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be zero beforehand. After a failure, the names read so far stay in the list.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int error = errno;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return error;
}

ssize_t HostCalls::GetXattr(int fd, const char* name, void* value, size_t size) {
#ifdef __linux__
  return ::fgetxattr(fd, name, value, size);
#else
  static_cast<void>(fd);
  static_cast<void>(name);
  static_cast<void>(value);
  static_cast<void>(size);
  errno = ENOTSUP;
  return -1;
#endif
}

namespace {

/// Calls `look_up` (a getpwuid_r or getgrgid_r) with a buffer that grows
/// until the entry fits; the entry found, or nullptr.
template <typename Entry, typename LookUp>
Entry* LookUpEntry(Entry& entry, std::vector<char>& buffer, LookUp&& look_up) {
  // The strings of the entry point into this buffer, so the caller owns it and must copy them
  // before it goes. It grows from 1024 to 2048 and on, while the call answers ERANGE.
  buffer.resize(1024);
  for (;;) {
    Entry* found = nullptr;
    const int error = look_up(&entry, buffer.data(), buffer.size(), &found);
    // An error of 0 with a null entry means that there is no such entry; other errors give the
    // same nullptr.
    if (error != ERANGE) return error == 0 ? found : nullptr;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool HostCalls::FindUser(uid_t user, HostUser& found) {
  passwd entry{};
  std::vector<char> buffer;
  const passwd* result = LookUpEntry(entry, buffer, [&](passwd* e, char* b, size_t n, passwd** r) {
    return ::getpwuid_r(user, e, b, n, r);
  });
  if (result == nullptr) return false;
  found = HostUser{result->pw_name, result->pw_gid};
  return true;
}

bool HostCalls::FindGroup(gid_t id, HostGroup& found) {
  struct group entry {};
  std::vector<char> buffer;
  const struct group* result =
      LookUpEntry(entry, buffer, [&](struct group* e, char* b, size_t n, struct group** r) {
        return ::getgrgid_r(id, e, b, n, r);
      });
  if (result == nullptr) return false;
  // Replaces the whole record, so members from an earlier lookup do not linger.
  found = HostGroup{result->gr_name, {}};
  for (char** member = result->gr_mem; *member != nullptr; ++member) {
    found.members.emplace_back(*member);
  }
  return true;
}

std::vector<std::string> HostCalls::UsersOfPrimaryGroup(gid_t id) {
  std::vector<std::string> users;
  ::setpwent();
  // The walk uses one position for the whole process, hence the rewind before it; a second walk at
  // the same time would disturb it. Each name is copied because the next step may reuse the
  // entry's storage.
  while (const passwd* entry = ::getpwent()) {
    if (entry->pw_gid == id) users.emplace_back(entry->pw_name);
  }
  ::endpwent();
  return users;
}

HostCalls& RealHostCalls() {
  // Built on first use and kept until the program ends; it holds no state of its own.
  static HostCalls calls;
  return calls;
}

// Several errnos share a number, such as EACCES and EROFS, so only the text from HostReason still
// tells them apart.
int ErrorNumberForErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
    case EILSEQ: return kBadFileName;
    case EISDIR: return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EIO: return kDeviceIoError;
    case ENOMEM: return kOutOfMemory;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    default: return kInternalError;
  }
}

std::string HostReason(int error) {
  std::string reason = std::generic_category().message(error);
  // Only a leading ASCII capital changes: "No such file or directory" starts with a small "n", and
  // the rest stays as the host words it.
  if (!reason.empty() && reason.front() >= 'A' && reason.front() <= 'Z') {
    reason.front() = static_cast<char>(reason.front() - 'A' + 'a');
  }
  return reason;
}

void RaiseErrno(int error, SourceLocation where) {
  Raise(ErrorNumberForErrno(error), HostReason(error), where);
}

}  // namespace listgen
