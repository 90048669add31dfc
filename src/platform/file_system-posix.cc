#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/text.h"
#include "errors/failure.h"
#include "platform/host_calls.h"
#include "platform/wildcard.h"

namespace listgen {

int HostCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t HostCalls::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t HostCalls::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  return ::pread(fd, buffer, size, offset);
}
ssize_t HostCalls::Write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}
int HostCalls::Fsync(int fd) { return ::fsync(fd); }
int HostCalls::Close(int fd) { return ::close(fd); }
int HostCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int HostCalls::Unlink(const char* path) { return ::unlink(path); }
int HostCalls::MakeTemporary(char* name_template) { return ::mkostemp(name_template, O_CLOEXEC); }
int HostCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int HostCalls::Stat(const char* path, struct stat* info) { return ::stat(path, info); }
int HostCalls::Lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
ssize_t HostCalls::ReadLink(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}

int HostCalls::ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return errno;
  names.clear();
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

HostCalls& RealHostCalls() {
  static HostCalls calls;
  return calls;
}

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

namespace {

[[noreturn]] void RaiseErrno(int error,
                             std::source_location where = std::source_location::current()) {
  Raise(ErrorNumberForErrno(error), where);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// A board path taken apart: where it starts and its components.
struct PathParts {
  bool absolute = false;
  std::vector<std::string> directories;
  std::string last;  // empty when the path ends in a separator
};

/// Refuses what no host file can be named: raises 64 or 68.
void CheckBoardPath(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX || HasWildcard(path) ||
      path.find('\0') != std::string::npos) {
    Raise(kBadFileName);
  }
  // "C:" and "C:\..." name a drive, which this host does not have.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    Raise(kDeviceUnavailable);
  }
}

