#ifndef LISTGEN_FUZZ_FUZZ_SUPPORT_H_
#define LISTGEN_FUZZ_FUZZ_SUPPORT_H_

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/text_reader.h"
#include "memory_input_file.h"
#include "errors/failure.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/run_state.h"

namespace listgen::fuzz {

/// Ends the run with `message` when `condition` is false; libFuzzer keeps the input.
inline void Require(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "listgen fuzz: property violated: %s\n", message);
  std::abort();
}

/// The error number that `call` raises, or 0 when it returns normally.
/// Any other exception passes through and is reported as a crash.
template <typename Call>
int FailureOf(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

/// Requires `number` to be 0 (no failure) or one of `allowed`.
inline void RequireAllowedFailure(int number, std::initializer_list<int> allowed,
                                  const char* operation) {
  if (number == 0 || std::find(allowed.begin(), allowed.end(), number) != allowed.end()) {
    return;
  }
  std::fprintf(stderr, "listgen fuzz: %s raised unexpected error %d\n", operation, number);
  std::abort();
}

using testing::MemoryInputFile;

/// A read-only file system of named in-memory files, matched by exact name.
class MemoryFileSystem : public FileSystem {
 public:
  /// Adds a file whose reads hand out at most `chunk` bytes each.
  void Add(const std::string& path, std::string_view bytes, std::size_t chunk = SIZE_MAX,
           bool regular = false) {
    files_[path] = Entry{bytes, chunk, regular};
  }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    auto found = files_.find(path);
    if (found == files_.end()) Raise(kFileNotFound);
    const Entry& entry = found->second;
    return std::make_unique<MemoryInputFile>(std::string(entry.bytes), entry.chunk, entry.regular);
  }

  /// Nothing is written by the phases fuzzed: as on a read-only host, error 70.
  std::unique_ptr<OutputFile> OpenForReplacing(const std::string&) override {
    Raise(kPermissionDenied);
  }

  std::string FindFirstFile(const std::string& pattern) override {
    return files_.contains(pattern) ? pattern : std::string();
  }

 private:
  struct Entry {
    std::string_view bytes;
    std::size_t chunk;
    bool regular;
  };
  std::map<std::string, Entry> files_;
};

/// A clock that stands still.
class FixedClock : public Clock {
 public:
  Date Today() override { return Date{1995, 3, 15}; }
};

/// The shared state of a run whose console has no display and whose files
/// are in memory.
struct MemoryRun {
  MemoryRun() : state(Platform{console, files, clock}) {}

  Console console;
  MemoryFileSystem files;
  FixedClock clock;
  RunState state;
};

/// The lines of a board text file, cut the plain way: the data ends at the
/// first end-of-file mark; a line ends at CR, which takes one following LF.
inline std::vector<std::string_view> ReferenceLines(std::string_view data) {
  data = data.substr(0, data.find(kEndOfFileMark));
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    std::size_t end = data.find(kCarriageReturn);
    lines.push_back(data.substr(0, end));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
    if (!data.empty() && data.front() == kLineFeed) data.remove_prefix(1);
  }
  return lines;
}

/// A buffer or read size from one byte of the input: mostly 1 to 251 bytes,
/// where boundaries fall inside lines and fields, sometimes `usual`.
inline std::size_t ConsumeBlockSize(FuzzedDataProvider& input, std::size_t usual) {
  std::uint8_t byte = input.ConsumeIntegral<std::uint8_t>();
  return byte > 250 ? usual : std::size_t{byte} + 1;
}

}  // namespace listgen::fuzz

#endif  // LISTGEN_FUZZ_FUZZ_SUPPORT_H_
