#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/host_calls-posix.h"
#include "platform/interruption-posix.h"
#include "platform/path_failures.h"
#include "platform/path_walk-posix.h"
#include "platform/replacement-posix.h"

namespace listgen {
namespace {

// A temporary's name: the prefix, six random letters or digits, the suffix.
// Nobody names a file of their own so, and the sweep removes no other name.
constexpr std::string_view kTemporaryPrefix = ".listgen-";
constexpr std::size_t kTemporaryRandomLength = 6;
constexpr std::string_view kTemporarySuffix = ".tmp";

/// Free space that must remain beyond the new content before a file system
/// that cannot reserve space is written over in place, in its own blocks:
/// room for the blocks that index the file's data.
constexpr unsigned long kSpaceMarginBlocks = 64;

/// How the new content reaches the bulletin.
enum class Route {
  kRename,   // written to a locked temporary beside it, renamed over it
  kInPlace,  // kept in memory, then written over the old content
  kDevice,   // written straight to a device such as /dev/full
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t CurrentUmask(HostCalls& calls) {
  mode_t mask = calls.Umask(0);
  calls.Umask(mask);
  return mask;
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporarySuffix.size() ||
      !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view random = name.substr(kTemporaryPrefix.size(), kTemporaryRandomLength);
  return std::all_of(random.begin(), random.end(),
                     [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

/// Removes the temporaries that runs of this user which died left in
/// `directory`, which holds `names`: regular files of the runner whose lock
/// is free. Whatever cannot be removed stays for a later run; another user's
/// file stays always.
void RemoveStaleTemporaries(HostCalls& calls, int directory,
                            const std::vector<std::string>& names) {
  const uid_t runner = calls.EffectiveUser();
  for (const std::string& name : names) {
    if (!IsTemporaryName(name)) continue;
    int fd = calls.OpenAt(directory, name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    if (calls.Fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == runner &&
        calls.Flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        calls.LstatAt(directory, name.c_str(), &named) == 0 && SameFile(opened, named)) {
      calls.UnlinkAt(directory, name.c_str());
    }
    calls.Close(fd);
  }
}

/// The words for a file type that is never written: "a named pipe (FIFO)".
const char* UnwrittenType(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

/// Ends the run when a link took the bulletin's place after the walk had
/// followed any link there: what it points to was never judged.
[[noreturn]] void RefuseLinkPutInPlace() {
  Raise(kPermissionDenied, "a symbolic link took its place while it was being opened");
}

/// Refuses, before anything is written, a bulletin that another program
/// would have to read for the run to go on.
void RefuseUnwrittenType(const struct stat& info) {
  if (const char* type = UnwrittenType(info.st_mode)) {
    Raise(kPathFileAccessError, std::string("it is ") + type + ", which is not written");
  }
}

/// The mode bits of a directory that let users but its owner add names to
/// it. Where an access list grants more users writing, the group bits show
/// the most it grants, so they count whatever the group.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

/// Refuses to rewrite in place a file that someone but the runner and the
/// file's owner could have put in its directory: through such a name a
/// hard link to a file of another user, root's included, would be written
/// over. That is a directory of a third user, and one that users but its
/// owner may write, sticky or not.
void CheckInPlaceRewrite(HostCalls& calls, const struct stat& file, const struct stat& directory) {
  const uid_t holder = directory.st_uid;
  if (holder != 0 && holder != calls.EffectiveUser() && holder != file.st_uid) {
    Raise(kPermissionDenied, "it would be rewritten in place, but it belongs to " +
                                 DescribeUser(file.st_uid) + " and its directory to " +
                                 DescribeUser(holder));
  }
  if ((directory.st_mode & kOthersWrite) != 0) {
    Raise(kPermissionDenied, "it would be rewritten in place, but its directory has mode " +
                                 OctalMode(directory.st_mode) +
                                 ", so users other than its owner, " + DescribeUser(holder) +
                                 ", may put files there");
  }
}

/// Refuses what the bulletin's name leads to, when no route writes it.
void RefuseUnreplaceable(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
  RefuseUnwrittenType(info);
  if (S_ISLNK(info.st_mode)) RefuseLinkPutInPlace();
}

/// True when a file is mounted over `name` in `directory`, so that the host
/// refuses to rename over it. Its device number tells nothing: a file of an
/// overlay may show that of the layer it comes from. A host that cannot tell
/// a mount's root refuses the rename, and the run still goes in place then.
bool MountedOver(HostCalls& calls, int directory, const char* name) {
  const int root = calls.MountRootAt(directory, name);
  if (root < 0) RaiseErrno(errno);
  return root == 1;
}

/// The route that the existing `file` named `name` in `directory` decides
/// by itself. A device is written directly. A file with other names, which
/// a rename would leave with the old bulletin, is rewritten in place, and
/// so is one mounted over its name. None for any other file: whether its
/// directory takes a temporary decides.
std::optional<Route> RouteOfTarget(HostCalls& calls, int directory, const char* name,
                                   const struct stat& file) {
  if (!S_ISREG(file.st_mode)) return Route::kDevice;
  if (file.st_nlink > 1 || MountedOver(calls, directory, name)) return Route::kInPlace;
  return std::nullopt;
}

/// 0 when this user may use `name` in `directory` as `mode` asks, else the
/// errno that says why not.
int Refusal(HostCalls& calls, int directory, const char* name, int mode) {
  return calls.AccessAt(directory, name, mode) == 0 ? 0 : errno;
}

bool DeniedByDirectory(int error) { return error == EACCES || error == EPERM; }

/// Writes the new bulletin by one of the routes. All of it is kept in memory,
/// so that a rename the host refuses can still end in a rewrite in place.
/// Every descriptor it opens it owns at once, so that no failure (memory
/// included) leaves one open or a temporary behind.
class PosixOutputFile : public OutputFile {
 public:
  /// Opens the directory that holds the bulletin, which every route works in.
  PosixOutputFile(HostCalls& calls, Place place) : calls_(calls), name_(std::move(place.name)) {
    directory_ = calls_.OpenAt(place.directory.fd(), ".",
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (directory_ < 0) RaiseErrno(errno);
  }

  ~PosixOutputFile() override {
    Discard();
    if (directory_ >= 0) calls_.Close(directory_);
  }

  /// What the bulletin's name leads to now, not following a link; false
  /// when nothing has the name.
  bool LookAtTarget(struct stat& info) {
    if (calls_.LstatAt(directory_, name_.c_str(), &info) == 0) return true;
    if (errno != ENOENT) RaiseErrno(errno);
    return false;
  }

  /// The route that the existing file `info` at the bulletin's name decides by itself.
  std::optional<Route> RouteOf(const struct stat& info) {
    return RouteOfTarget(calls_, directory_, name_.c_str(), info);
  }

  /// Opens a device without waiting, then lets writes wait as usual. What
  /// has been put in its place since it was looked at is refused as it
  /// would have been.
  void OpenDevice() {
    route_ = Route::kDevice;
    OpenTargetForWriting();
    struct stat info {};
    if (calls_.Fstat(fd_, &info) != 0) RaiseErrno(errno);
    RefuseUnwrittenType(info);
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
    int flags = calls_.Fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || calls_.Fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseErrno(errno);
  }

  /// Opens the bulletin itself to be written over. 70 when it is no longer a
  /// regular file: nothing waits on a named pipe put in its place. 70 also
  /// where the in-place rule refuses it, as it stands now.
  void OpenInPlace() {
    route_ = Route::kInPlace;
    OpenTargetForWriting();
    struct stat file {
    }, directory{};
    if (calls_.Fstat(fd_, &file) != 0 || calls_.Fstat(directory_, &directory) != 0) {
      RaiseErrno(errno);
    }
    if (!S_ISREG(file.st_mode)) Raise(kPermissionDenied);
    CheckInPlaceRewrite(calls_, file, directory);
  }

  /// Creates the locked temporary beside the bulletin, first removing the
  /// ones dead runs left among `names`; 0, or the errno of a creation refused.
  int OpenTemporary(const std::vector<std::string>& names) {
    route_ = Route::kRename;
    RemoveStaleTemporaries(calls_, directory_, names);
    for (;;) {
      temporary_.assign(kTemporaryPrefix)
          .append(kTemporaryRandomLength, 'X')
          .append(kTemporarySuffix);
      {
        TerminationSignalsHeld held;
        fd_ = calls_.MakeTemporaryAt(directory_, temporary_.data(),
                                     static_cast<int>(kTemporarySuffix.size()));
        if (fd_ < 0) {
          int error = errno;
          temporary_.clear();
          return error;
        }
        ProtectTemporary(directory_, temporary_.c_str());
      }
      if (LockTemporary()) return 0;
      calls_.Close(std::exchange(fd_, -1));
    }
  }

  /// The temporary takes the old bulletin's owner and group where the runner
  /// may give them (always as root), and its permission bits.
  void KeepOwnerAndMode(const struct stat* old) {
    if (old != nullptr && calls_.Fchown(fd_, old->st_uid, old->st_gid) != 0) {
      if (errno != EPERM) RaiseErrno(errno);
      if (calls_.Fchown(fd_, static_cast<uid_t>(-1), old->st_gid) != 0 && errno != EPERM) {
        RaiseErrno(errno);
      }
    }
    mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~CurrentUmask(calls_));
    if (calls_.Fchmod(fd_, mode) != 0) RaiseErrno(errno);
  }

  void Write(std::string_view bytes) override {
    content_.append(bytes);
    if (route_ != Route::kInPlace && content_.size() - written_ >= kBufferSize) WriteOut();
  }

  void Commit() override {
    try {
      if (route_ == Route::kRename) {
        WriteOut();
        if (calls_.Fsync(fd_) != 0) RaiseErrno(errno);
        if (RenameOverTarget()) {
          SyncDirectory();
        } else {
          Discard();
          OpenInPlace();
        }
      }
      if (route_ == Route::kInPlace) RewriteInPlace();
      if (route_ == Route::kDevice) WriteOut();
      CloseFile(route_ == Route::kDevice);
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 8192;

  /// Locks the temporary, so that no other run takes it for one left by a
  /// dead run. False when another run's search for those got to it first:
  /// it holds the lock, or has removed the file.
  bool LockTemporary() {
    if (calls_.Flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed()) return true;
    } else if (errno == EWOULDBLOCK) {
      calls_.UnlinkAt(directory_, temporary_.c_str());  // unless that run does
    } else {
      RaiseErrno(errno);
    }
    LetGoOfTemporary();
    return false;
  }

  /// True when the temporary's name still leads to the open file.
  bool StillNamed() {
    struct stat opened {
    }, named{};
    if (calls_.Fstat(fd_, &opened) != 0) RaiseErrno(errno);
    if (calls_.LstatAt(directory_, temporary_.c_str(), &named) == 0) {
      return SameFile(opened, named);
    }
    if (errno != ENOENT) RaiseErrno(errno);
    return false;
  }

  /// Writes what is not written yet, from the descriptor's position.
  void WriteOut() {
    while (written_ < content_.size()) {
      ssize_t n = calls_.Write(fd_, content_.data() + written_, content_.size() - written_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) RaiseErrno(n == 0 ? ENOSPC : errno);
      written_ += static_cast<std::size_t>(n);
    }
  }

  /// True once the temporary is the bulletin; false when the host refuses
  /// because the bulletin is a mount point or on another file system.
  bool RenameOverTarget() {
    TerminationSignalsHeld held;
    if (calls_.RenameAt(directory_, temporary_.c_str(), directory_, name_.c_str()) != 0) {
      if (errno == EBUSY || errno == EXDEV) return false;
      RaiseErrno(errno);
    }
    ReplacementBegun();
    LetGoOfTemporary();
    return true;
  }

  /// Makes the rename survive a power cut.
  void SyncDirectory() {
    if (calls_.Fsync(directory_) != 0) RaiseErrno(errno);
  }

  /// Space first, so that a full disk or the file size limit stops the run
  /// before the old content is touched; from the first byte overwritten on,
  /// signals wait.
  void RewriteInPlace() {
    const auto size = static_cast<off_t>(content_.size());
    if (size > calls_.FileSizeLimit()) RaiseErrno(EFBIG);
    if (size > 0) EnsureSpace(size);
    TerminationSignalsHeld held;
    ReplacementBegun();
    written_ = 0;
    WriteOut();
    if (calls_.Ftruncate(fd_, size) != 0) RaiseErrno(errno);
    if (calls_.Fsync(fd_) != 0) RaiseErrno(errno);
  }

  /// Makes certain that `size` bytes fit in the file: reserved where the file
  /// system can reserve them, otherwise shown free beyond a margin. Raises 61
  /// when they are not, before a byte of the old content is touched.
  void EnsureSpace(off_t size) {
    if (calls_.Fallocate(fd_, 0, size) == 0) return;
    if (errno != EOPNOTSUPP) RaiseErrno(errno);
    struct stat file {};
    struct statvfs space {};
    if (calls_.Fstat(fd_, &file) != 0 || calls_.Fstatvfs(fd_, &space) != 0) RaiseErrno(errno);
    const unsigned long long block = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
    const unsigned long long held = static_cast<unsigned long long>(file.st_blocks) * 512;
    const auto wanted = static_cast<unsigned long long>(size);
    const unsigned long long needed =
        (wanted > held ? wanted - held : 0) + kSpaceMarginBlocks * block;
    // Root may use the blocks kept back for it; any other runner may not.
    const unsigned long long free_blocks =
        calls_.EffectiveUser() == 0 ? space.f_bfree : space.f_bavail;
    if (free_blocks * block < needed) RaiseErrno(ENOSPC);
  }

  /// Opens the bulletin's name for writing without following a link or waiting.
  void OpenTargetForWriting() {
    fd_ = calls_.OpenAt(directory_, name_.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd_ < 0 && errno == ELOOP) RefuseLinkPutInPlace();
    if (fd_ < 0) RaiseErrno(errno);
  }

  /// A device's close may report the last write's failure; a synced file's cannot.
  void CloseFile(bool report) {
    int fd = std::exchange(fd_, -1);
    if (calls_.Close(fd) != 0 && report) RaiseErrno(errno);
  }

  /// The temporary's name is no longer this run's to remove: renamed over
  /// the bulletin, removed, or another run's.
  void LetGoOfTemporary() {
    ForgetTemporary();
    temporary_.clear();
  }

  void Discard() {
    if (fd_ >= 0) calls_.Close(std::exchange(fd_, -1));
    if (!temporary_.empty()) {
      calls_.UnlinkAt(directory_, temporary_.c_str());
      LetGoOfTemporary();
    }
  }

  HostCalls& calls_;
  Route route_ = Route::kRename;
  int fd_ = -1;
  std::string name_;
  int directory_ = -1;
  std::string temporary_;  // empty once renamed, or on the other routes
  std::string content_;
  std::size_t written_ = 0;
};

}  // namespace

std::unique_ptr<OutputFile> OpenPosixReplacement(HostCalls& calls, Place place,
                                                 const std::vector<std::string>& names) {
  auto file = std::make_unique<PosixOutputFile>(calls, std::move(place));
  struct stat info {};
  const bool exists = file->LookAtTarget(info);
  if (exists) RefuseUnreplaceable(info);
  const std::optional<Route> route = exists ? file->RouteOf(info) : std::nullopt;
  if (route == Route::kDevice) {
    file->OpenDevice();
    return file;
  }
  if (route != Route::kInPlace) {
    const int error = file->OpenTemporary(names);
    if (error == 0) {
      file->KeepOwnerAndMode(exists ? &info : nullptr);
      return file;
    }
    if (!exists || !DeniedByDirectory(error)) RaiseErrno(error == ENOENT ? ENOTDIR : error);
    // A file whose directory refuses the temporary is rewritten where it is.
  }
  file->OpenInPlace();
  return file;
}

void CheckPosixReplacement(HostCalls& calls, const Place& place) {
  const int directory = place.directory.fd();
  const char* name = place.name.c_str();
  struct stat info {};
  const bool exists = calls.LstatAt(directory, name, &info) == 0;
  if (!exists && errno != ENOENT) RaiseErrno(errno);
  if (exists) RefuseUnreplaceable(info);
  struct stat holder {};
  if (calls.Fstat(directory, &holder) != 0) RaiseErrno(errno);
  const std::optional<Route> route =
      exists ? RouteOfTarget(calls, directory, name, info) : std::nullopt;
  if (route) {
    if (*route == Route::kInPlace) CheckInPlaceRewrite(calls, info, holder);
    if (int error = Refusal(calls, directory, name, W_OK); error != 0) RaiseErrno(error);
    return;
  }
  // The directory is listed for the temporaries of dead runs, then written.
  if (int error = Refusal(calls, directory, ".", R_OK | X_OK); error != 0) RaiseErrno(error);
  const int error = Refusal(calls, directory, ".", W_OK | X_OK);
  if (error == 0) return;
  if (!DeniedByDirectory(error)) RaiseErrno(error);
  const std::string shown = ShownDirectory(place.directory.path);
  if (!exists) {
    Raise(kPermissionDenied,
          "the directory " + shown + " is not writable, so no new file can be made in it");
  }
  // A file whose directory is not writable is rewritten where it is.
  CheckInPlaceRewrite(calls, info, holder);
  if (Refusal(calls, directory, name, W_OK) != 0) {
    Raise(kPermissionDenied, "neither the file nor its directory " + shown + " is writable");
  }
}

}  // namespace listgen
