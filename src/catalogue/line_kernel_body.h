// The hot loop of the listing scan: the crediting of the lines, after the
// finding of their CRs in line_kernel_breaks.h. Each line_kernel-*.cc names
// the namespace LISTGEN_LINE_KERNEL_NAMESPACE and includes this file once, and
// the build compiles it for its own instruction set. What this file
// defines has internal linkage or lives in that namespace, and what it
// uses of other headers is plain data or always inlined: no function
// built here for one instruction set can stand in for another build's.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined vector that some of its own AVX-512
// intrinsics start from for a value that may be used uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "catalogue/line_kernel.h"
#include "catalogue/listing_columns.h"
#include "foundation/eight_digits.h"
#include "foundation/line_rules.h"

#ifndef LISTGEN_LINE_KERNEL_NAMESPACE
#error "a line_kernel-*.cc names the namespace of its build"
#endif

// The finding of the CRs, its own part of the loop.
#include "catalogue/line_kernel_breaks.h"  // IWYU pragma: keep

namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE {
namespace {

/// The key of a line ending of three characters, as CodeIndex::KeyOf makes
/// it, from its bytes, the first in the lowest byte: the length goes on top.
[[gnu::always_inline]] inline std::uint32_t KeyOfThree(std::uint32_t bytes) {
  return 3u << 24 | bytes;
}

/// The three bytes before `end`, the first in the lowest byte.
[[gnu::always_inline]] inline std::uint32_t ThreeBefore(const char* end) {
  const auto byte = [end](int back) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(end[-back]));
  };
  return byte(1) << 16 | byte(2) << 8 | byte(3);
}

/// The bucket of the code whose key is `key`, or the empty bucket where
/// the search for it ends.
[[gnu::always_inline]] inline const CodeBucket& BucketOf(const LineKernelInput& input,
                                                         std::uint32_t key) {
  std::uint32_t bucket = FirstBucketOf(key, input.bucket_mask);
  while (input.buckets[bucket].key != key && input.buckets[bucket].key != CodeBucket::kNoKey) {
    bucket = (bucket + 1) & input.bucket_mask;
  }
  return input.buckets[bucket];
}

/// The size field at `field`, 9 characters, read as a number when it is
/// spaces then at least one digit, as internal::SpacesThenDigitsOfNine
/// reads it; false for every other form.
[[gnu::always_inline]] inline bool ReadPlainSize(const char* field, std::uint64_t& value) {
#if defined(__AVX2__)
  // The first eight characters in a vector register, where the constants
  // stay in registers of their own: a mask of spaces and one of digits,
  // then the digits multiplied and added in pairs and fours.
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  const auto spaces =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))) & 0xFF);
  const auto digit_bits = static_cast<unsigned>(_mm_movemask_epi8(is_digit) & 0xFF);
  const unsigned last = static_cast<unsigned>(static_cast<unsigned char>(field[8])) - '0';
  // Spaces first, then digits only, and a digit last.
  if ((spaces | digit_bits) != 0xFF || (spaces & (spaces + 1)) != 0 || last > 9) return false;
  const __m128i pairs =
      _mm_maddubs_epi16(_mm_and_si128(digits, is_digit),
                        _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 0, 0, 0, 0));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(fours));
  value = ((both & 0xFFFFFFFF) * 10000 + (both >> 32)) * 10 + last;
  return true;
#else
  return internal::SpacesThenDigitsOfNine(field, value);
#endif
}

/// True when one of the 12 characters of the name at `line` is a tab.
[[gnu::always_inline]] inline bool TabInName(const char* line) {
  static_assert(kNameLastColumn == 12, "the name is read as eight characters and four");
  std::uint64_t first_eight;
  std::uint32_t next_four;
  __builtin_memcpy(&first_eight, line, sizeof first_eight);
  __builtin_memcpy(&next_four, line + sizeof first_eight, sizeof next_four);
  // A byte that was a tab is 0 here, and only such a byte keeps its top
  // bit after the subtraction.
  const std::uint64_t eight = first_eight ^ internal::EachByte('\t');
  const std::uint64_t four = next_four ^ (internal::EachByte('\t') & 0xFFFFFFFFu);
  const std::uint64_t low = internal::EachByte(0x01);
  const std::uint64_t high = internal::EachByte(0x80);
  return (((eight - low) & ~eight & high) |
          ((four - (low & 0xFFFFFFFFu)) & ~four & high & 0xFFFFFFFFu)) != 0;
}

/// Where the reading stands: the start of the line being read, and the
/// lines passed so far.
struct Position {
  const char* line;
  std::uint64_t lines = 0;
  std::uint64_t skipped = 0;
};

/// True when the byte at `p` is an ASCII digit.
[[gnu::always_inline]] inline bool IsDigitAt(const char* p) {
  return static_cast<unsigned char>(*p - '0') <= 9;
}

