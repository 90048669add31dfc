#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/failure.h"
#include "platform/host_calls.h"
#include "platform/interruption.h"

namespace listgen {
namespace {

constexpr std::string_view kTemporaryPrefix = ".listgen-";
constexpr std::size_t kTemporarySuffixLength = 6;

/// How the new content reaches the bulletin.
enum class Route {
  kRename,   // written to a locked temporary beside it, renamed over it
  kInPlace,  // kept in memory, then written over the old content
  kDevice,   // written straight to a device such as /dev/full
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) { return path.substr(DirectoryOf(path).size()); }

mode_t CurrentUmask(HostCalls& calls) {
  mode_t mask = calls.Umask(0);
  calls.Umask(mask);
  return mask;
}

int OpenDirectory(HostCalls& calls, const std::string& path) {
  int fd = calls.OpenAt(AT_FDCWD, path.empty() ? "." : path.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) RaiseErrno(errno == ENOENT ? ENOTDIR : errno);
  return fd;
}

bool IsTemporaryName(const std::string& name) {
  return name.size() == kTemporaryPrefix.size() + kTemporarySuffixLength &&
         name.starts_with(kTemporaryPrefix);
}

/// Removes the temporaries that runs which died left in `directory`: those
/// whose lock is free. Whatever cannot be removed stays for a later run.
void RemoveStaleTemporaries(HostCalls& calls, int directory, const std::string& path) {
  std::vector<std::string> names;
  if (calls.ListDirectory(path, names) != 0) return;
  for (const std::string& name : names) {
    if (!IsTemporaryName(name)) continue;
    int fd = calls.OpenAt(directory, name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    if (calls.Fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        calls.Flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        calls.LstatAt(directory, name.c_str(), &named) == 0 && SameFile(opened, named)) {
      calls.UnlinkAt(directory, name.c_str());
    }
    calls.Close(fd);
  }
}

/// Writes the new bulletin by one of the routes. All of it is kept in memory,
/// so that a rename the host refuses can still end in a rewrite in place.
/// Every descriptor it opens it owns at once, so that no failure (memory
/// included) leaves one open or a temporary behind.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(HostCalls& calls, std::string target)
      : calls_(calls), target_(std::move(target)), name_(NameOf(target_)) {}

  ~PosixOutputFile() override {
    Discard();
    if (directory_ >= 0) calls_.Close(directory_);
  }

  void OpenDevice() {
    route_ = Route::kDevice;
    fd_ = calls_.Open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd_ < 0) RaiseErrno(errno);
    int flags = calls_.Fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || calls_.Fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseErrno(errno);
  }

  /// Opens the bulletin itself to be written over; 70 when it is no longer
  /// a regular file (nothing waits on a named pipe put in its place).
  void OpenInPlace() {
    route_ = Route::kInPlace;
    fd_ = calls_.Open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd_ < 0) RaiseErrno(errno);
    struct stat info {};
    if (calls_.Fstat(fd_, &info) != 0) RaiseErrno(errno);
    if (!S_ISREG(info.st_mode)) Raise(kPermissionDenied);
  }

  /// Creates the locked temporary beside the bulletin, first removing the
  /// ones dead runs left there; 0, or the errno of a creation refused.
  int OpenTemporary() {
    route_ = Route::kRename;
    directory_ = OpenDirectory(calls_, DirectoryOf(target_));
    RemoveStaleTemporaries(calls_, directory_, DirectoryOf(target_));
    for (;;) {
      temporary_.assign(kTemporaryPrefix).append(kTemporarySuffixLength, 'X');
      {
        TerminationSignalsHeld held;
        fd_ = calls_.MakeTemporaryAt(directory_, temporary_.data());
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
    struct stat opened {}, named {};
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
  /// before the old content is touched (where the file system can reserve
  /// space); from the first byte overwritten on, signals wait.
  void RewriteInPlace() {
    const auto size = static_cast<off_t>(content_.size());
    if (size > calls_.FileSizeLimit()) RaiseErrno(EFBIG);
    if (size > 0 && calls_.Fallocate(fd_, 0, size) != 0 && errno != EOPNOTSUPP) {
      RaiseErrno(errno);
    }
    TerminationSignalsHeld held;
    ReplacementBegun();
    written_ = 0;
    WriteOut();
    if (calls_.Ftruncate(fd_, size) != 0) RaiseErrno(errno);
    if (calls_.Fsync(fd_) != 0) RaiseErrno(errno);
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
  std::string target_;
  std::string name_;
  int directory_ = -1;
  std::string temporary_;  // empty once renamed, or on the other routes
  std::string content_;
  std::size_t written_ = 0;
};

/// A bulletin that is a link is replaced at its target, provided the link is
/// the runner's or its owner owns what it points to: a link someone else
/// put in a shared directory redirects no run.
std::string FollowLink(HostCalls& calls, std::string path) {
  const uid_t runner = calls.EffectiveUser();
  for (int depth = 0; depth < 40; ++depth) {
    struct stat link {};
    if (calls.Lstat(path.c_str(), &link) != 0) {
      if (errno == ENOENT) return path;
      RaiseErrno(errno);
    }
    if (!S_ISLNK(link.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t n = calls.ReadLink(path.c_str(), target.data(), target.size());
    if (n < 0) RaiseErrno(errno);
    target.resize(static_cast<std::size_t>(n));
    std::string next = target.front() == '/' ? target : DirectoryOf(path) + target;
    if (link.st_uid != runner) {
      struct stat pointed {};
      if (calls.Lstat(next.c_str(), &pointed) != 0 || pointed.st_uid != link.st_uid) {
        Raise(kPermissionDenied,
              "it is a symbolic link of another user to a file that user does not own, "
              "which is not followed");
      }
    }
    path = std::move(next);
  }
  Raise(kBadFileName);
}

bool DeniedByDirectory(int error) { return error == EACCES || error == EPERM; }

}  // namespace

std::unique_ptr<OutputFile> OpenPosixReplacement(HostCalls& calls, const std::string& path) {
  std::string target = FollowLink(calls, path);
  struct stat info {};
  bool exists = calls.Stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) RaiseErrno(errno);
  if (exists && S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
  auto file = std::make_unique<PosixOutputFile>(calls, std::move(target));
  if (exists && !S_ISREG(info.st_mode)) {
    file->OpenDevice();
  } else if (exists && info.st_nlink > 1) {
    file->OpenInPlace();  // a rename would leave the other names with the old bulletin
  } else if (int error = file->OpenTemporary(); error == 0) {
    file->KeepOwnerAndMode(exists ? &info : nullptr);
  } else if (exists && DeniedByDirectory(error)) {
    file->OpenInPlace();
  } else {
    RaiseErrno(error == ENOENT ? ENOTDIR : error);
  }
  return file;
}

}  // namespace listgen
