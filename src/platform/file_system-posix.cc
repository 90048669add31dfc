#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/board_path.h"
#include "platform/host_calls.h"
#include "platform/path_failures.h"
#include "platform/wildcard.h"

namespace listgen {
namespace {

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

class PosixInputFile : public InputFile, public PositionalInput {
 public:
  PosixInputFile(HostCalls& calls, std::string host_path)
      : calls_(calls), host_path_(std::move(host_path)) {}
  ~PosixInputFile() override {
    if (fd_ >= 0) calls_.Close(fd_);
  }

  /// Opens the file without waiting (a named pipe with no writer cannot hang
  /// the run); the descriptor, closed with the file.
  int Open() {
    fd_ = calls_.Open(host_path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd_ < 0) RaiseErrno(errno);
    return fd_;
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    return Retried([&] { return calls_.Read(fd_, buffer, size); });
  }

  PositionalInput* AtOffsets() override { return size_ ? this : nullptr; }

  std::uint64_t Size() const override { return size_.value_or(0); }

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return Retried(
        [&] { return calls_.ReadAt(fd_, buffer, size, static_cast<off_t>(offset)); });
  }

  std::string HostPath() const override { return host_path_; }
  /// Regular files of known size can be read at offsets.
  void SetSize(std::uint64_t size) { size_ = size; }

  FileState State() override { return StateOf(Stat()); }

  /// Takes the state twice, the second time after the wait if there is one:
  /// a run makes the same host calls however long it waited.
  FileState SettledState() override {
    if (const std::chrono::nanoseconds wait = UntilSettled(Stat()); wait.count() > 0) {
      std::this_thread::sleep_for(wait);
    }
    return State();
  }

 private:
  struct stat Stat() {
    struct stat info {};
    if (calls_.Fstat(fd_, &info) != 0) RaiseErrno(errno);
    return info;
  }

  static std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  }

  static FileState StateOf(const struct stat& info) {
    FileState state;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.modified_ns = Nanoseconds(info.st_mtim);
    state.changed_ns = Nanoseconds(info.st_ctim);
    return state;
  }

  /// How long until the clock that file times are taken from has moved past
  /// the times of `info` (a file system that keeps whole seconds, or two, by
  /// two seconds), so that a change after that gives other times; zero when
  /// it has, or when the times lie so far ahead that waiting cannot help.
  /// That clock moves in ticks and lags the time by up to one: the wait
  /// includes a tick.
  static std::chrono::nanoseconds UntilSettled(const struct stat& info) {
    using std::chrono::nanoseconds;
    constexpr std::int64_t kWholeSeconds = 2'000'000'000;
    constexpr std::int64_t kLongestTick = 10'000'000;
    const std::int64_t grain =
        info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0 ? kWholeSeconds : 0;
    timespec now{};
    timespec tick{};
    clock_gettime(kFileTimeClock, &now);
    clock_getres(kFileTimeClock, &tick);
    const std::int64_t latest = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
    const std::int64_t remaining = latest + grain + 1 - Nanoseconds(now);
    if (remaining <= 0 || remaining > grain + kLongestTick) return nanoseconds::zero();
    return nanoseconds(remaining + std::min(Nanoseconds(tick), kLongestTick));
  }

#ifdef CLOCK_REALTIME_COARSE
  static constexpr clockid_t kFileTimeClock = CLOCK_REALTIME_COARSE;  // as the kernel takes them
#else
  static constexpr clockid_t kFileTimeClock = CLOCK_REALTIME;
#endif

  template <typename Call>
  static std::size_t Retried(Call&& call) {
    for (;;) {
      ssize_t n = call();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  HostCalls& calls_;
  int fd_ = -1;
  std::string host_path_;
  std::optional<std::uint64_t> size_;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(HostCalls& calls) : calls_(calls) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    std::string directory = ResolveDirectories(parts);
    std::optional<std::string> name = MatchLast(directory, parts.last);
    if (!name) Raise(kFileNotFound, FileNotFoundIn(ShownDirectory(directory)));
    std::string host_path = Join(directory, *name);
    auto file = std::make_unique<PosixInputFile>(calls_, host_path);
    int fd = file->Open();
    struct stat info {};
    if (calls_.Fstat(fd, &info) != 0) RaiseErrno(errno);
    if (S_ISDIR(info.st_mode)) Raise(kPathFileAccessError, kIsADirectory);
    // Only a regular file passes the entry check: whatever was put in its
    // place since (a pipe, a device) is not found.
    if (!S_ISREG(info.st_mode)) Raise(kFileNotFound, "it is not a regular file");
    file->SetSize(static_cast<std::uint64_t>(info.st_size));
    return file;
  }

  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    std::string directory = ResolveDirectories(parts);
    if (parts.last.empty()) Raise(kPathFileAccessError, kEndsInSeparator);
    std::string target = Join(
        directory, MatchLast(directory, parts.last).value_or(NameCandidates(parts.last).back()));
    return OpenPosixReplacement(calls_, target);
  }

  std::string FindFirstFile(const std::string& pattern) override {
    try {
      CheckBoardPattern(pattern);
      BoardPath parts = SplitBoardPath(pattern);
      if (parts.last.empty()) return {};
      std::string directory = ResolveDirectories(parts);
      for (const std::string& candidate : NameCandidates(parts.last)) {
        std::string found = FirstMatchingFile(directory, candidate);
        if (!found.empty()) return BoardName(found);
      }
      return {};
    } catch (const Failure&) {
      return {};  // a bad or missing path simply matches nothing
    }
  }

 private:
  /// The host directory named by the path's directory components, each
  /// matched case-insensitively, below the directory a drive letter is mapped
  /// to. Raises 76 when one is missing, 68 for a drive that is not mapped.
  std::string ResolveDirectories(const BoardPath& parts) {
    if (parts.drive && !parts.drive_root) Raise(kDeviceUnavailable, NoSuchDrive(*parts.drive));
    if (parts.drive_root) CheckMappedDrive(*parts.drive, *parts.drive_root);
    std::string directory = parts.drive_root.value_or(parts.absolute ? "/" : "");
    for (const std::string& component : parts.directories) {
      if (HasWildcard(component)) Raise(kBadFileName, kWildcardInDirectory);
      std::optional<std::string> name = MatchEntry(directory, component);
      if (!name) Raise(kPathNotFound, DirectoryNotFoundIn(component, ShownDirectory(directory)));
      directory = Join(directory, *name);
    }
    return directory;
  }

  /// Raises 76 when the directory a drive letter is mapped to is missing.
  void CheckMappedDrive(char letter, const std::string& root) {
    struct stat info {};
    if (calls_.Stat(root.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      RaiseErrno(errno);
    }
    Raise(kPathNotFound, MappedDriveNotFound(letter, root));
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

  /// The entry that the last component names, trying each of its candidates.
  std::optional<std::string> MatchLast(const std::string& directory, const std::string& last) {
    for (const std::string& candidate : NameCandidates(last)) {
      if (std::optional<std::string> name = MatchEntry(directory, candidate)) return name;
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

  HostCalls& calls_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

}  // namespace listgen