PathParts SplitBoardPath(const std::string& path) {
  PathParts parts;
  parts.absolute = IsSeparator(path.front());
  std::string component;
  for (char c : path) {
    if (!IsSeparator(c)) {
      component.push_back(c);
    } else if (!component.empty()) {
      parts.directories.push_back(std::move(component));
      component.clear();
    }
  }
  parts.last = std::move(component);
  for (const std::string& part : parts.directories) {
    if (part.size() > NAME_MAX) Raise(kBadFileName);
  }
  if (parts.last.size() > NAME_MAX) Raise(kBadFileName);
  return parts;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

class PosixFileSystem;

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(HostCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~PosixInputFile() override { calls_.Close(fd_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    return Retried([&] { return calls_.Read(fd_, buffer, size); });
  }

  std::optional<std::uint64_t> Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return Retried(
        [&] { return calls_.ReadAt(fd_, buffer, size, static_cast<off_t>(offset)); });
  }

  /// Regular files of known size can be read at offsets.
  void SetSize(std::uint64_t size) { size_ = size; }

 private:
  template <typename Call>
  static std::size_t Retried(Call&& call) {
    for (;;) {
      ssize_t n = call();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  HostCalls& calls_;
  int fd_;
  std::optional<std::uint64_t> size_;
};

/// Writes through a buffer to a descriptor, either a temporary file that is
/// renamed over the target, or (for a device such as /dev/full) the target.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(HostCalls& calls, int fd, std::string temporary, std::string target)
      : calls_(calls), fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

  ~PosixOutputFile() override { Discard(); }

  void Write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) FlushBuffer();
  }

  void Commit() override {
    try {
      FlushBuffer();
      if (!temporary_.empty() && calls_.Fsync(fd_) != 0) RaiseErrno(errno);
      int fd = std::exchange(fd_, -1);
      if (calls_.Close(fd) != 0) RaiseErrno(errno);
      if (!temporary_.empty() &&
          calls_.Rename(temporary_.c_str(), target_.c_str()) != 0) {
        RaiseErrno(errno);
      }
      temporary_.clear();
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 8192;

  void FlushBuffer() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = calls_.Write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) RaiseErrno(n == 0 ? ENOSPC : errno);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  void Discard() {
    if (fd_ >= 0) calls_.Close(std::exchange(fd_, -1));
    if (!temporary_.empty()) calls_.Unlink(std::exchange(temporary_, std::string()).c_str());
  }

  HostCalls& calls_;
  int fd_;
  std::string temporary_;  // empty once renamed, or when writing to a device
  std::string target_;
  std::string buffer_;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(HostCalls& calls) : calls_(calls) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    CheckBoardPath(path);
    PathParts parts = SplitBoardPath(path);
    std::string directory = ResolveDirectories(parts);
    std::optional<std::string> name = MatchEntry(directory, parts.last);
    if (!name) Raise(kFileNotFound);
    std::string host_path = Join(directory, *name);
    // Non-blocking open, so a named pipe with no writer cannot hang the run.
    int fd = calls_.Open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) RaiseErrno(errno);
    auto file = std::make_unique<PosixInputFile>(calls_, fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) RaiseErrno(errno);
    if (S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
    if (S_ISREG(info.st_mode)) file->SetSize(static_cast<std::uint64_t>(info.st_size));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
  }

  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override {
    CheckBoardPath(path);
    PathParts parts = SplitBoardPath(path);
    std::string directory = ResolveDirectories(parts);
    if (parts.last.empty()) Raise(kPathFileAccessError);
    std::string target = Join(directory, MatchEntry(directory, parts.last).value_or(parts.last));
    target = FollowLink(target);

    struct stat info {};
    bool exists = calls_.Stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
    if (exists && !S_ISREG(info.st_mode)) return OpenDevice(target);

    std::string temporary = DirectoryOf(target) + ".listgen-XXXXXX";
    int fd = calls_.MakeTemporary(temporary.data());
    if (fd < 0) RaiseErrno(errno == ENOENT ? ENOTDIR : errno);
    auto file = std::make_unique<PosixOutputFile>(calls_, fd, temporary, target);
    mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (calls_.Fchmod(fd, mode) != 0) RaiseErrno(errno);
    return file;
  }

  std::string FindFirstFile(const std::string& pattern) override {
    try {
      CheckBoardPath(WithoutWildcards(pattern));  // wildcards are what a pattern may hold
      PathParts parts = SplitBoardPath(pattern);
      if (parts.last.empty()) return {};
      std::string directory = ResolveDirectories(parts);
      return FirstMatchingFile(directory, parts.last);
    } catch (const Failure&) {
      return {};  // a bad or missing path simply matches nothing
    }
  }

 private:
  /// The host directory named by the path's directory components, each
  /// matched case-insensitively. Raises 76 when one is missing.
  std::string ResolveDirectories(const PathParts& parts) {
    std::string directory = parts.absolute ? "/" : "";
    for (const std::string& component : parts.directories) {
      if (HasWildcard(component)) Raise(kBadFileName);
      std::optional<std::string> name = MatchEntry(directory, component);
      if (!name) Raise(kPathNotFound);
      directory = Join(directory, *name);
    }
    return directory;
  }

  /// The entry of `directory` that `name` names: itself when it exists,
  /// else the first entry, in name order, equal to it but for case.
  std::optional<std::string> MatchEntry(const std::string& directory, const std::string& name) {
    if (name == "." || name == "..") return name;
    struct stat info {};
    if (calls_.Lstat(Join(directory, name).c_str(), &info) == 0) return name;
    if (errno != ENOENT) RaiseErrno(errno);
    std::vector<std::string> names;
    if (int error = calls_.ListDirectory(directory, names); error != 0) {
      RaiseErrno(error == ENOENT ? ENOTDIR : error);
    }
    const std::string wanted = UpperCase(name);
    for (const std::string& entry : names) {
      if (UpperCase(entry) == wanted) return entry;
    }
    return std::nullopt;
  }

  std::string FirstMatchingFile(const std::string& directory, const std::string& pattern) {
    std::vector<std::string> names;
    if (calls_.ListDirectory(directory, names) != 0) return {};
    const std::string wanted = UpperCase(pattern);
    std::string first;
    for (const std::string& entry : names) {
      if (entry.front() == '.' || HasWildcard(entry)) continue;
      if (!WildcardMatch(wanted, UpperCase(entry))) continue;
      struct stat info {};
      if (calls_.Stat(Join(directory, entry).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        continue;
      }
      if (entry == pattern) return UpperCase(entry);
      if (first.empty()) first = entry;
    }
    return UpperCase(first);
  }

  /// A bulletin that is a link is replaced at its target.
  std::string FollowLink(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
      struct stat info {};
      if (calls_.Lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
      std::string target(PATH_MAX, '\0');
      ssize_t n = calls_.ReadLink(path.c_str(), target.data(), target.size());
      if (n < 0) RaiseErrno(errno);
      target.resize(static_cast<std::size_t>(n));
      path = target.front() == '/' ? target : DirectoryOf(path) + target;
    }
    Raise(kBadFileName);
  }

  std::unique_ptr<OutputFile> OpenDevice(const std::string& target) {
    int fd = calls_.Open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) RaiseErrno(errno);
    auto file = std::make_unique<PosixOutputFile>(calls_, fd, std::string(), target);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
  }

  static std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  static std::string WithoutWildcards(std::string pattern) {
    std::replace_if(pattern.begin(), pattern.end(), [](char c) { return c == '*' || c == '?'; },
                    'X');
    return pattern;
  }

  static mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }

  HostCalls& calls_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

}  // namespace listgen
