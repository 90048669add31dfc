#ifndef LISTGEN_FOUNDATION_FILE_SYSTEM_H_
#define LISTGEN_FOUNDATION_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

/// Every file operation of a run. Paths are the board's: "\" or "/"
/// separate directories, and each component is matched case-insensitively.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Raises 53 for a missing file, 76 for a missing directory, 64 for a bad
  /// name (wildcards included), 68 for a drive letter, 75 for a directory.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;
  virtual std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) = 0;
  /// The upper-cased name of the first normal file that matches `pattern`
  /// ("*" and "?" in its last component), or the empty text. Never raises.
  virtual std::string FindFirstFile(const std::string& pattern) = 0;
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_FILE_SYSTEM_H_
