// The hot loop of the listing scan. Each line_kernel-*.cc names the
// namespace LISTGEN_LINE_KERNEL_NAMESPACE and includes this file once, and
// the build compiles it for its own instruction set. What this file
// defines has internal linkage or lives in that namespace, and what it
// uses of other headers is plain data or always inlined: no function
// built here for one instruction set can stand in for another build's.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "catalogue/line_kernel.h"
#include "catalogue/listing_line.h"
#include "foundation/eight_digits.h"
#include "foundation/line_rules.h"

#ifndef LISTGEN_LINE_KERNEL_NAMESPACE
#error "a line_kernel-*.cc names the namespace of its build"
#endif

namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE {
namespace {

constexpr std::ptrdiff_t kChunk = 64;
constexpr std::size_t kSizeOffset = 12;  // the size field: columns 13 to 21

/// The CRs and the end-of-file marks among the 64 bytes at `p`, one bit
/// per byte, the first byte in the lowest bit.
[[gnu::always_inline]] inline void FindBreaks(const char* p, std::uint64_t& crs,
                                              std::uint64_t& marks) {
#if defined(__AVX512BW__)
  const __m512i bytes = _mm512_loadu_si512(p);
  crs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kCarriageReturn));
  marks = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(kEndOfFileMark));
#elif defined(__AVX2__)
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto bits_of = [&](char wanted) {
    const __m256i each = _mm256_set1_epi8(wanted);
    const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, each)));
    const auto high_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, each)));
    return std::uint64_t{high_bits} << 32 | low_bits;
  };
  crs = bits_of(kCarriageReturn);
  marks = bits_of(kEndOfFileMark);
#elif defined(__SSE2__)
  __m128i bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  }
  const auto bits_of = [&](char wanted) {
    const __m128i each = _mm_set1_epi8(wanted);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= std::uint64_t{static_cast<std::uint32_t>(
                  _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], each)))}
              << (16 * i);
    }
    return bits;
  };
  crs = bits_of(kCarriageReturn);
  marks = bits_of(kEndOfFileMark);
#else
  crs = 0;
  marks = 0;
  for (int i = 0; i < kChunk; ++i) {
    crs |= std::uint64_t{p[i] == kCarriageReturn} << i;
    marks |= std::uint64_t{p[i] == kEndOfFileMark} << i;
  }
#endif
}

/// The key of the last three characters before `end`, as CodeIndex::KeyOf
/// makes it.
[[gnu::always_inline]] inline std::uint32_t KeyOfLastThree(const char* end) {
  const auto byte = [end](int back) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(end[-back]));
  };
  return 3u << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

/// The counts of the code whose key is `key`, or nullptr.
[[gnu::always_inline]] inline CodeCounts* CountsOf(const LineKernelInput& input,
                                                   std::uint32_t key) {
  for (std::uint32_t bucket = FirstBucketOf(key, input.bucket_mask);;
       bucket = (bucket + 1) & input.bucket_mask) {
    const CodeBucket& entry = input.buckets[bucket];
    if (entry.key == key) return &input.counts[entry.code];
    if (entry.key == CodeBucket::kNoKey) return nullptr;
  }
}

/// Credits the line from `line` to the CR at `cr`: in place when it is a
/// common one, through credit_other otherwise. False stops the reading.
[[gnu::always_inline]] inline bool CreditLine(const LineKernelInput& input, const char* line,
                                              const char* cr, std::uint64_t& skipped) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (cr - line >= static_cast<std::ptrdiff_t>(kListingHeadLength)) [[likely]] {
    if (cr[-1] == '.') {
      ++skipped;
      return true;
    }
    std::uint64_t size = 0;
    if (CodeCounts* counts = CountsOf(input, KeyOfLastThree(cr))) {
      if (internal::SpacesThenDigitsOfNine(line + kSizeOffset, size)) {
        const auto value = static_cast<double>(size);  // at most nine digits: always exact
        counts->last_size = value;
        counts->bytes += value;
        counts->files += 1;
        return true;
      }
    }
  }
#endif
  return input.credit_other(input.tally, line, cr);
}

/// Where the reading stands: the start of the line being read.
struct Position {
  const char* line;
  std::uint64_t skipped = 0;
};

/// Credits the line that ends at the CR at `cr` and moves past the CR and
/// an LF that directly follows it. False stops the reading.
[[gnu::always_inline]] inline bool TakeBreak(const LineKernelInput& input, const char* cr,
                                             const char* end, Position& at,
                                             bool& line_feed_may_follow) {
  const bool go_on = CreditLine(input, at.line, cr, at.skipped);
  const char* next = cr + 1;
  if (next == end) {
    line_feed_may_follow = true;
    at.line = next;
  } else {
    at.line = next + (*next == kLineFeed ? 1 : 0);
  }
  return go_on;
}

LineRun Finish(const Position& at, const char* mark, bool stopped) {
  LineRun run;
  run.next_line = at.line;
  run.mark = mark;
  run.skipped = at.skipped;
  run.stopped = stopped;
  return run;
}

}  // namespace

LineRun CreditLines(const LineKernelInput& input, const char* begin, const char* end,
                    bool& line_feed_may_follow) {
  Position at{begin};
  const char* p = begin;
  for (; end - p >= kChunk; p += kChunk) {
    std::uint64_t crs = 0;
    std::uint64_t marks = 0;
    FindBreaks(p, crs, marks);
    const char* mark = nullptr;
    if (marks != 0) [[unlikely]] {
      const int first = __builtin_ctzll(marks);
      mark = p + first;
      crs &= (std::uint64_t{1} << first) - 1;  // the CRs before it
    }
    for (; crs != 0; crs &= crs - 1) {
      if (!TakeBreak(input, p + __builtin_ctzll(crs), end, at, line_feed_may_follow)) {
        return Finish(at, nullptr, true);
      }
    }
    if (mark != nullptr) return Finish(at, mark, false);
  }
  for (; p < end; ++p) {
    if (*p == kEndOfFileMark) return Finish(at, p, false);
    if (*p == kCarriageReturn && !TakeBreak(input, p, end, at, line_feed_may_follow)) {
      return Finish(at, nullptr, true);
    }
  }
  return Finish(at, nullptr, false);
}

}  // namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE
