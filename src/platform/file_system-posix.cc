#include <fcntl.h>
#include <limits.h>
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

#include "foundation/cp437.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/board_path.h"
#include "platform/file_system.h"
#include "platform/file_times-posix.h"
#include "platform/host_calls-posix.h"
#include "platform/path_failures.h"
#include "platform/path_walk-posix.h"
#include "platform/replacement-posix.h"
#include "platform/trusted_file-posix.h"
#include "platform/wildcard.h"

namespace listgen {
namespace {

class PosixInputFile : public InputFile, public PositionalInput {
 public:
  /// Takes over `fd`, a regular file that the walk opened.
  PosixInputFile(HostCalls& calls, std::string host_path, Descriptor fd)
      : calls_(calls), fd_(std::move(fd)), host_path_(std::move(host_path)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    return Retried([&] { return calls_.Read(fd_.get(), buffer, size); });
  }

  PositionalInput* AtOffsets() override { return size_ ? this : nullptr; }

  std::uint64_t Size() const override { return size_.value_or(0); }

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return Retried(
        [&] { return calls_.ReadAt(fd_.get(), buffer, size, static_cast<off_t>(offset)); });
  }

  std::string HostPath() const override { return host_path_; }

  void CheckTrustedForOrders() override {
    listgen::CheckTrustedForOrders(calls_, fd_.get(), host_path_);
  }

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

  std::chrono::nanoseconds UnchangedFor(const FileState& state) override {
    return std::chrono::nanoseconds(
        NanosecondsUnchanged(state.changed_ns, TimeGrainOf(state.modified_ns, state.changed_ns)));
  }

 private:
  struct stat Stat() {
    struct stat info {};
    if (calls_.Fstat(fd_.get(), &info) != 0) RaiseErrno(errno);
    return info;
  }

  static FileState StateOf(const struct stat& info) {
    FileState state;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.modified_ns = NanosecondsOf(info.st_mtim);
    state.changed_ns = NanosecondsOf(info.st_ctim);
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
    constexpr std::int64_t kLongestTick = 10'000'000;
    const std::int64_t remaining = NanosecondsUntilSettled(info);
    if (remaining <= 0 || remaining > TimeGrainOf(info) + kLongestTick) return nanoseconds::zero();
    return nanoseconds(remaining + std::min(FileTimeTick(), kLongestTick));
  }

