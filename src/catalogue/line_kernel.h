#ifndef LISTGEN_CATALOGUE_LINE_KERNEL_H_
#define LISTGEN_CATALOGUE_LINE_KERNEL_H_

// The hot loop of the listing scan, built once per instruction set. Each
// build lives in a file of its own compiled for its instruction set, so
// everything it shares with the rest of the program is plain data, declared
// here.

#include <cstddef>
#include <cstdint>

#include "foundation/vector_code.h"

namespace listgen {

/// One place of the code index's table: a line ending's key and its code.
struct CodeBucket {
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
  static constexpr int kNoCode = -1;
  std::uint32_t key = kNoKey;
  int code = kNoCode;
};

/// The bits of a bucket's number in the largest table.
inline constexpr int kBucketBits = 13;

/// The bucket where the search for `key` starts in a table of `mask` + 1
/// buckets (a power of 2, at most 2^kBucketBits): the top bits of a
/// product, as many as the largest table needs, and of those the lowest
/// that this one does. A taken bucket sends the search on to the next one.
/// Always inlined, as everything the hot loop uses of this header.
[[gnu::always_inline]] constexpr std::uint32_t FirstBucketOf(std::uint32_t key,
                                                             std::uint32_t mask) {
  return ((key * 0x9E3779B1u) >> (32 - kBucketBits)) & mask;
}

/// What the lines credited to one code add up to.
struct CodeCounts {
  std::uint64_t files = 0;
  double bytes = 0;     ///< in exact mode, of the sizes from 0 up
  double negative = 0;  ///< in exact mode, the magnitude of the sizes below 0
  double last_size = 0;
};

/// What a line that the loop hands on may hold, as far as the loop saw:
/// bits of a mask, so that the tally looks for them only where needed.
inline constexpr unsigned kMayHoldTab = 1;       ///< a tab in its first 21 characters
inline constexpr unsigned kMayHoldLineFeed = 2;  ///< an LF

/// What the loop reads and writes while it credits lines.
struct LineKernelInput {
  const CodeBucket* buckets = nullptr;
  std::uint32_t bucket_mask = 0;  ///< the number of buckets less one
  CodeCounts* counts = nullptr;   ///< by code
  /// Credits a line that the loop does not, from `begin` to the CR at
  /// `end`, with the number of lines before it in this call and what it
  /// may hold (kMayHoldTab, kMayHoldLineFeed); false stops the reading
  /// after it.
  bool (*credit_other)(void* tally, const char* begin, const char* end, std::uint64_t lines_before,
                       unsigned may_hold) = nullptr;
  void* tally = nullptr;
};

/// Where the loop left the data it was given.
struct LineRun {
  const char* next_line = nullptr;  ///< where the line after the last one credited starts
  const char* mark = nullptr;       ///< the end-of-file mark that ended the data, if any
  std::uint64_t lines = 0;          ///< the lines handed over or counted, up to the stop
  std::uint64_t skipped = 0;        ///< lines ending in "." that the loop itself passed over
  bool stopped = false;             ///< credit_other asked to stop
};

/// Credits every line that ends at a CR in the data from `begin`, where a
/// line starts, to `end`, up to the first end-of-file mark. The common
/// lines are counted in place: those that end in ".", and those that end in
/// a code and show none of the checks' troubles by the tests the loop makes
/// (a plain size in columns 13 to 21, no tab before it, no digit in column
/// 22; or, shorter than 13 characters, no tab and no digit before the
/// code). Every other line goes to credit_other, in order, and so does every
/// line near an LF that ends no line. `line_feed_may_follow` is set when the
/// data ends right after a CR.
using LineKernel = LineRun (*)(const LineKernelInput& input, const char* begin, const char* end,
                               bool& line_feed_may_follow);

/// The loop built for `code`, which the processor must run.
LineKernel LineKernelFor(VectorCode code);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LINE_KERNEL_H_
