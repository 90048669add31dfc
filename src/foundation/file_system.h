#ifndef LISTGEN_FOUNDATION_FILE_SYSTEM_H_
#define LISTGEN_FOUNDATION_FILE_SYSTEM_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listgen {

/// A regular file of known size, read at any offset, by several threads at once.
class PositionalInput {
 public:
  virtual ~PositionalInput() = default;
  virtual std::uint64_t Size() const = 0;
  /// Reads up to `size` bytes from `offset`; 0 at the physical end.
  /// A host failure raises its mapped error number.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

/// Which file an open file is and how it stands, as the host shows it of the
/// open file itself: a write, a cut, or a new name put over it changes it.
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  ///< when its bytes last changed, in ns since 1970
  std::int64_t changed_ns = 0;   ///< when its bytes or its entry last changed
  bool operator==(const FileState&) const = default;
};

/// A file open for sequential reading; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes into `buffer`; 0 means the physical end.
  /// A host failure raises its mapped error number.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  /// The same file read at offsets, when it is a regular file; nullptr for
  /// a pipe or a device, which can only be read in order. Lives as long as
  /// this file and does not move its sequential position.
  virtual PositionalInput* AtOffsets() { return nullptr; }
  /// The file's path as the host names it, for messages; empty when unknown.
  virtual std::string HostPath() const { return {}; }
  /// The file's identity and state now. A file that cannot tell them (in
  /// memory, a pipe) shows its size alone, or nothing. A host failure
  /// raises its mapped error number.
  virtual FileState State() {
    FileState state;
    if (PositionalInput* at_offsets = AtOffsets()) state.size = at_offsets->Size();
    return state;
  }
  /// The state once the host's clock has moved past the file's last change,
  /// so that any change from now on shows in State(). Waits for that a
  /// clock tick at most, or the two seconds of a file system that keeps
  /// whole seconds.
  virtual FileState SettledState() { return State(); }
  /// Raises error 70 unless the run may take its orders from the file, as
  /// it takes them from the configuration: on POSIX the file belongs to the
  /// runner or to root, and no other user may write it. A file without an
  /// owner, such as one in memory, passes.
  virtual void CheckTrustedForOrders() {}
  /// How long the file has surely gone unchanged since the last change that
  /// `state` shows, by the clock that the host takes file times from. The tick
  /// of that clock and the grain of the times are taken off, so it is below
  /// zero just after a change; a change dated ahead of the clock counts as
  /// one made now. A file that cannot tell (in memory, a pipe) never changed.
  virtual std::chrono::nanoseconds UnchangedFor(const FileState&) {
    return std::chrono::nanoseconds::max();
  }
};

/// A file being written as a whole. A regular file is written beside its
/// target and put in its place by Commit, so the old file is untouched until
/// then; destroying it uncommitted leaves no trace of the new one.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(std::string_view bytes) = 0;
  /// Flushes, syncs and replaces the target. A failure raises, and the old
  /// file stays as it was.
  virtual void Commit() = 0;
};

/// Which file a name leads to: two names of one file, after links, have the
/// same identity (on POSIX the device and inode, on Windows the volume and
/// file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// What the host has where a board path leads, for checks and messages.
struct HostFile {
  /// The path as the host names it, after case matching and drive mapping
  /// (before links): "/dev/full" for /DEV/FULL. Empty when the path's
  /// directories do not lead anywhere.
  std::string host_path;
  /// The directory that holds the name, absolute, as messages show it.
  std::string directory;
  /// The file there, links followed; none when there is no file yet.
  std::optional<FileIdentity> identity;
};

/// Every file operation of a run. Paths are the board's: "\" or "/"
/// separate directories, and each component is matched case-insensitively.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Raises 53 for a missing file, 76 for a missing directory, 64 for a bad
  /// name (wildcards included), 68 for a drive letter, 75 for a directory.
  /// A symbolic link of another user on the way leads only to a file of its
  /// owner's: this is how the configuration file is read.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;
  /// As OpenForReading, for the category list and the listing: there such a
  /// link may also lead to a file that every user may read, as reading one
  /// discloses nothing. Where the host has no such links, the same.
  virtual std::unique_ptr<InputFile> OpenInputForReading(const std::string& path) {
    return OpenForReading(path);
  }
  /// Raises first what CheckReplacing raises.
  virtual std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) = 0;
  /// Raises what OpenForReplacing(path) would raise before anything is
  /// written: a missing directory, a directory in the file's place, a
  /// directory or file that this user may not write. Creates, replaces and
  /// removes nothing, so that a dry run can tell whether the file could be
  /// written.
  virtual void CheckReplacing(const std::string& path) = 0;
  /// Where `path` leads, resolved as the opens of inputs resolve it. Never
  /// raises: a path that leads nowhere gives an empty HostFile.
  virtual HostFile Locate(const std::string& path) = 0;
  /// The current directory, absolute, as messages show it.
  virtual std::string CurrentDirectory() = 0;
  /// The upper-cased name of the first normal file that matches `pattern`
  /// ("*" and "?" in its last component), or the empty text. A link counts
  /// when OpenInputForReading would follow it to a normal file; nothing is
  /// opened to tell. Never raises.
  virtual std::string FindFirstFile(const std::string& pattern) = 0;
  /// What the host's files showed that the sysop should know, such as
  /// several names that match a setting but for case; each text is taken once.
  virtual std::vector<std::string> TakeWarnings() { return {}; }
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_FILE_SYSTEM_H_