  template <typename Call>
  static std::size_t Retried(Call&& call) {
    for (;;) {
      ssize_t n = call();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

  HostCalls& calls_;
  Descriptor fd_;
  std::string host_path_;
  std::optional<std::uint64_t> size_;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(HostCalls& calls) : calls_(calls), walk_(calls, warnings_) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    return OpenRegularFile(path, LinkRule::kOwnersOnly);
  }

  std::unique_ptr<InputFile> OpenInputForReading(const std::string& path) override {
    return OpenRegularFile(path, LinkRule::kOrReadableByAll);
  }

  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override {
    Place place = ReplacementPlace(path);
    // The check names the failures as a dry run names them. The open looks
    // at the file again, as it may have changed since.
    CheckPosixReplacement(calls_, place);
    // A directory that cannot be listed shows no temporary to remove.
    int error = 0;
    const std::vector<std::string>* listed = walk_.Names(place.directory, error);
    const std::vector<std::string> names = listed != nullptr ? *listed : std::vector<std::string>();
    walk_.WritesIn(place.directory);  // the temporary, the sweep and the rename
    return OpenPosixReplacement(calls_, std::move(place), names);
  }

  void CheckReplacing(const std::string& path) override {
    CheckPosixReplacement(calls_, ReplacementPlace(path));
  }

  HostFile Locate(const std::string& path) override {
    try {
      // Only an identity is taken, to be compared: an input's rule serves all.
      Place named = NamedPlace(path, LinkRule::kOrReadableByAll);
      HostFile found{named.Path(), ShownDirectory(named.directory.path), std::nullopt};
      found.identity = IdentityOf(walk_.Reach(std::move(named)));
      return found;
    } catch (const Failure&) {
      return {};  // a path that leads nowhere, or through a link that is not followed
    }
  }

  std::string CurrentDirectory() override { return ShownDirectory(""); }

  std::string FindFirstFile(const std::string& pattern) override {
    try {
      CheckBoardPattern(pattern);
      BoardPath parts = SplitBoardPath(pattern);
      if (parts.last.empty()) return {};
      WalkedDirectory directory = walk_.Directories(parts, LinkRule::kOrReadableByAll);
      for (const std::string& candidate : NameCandidates(parts.last)) {
        std::string found = FirstMatchingFile(directory, candidate);
        if (!found.empty()) return BoardName(found);
      }
      return {};
    } catch (const Failure&) {
      return {};  // a bad or missing path simply matches nothing
    }
  }

  std::vector<std::string> TakeWarnings() override { return std::exchange(warnings_, {}); }

 private:
  /// The name a new file gets: the host's usual form, UTF-8, where it fits
  /// in a host name; the bytes as they stand where it does not.
  static std::string NewHostName(const std::string& board_name) {
    std::string utf8 = NameToUtf8(board_name);
    return utf8.size() <= NAME_MAX ? utf8 : board_name;
  }

  /// The regular file that `path` names, open for reading, links on the
  /// way followed under `rule`. Nothing else is opened: a directory is 75,
  /// and whatever else stands there (a pipe, a device) is not found, as the
  /// entry check does not find it.
  std::unique_ptr<InputFile> OpenRegularFile(const std::string& path, LinkRule rule) {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    WalkedDirectory directory = walk_.Directories(parts, rule);
    std::optional<std::string> name = MatchLast(directory, parts.last);
    if (!name) Raise(kFileNotFound, FileNotFoundIn(ShownDirectory(directory.path)));
    Place named{std::move(directory), *std::move(name)};
    std::string host_path = named.Path();
    const PathWalk::Reached reached = walk_.Reach(std::move(named));
    if (!reached.exists()) RaiseErrno(ENOENT);
    if (S_ISDIR(reached.info.st_mode)) Raise(kPathFileAccessError, kIsADirectory);
    if (!S_ISREG(reached.info.st_mode)) Raise(kFileNotFound, "it is not a regular file");
    // Without waiting: whatever the file is, an open cannot hang the run.
    Descriptor fd = walk_.Reopen(reached, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (calls_.Fstat(fd.get(), &info) != 0) RaiseErrno(errno);
    auto file = std::make_unique<PosixInputFile>(calls_, std::move(host_path), std::move(fd));
    file->SetSize(static_cast<std::uint64_t>(info.st_size));
    return file;
  }

  /// The name in its directory that `path` names for replacing: the entry it
  /// names, or a new name there, its directories walked under `rule`. Links
  /// in its place are not followed yet.
  Place NamedPlace(const std::string& path, LinkRule rule) {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    WalkedDirectory directory = walk_.Directories(parts, rule);
    if (parts.last.empty()) Raise(kPathFileAccessError, kEndsInSeparator);
    std::string name =
        MatchLast(directory, parts.last).value_or(NewHostName(NameCandidates(parts.last).back()));
    return Place{std::move(directory), std::move(name)};
  }

  /// Where replacing `path` writes: its named place, links followed under the strict rule.
  Place ReplacementPlace(const std::string& path) {
    return walk_.Reach(NamedPlace(path, LinkRule::kOwnersOnly)).place;
  }

  /// The identity of the file reached; none when nothing has its name.
  static std::optional<FileIdentity> IdentityOf(const PathWalk::Reached& reached) {
    if (!reached.exists()) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(reached.info.st_dev),
                        static_cast<std::uint64_t>(reached.info.st_ino)};
  }

  /// The entry that the last component names, trying each of its candidates.
  std::optional<std::string> MatchLast(const WalkedDirectory& directory, const std::string& last) {
    CheckNameLength(last);
    for (const std::string& candidate : NameCandidates(last)) {
      if (std::optional<std::string> name = walk_.BoardMatch(directory, candidate)) return name;
    }
    return std::nullopt;
  }

  /// The upper-cased code page 437 form of the first regular file whose
  /// name matches `pattern`; the exact name wins.
  std::string FirstMatchingFile(const WalkedDirectory& directory, const std::string& pattern) {
    int error = 0;
    const std::vector<std::string>* names = walk_.Names(directory, error);
    if (names == nullptr) return {};
    const std::string wanted = UpperCase(pattern);
    std::string first;
    for (const std::string& entry : *names) {
      if (entry.front() == '.' || HasWildcard(entry)) continue;
      const std::string board_name = BoardFormOf(entry);
      if (!WildcardMatch(wanted, UpperCase(board_name))) continue;
      if (!IsRegularFileAt(directory, entry)) continue;
      if (board_name == pattern) return UpperCase(board_name);
      if (first.empty()) first = board_name;
    }
    return UpperCase(first);
  }

  /// True when `entry` in `directory` is a regular file, or a link that the
  /// walk follows to one. Opens nothing but O_PATH descriptors.
  bool IsRegularFileAt(const WalkedDirectory& directory, const std::string& entry) {
    struct stat info {};
    if (calls_.LstatAt(directory.fd(), entry.c_str(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) return S_ISREG(info.st_mode);
    try {
      const PathWalk::Reached reached = walk_.Reach(Place{directory, entry});
      return reached.exists() && S_ISREG(reached.info.st_mode);
    } catch (const Failure&) {
      return false;  // a link not followed, or one that leads nowhere, finds nothing
    }
  }

  /// A host name as a setting would spell it: its code page 437 form when it
  /// is UTF-8 of the code page's letters, else as it stands.
  static std::string BoardFormOf(const std::string& entry) {
    std::string board_form = NameFromUtf8(entry);
    return board_form.empty() ? entry : board_form;
  }

  HostCalls& calls_;
  std::vector<std::string> warnings_;
  PathWalk walk_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls) {
  return std::make_unique<PosixFileSystem>(calls);
}

std::unique_ptr<FileSystem> MakeHostFileSystem() { return MakePosixFileSystem(RealHostCalls()); }

}  // namespace listgen
