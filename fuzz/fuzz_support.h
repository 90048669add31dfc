#ifndef LISTGEN_FUZZ_FUZZ_SUPPORT_H_
#define LISTGEN_FUZZ_FUZZ_SUPPORT_H_

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "error_raised_by.h"
#include "foundation/text_reader.h"
#include "memory_file_system.h"

namespace listgen::fuzz {

/// Ends the run with `message` when `condition` is false; libFuzzer keeps the input.
inline void Require(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "listgen fuzz: property violated: %s\n", message);
  std::abort();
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

using testing::ErrorRaisedBy;
using testing::MemoryInputFile;
using testing::MemoryRun;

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

/// What a target over a text file takes from its input, in this order: the
/// reader's buffer size, the most one read of the file gives, the file.
struct TextFileInput {
  explicit TextFileInput(FuzzedDataProvider& input)
      : buffer(ConsumeBlockSize(input, TextReader::kBufferSize)),
        chunk(ConsumeBlockSize(input, SIZE_MAX)),
        bytes(input.ConsumeRemainingBytesAsString()) {}

  std::size_t buffer;
  std::size_t chunk;
  std::string bytes;
};

}  // namespace listgen::fuzz

#endif  // LISTGEN_FUZZ_FUZZ_SUPPORT_H_