/// True when the line from `line` to `cr`, shorter than column 13, holds a
/// digit before its code, or, with `kTabs`, a tab: the checks then look at it.
template <bool kTabs>
[[gnu::always_inline]] inline bool ShortLineShowsMore(const char* line, const char* cr) {
  unsigned found = 0;
  const char* const code = cr - kCodeLength;
  for (const char* p = line; p < code; ++p) {
    found |= static_cast<unsigned>(IsDigitAt(p) || (kTabs && *p == '\t'));
  }
  if constexpr (kTabs) {
    for (const char* p = code; p < cr; ++p) found |= static_cast<unsigned>(*p == '\t');
  }
  return found != 0;
}

/// How closely the loop looks at the lines of some data.
enum class Look {
  kPlain,    ///< the data holds no tab
  kTabs,     ///< it may hold tabs: a line with one before its size goes on
  kCareful,  ///< it may hold an LF that ends no line: every line goes on
};

/// Credits the line from `at.line` to the CR at `cr`: in place when it is a
/// common one, through credit_other otherwise, as `kLook` says. False
/// stops the reading.
template <Look kLook>
[[gnu::always_inline]] inline bool CreditLine(const LineKernelInput& input, const char* cr,
                                              Position& at) {
  const char* line = at.line;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if constexpr (kLook != Look::kCareful) {
    if (cr - line >= static_cast<std::ptrdiff_t>(kSizeLastColumn)) [[likely]] {
      std::uint32_t last_four;
      __builtin_memcpy(&last_four, cr - 4, sizeof last_four);
      if (last_four >> 24 == '.') {
        ++at.skipped;
        return true;
      }
      // The character before the ending goes, from the lowest byte.
      const std::uint32_t key = KeyOfThree(last_four >> 8);
      const CodeBucket& bucket = BucketOf(input, key);
      std::uint64_t size = 0;
      // Column 22 is at most the CR.
      if (bucket.key == key && ReadPlainSize(line + OffsetOf(kSizeFirstColumn), size) &&
          !(kLook == Look::kTabs && TabInName(line)) &&
          !IsDigitAt(line + OffsetOf(kColumnAfterSize))) [[likely]] {
        CodeCounts& counts = input.counts[bucket.code];
        const auto value = static_cast<double>(size);  // at most nine digits: always exact
        counts.last_size = value;
        counts.bytes += value;
        counts.files += 1;
        return true;
      }
    } else if (cr - line >= static_cast<std::ptrdiff_t>(kCodeLength) &&
               cr - line < static_cast<std::ptrdiff_t>(kSizeFirstColumn)) {
      // A line with a code and no size field: a file of 0 bytes.
      if (cr[-1] == '.') {
        ++at.skipped;
        return true;
      }
      const std::uint32_t key = KeyOfThree(ThreeBefore(cr));
      const CodeBucket& bucket = BucketOf(input, key);
      if (bucket.key == key && !ShortLineShowsMore<kLook == Look::kTabs>(line, cr)) {
        CodeCounts& counts = input.counts[bucket.code];
        counts.last_size = 0;
        counts.files += 1;
        return true;
      }
    }
  }
#endif
  constexpr unsigned kMayHold = kLook == Look::kCareful ? kMayHoldTab | kMayHoldLineFeed
                                : kLook == Look::kTabs  ? kMayHoldTab
                                                        : 0u;
  return input.credit_other(input.tally, line, cr, at.lines, kMayHold);
}

/// Credits the line that ends at the CR at `cr`, which another byte of the
/// data follows, and moves past the CR and an LF that directly follows it.
/// False stops the reading.
template <Look kLook>
[[gnu::always_inline]] inline bool TakeFollowedBreak(const LineKernelInput& input, const char* cr,
                                                     Position& at) {
  const bool go_on = CreditLine<kLook>(input, cr, at);
  ++at.lines;
  at.line = cr + 1 + (cr[1] == kLineFeed ? 1 : 0);
  return go_on;
}

/// Takes the CRs at the offsets from `first` to `last` (excluded) of `p`,
/// each of which another byte of the data follows. A function of its own,
/// so that what the loop keeps fits in the registers. False stops the
/// reading.
template <Look kLook>
[[gnu::noinline]] bool TakeFollowedBreaks(const LineKernelInput& input, const char* p,
                                          const std::uint32_t* first, const std::uint32_t* last,
                                          Position& at) {
  Position here = at;
  for (const std::uint32_t* offset = first; offset != last; ++offset) {
    if (!TakeFollowedBreak<kLook>(input, p + *offset, here)) [[unlikely]] {
      at = here;
      return false;
    }
  }
  at = here;
  return true;
}

