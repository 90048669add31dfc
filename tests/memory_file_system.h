#ifndef LISTGEN_TESTS_MEMORY_FILE_SYSTEM_H_
#define LISTGEN_TESTS_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fixed_clock.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "memory_input_file.h"
#include "model/run_state.h"

namespace listgen::testing {

/// A file system of named files in memory, for the phases and whole runs
/// that do not depend on the host's rules. A path names a file exactly as
/// written: no case folding, no directories, no wildcards (those rules belong
/// to the host's file system and are tested on it).
class MemoryFileSystem : public FileSystem {
 public:
  /// Adds or replaces a file whose reads hand out at most `chunk` bytes each;
  /// a `regular` one also tells its size and reads at offsets.
  void Add(const std::string& path, std::string_view bytes, std::size_t chunk = SIZE_MAX,
           bool regular = false);
  /// Removes the file `path`, if there is one.
  void Remove(const std::string& path) { files_.erase(path); }
  /// The bytes of `path`, or nullopt when there is no such file.
  std::optional<std::string> Contents(const std::string& path) const;

  /// Raises 53 for a file that is not there.
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  /// The new bytes take the file's place when committed, and not before.
  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override;
  /// Files in memory can always be replaced.
  void CheckReplacing(const std::string&) override {}
  /// The path itself, in a directory named after its directory part ("/"
  /// for none); each path is a file of its own.
  HostFile Locate(const std::string& path) override;
  std::string CurrentDirectory() override { return "/"; }
  /// The upper-cased last component of `pattern` when it names a file.
  std::string FindFirstFile(const std::string& pattern) override;

 private:
  struct Entry {
    std::string bytes;
    std::size_t chunk = SIZE_MAX;
    bool regular = false;
    std::uint64_t identity = 0;  ///< the same for as long as the path has a file
  };
  /// Puts `entry` in place of `path`, keeping the identity of a file there.
  void Put(const std::string& path, Entry entry);

  std::map<std::string, Entry> files_;
  std::uint64_t last_identity_ = 0;
};

/// The services of a run over files in memory: a console with no display, a
/// MemoryFileSystem and a FixedClock, and the run state over them.
struct MemoryRun {
  MemoryRun() : state(Platform{console, files, clock}) {}

  Console console;
  MemoryFileSystem files;
  FixedClock clock;
  RunState state;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_MEMORY_FILE_SYSTEM_H_