/// The same for a CR that may be the last byte of the data, before `end`.
template <Look kLook>
[[gnu::always_inline]] inline bool TakeBreak(const LineKernelInput& input, const char* cr,
                                             const char* end, Position& at,
                                             bool& line_feed_may_follow) {
  if (cr + 1 != end) return TakeFollowedBreak<kLook>(input, cr, at);
  const bool go_on = CreditLine<kLook>(input, cr, at);
  ++at.lines;
  line_feed_may_follow = true;
  at.line = end;
  return go_on;
}

LineRun Finish(const Position& at, const char* mark, bool stopped) {
  LineRun run;
  run.next_line = at.line;
  run.mark = mark;
  run.lines = at.lines;
  run.skipped = at.skipped;
  run.stopped = stopped;
  return run;
}

/// TakeBreak as `look` says.
[[gnu::always_inline]] inline bool TakeBreakOf(Look look, const LineKernelInput& input,
                                               const char* cr, const char* end, Position& at,
                                               bool& line_feed_may_follow) {
  switch (look) {
    case Look::kPlain: return TakeBreak<Look::kPlain>(input, cr, end, at, line_feed_may_follow);
    case Look::kTabs: return TakeBreak<Look::kTabs>(input, cr, end, at, line_feed_may_follow);
    case Look::kCareful: break;
  }
  return TakeBreak<Look::kCareful>(input, cr, end, at, line_feed_may_follow);
}

/// TakeFollowedBreaks as `look` says.
[[gnu::always_inline]] inline bool TakeFollowedBreaksOf(Look look, const LineKernelInput& input,
                                                        const char* p, const std::uint32_t* first,
                                                        const std::uint32_t* last, Position& at) {
  switch (look) {
    case Look::kPlain: return TakeFollowedBreaks<Look::kPlain>(input, p, first, last, at);
    case Look::kTabs: return TakeFollowedBreaks<Look::kTabs>(input, p, first, last, at);
    case Look::kCareful: break;
  }
  return TakeFollowedBreaks<Look::kCareful>(input, p, first, last, at);
}

LineRun CreditLinesOf(const LineKernelInput input, const char* begin, const char* end,
                      bool& line_feed_may_follow) {
  Position at{begin};
  const char* p = begin;
  Breaks breaks;
  // A line that starts before this holds an LF that ends no line, or may:
  // it goes to credit_other, which looks at all of it.
  const char* careful_until = begin;
  // A line that starts before this may hold a tab.
  const char* tabs_until = begin;
  // First the line ends of a sub-block, then its lines: the loop over the
  // lines then knows its length, and the lookups of several lines overlap.
  while (end - p >= kChunk) {
    const std::ptrdiff_t whole_chunks = (end - p) & ~(kChunk - 1);
    const std::ptrdiff_t size = whole_chunks < kSubBlock ? whole_chunks : kSubBlock;
    // An LF at `begin` follows no CR of this data: a line starts there.
    FindSubBlockBreaks(p, size, p != begin && p[-1] == kCarriageReturn, breaks);
    if (breaks.lone_line_feed) [[unlikely]] {
      careful_until = p + size;
    }
    if (breaks.tab) tabs_until = p + size;
    const Look look = at.line < careful_until ? Look::kCareful
                      : at.line < tabs_until  ? Look::kTabs
                                              : Look::kPlain;
    // Only the last CR of the data can have no byte after it to look at
    // for an LF: that one CR is taken apart, and no other is asked.
    const bool last_ends_data = breaks.count > 0 && p + breaks.at[breaks.count - 1] + 1 == end;
    const std::uint32_t followed = breaks.count - (last_ends_data ? 1 : 0);
    if (!TakeFollowedBreaksOf(look, input, p, breaks.at, breaks.at + followed, at)) [[unlikely]] {
      return Finish(at, nullptr, true);
    }
    if (last_ends_data &&
        !TakeBreakOf(look, input, p + breaks.at[followed], end, at, line_feed_may_follow)) {
      return Finish(at, nullptr, true);
    }
    if (breaks.mark >= 0) return Finish(at, p + breaks.mark, false);
    p += size;
  }
  for (; p < end; ++p) {
    if (*p == kEndOfFileMark) return Finish(at, p, false);
    if (*p == kLineFeed && (p == begin || p[-1] != kCarriageReturn)) careful_until = p + 1;
    if (*p == kCarriageReturn &&
        !TakeBreakOf(at.line < careful_until ? Look::kCareful : Look::kTabs, input, p, end, at,
                     line_feed_may_follow)) {
      return Finish(at, nullptr, true);
    }
  }
  return Finish(at, nullptr, false);
}

}  // namespace

LineRun CreditLines(const LineKernelInput& given, const char* begin, const char* end,
                    bool& line_feed_may_follow) {
  // A copy of its own, which no store to the counts can change, stays in
  // registers.
  const LineKernelInput input = given;
  return CreditLinesOf(input, begin, end, line_feed_may_follow);
}

}  // namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE
