// The hot loop of the listing scan. Each line_kernel-*.cc names the
// namespace LISTGEN_LINE_KERNEL_NAMESPACE and includes this file once, and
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

namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE {
namespace {

constexpr std::ptrdiff_t kChunk = 64;

/// The bytes equal to `wanted` among the 64 bytes at `p`, one bit per
/// byte, the first byte in the lowest bit.
[[gnu::always_inline]] inline std::uint64_t BitsOf(const char* p, char wanted) {
#if defined(__AVX512BW__)
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(wanted));
#elif defined(__AVX2__)
  const __m256i each = _mm256_set1_epi8(wanted);
  const auto half = [&](int offset) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset));
    return std::uint64_t{
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, each)))};
  };
  return half(32) << 32 | half(0);
#elif defined(__SSE2__)
  const __m128i each = _mm_set1_epi8(wanted);
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
    bits |=
        std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, each)))}
        << (16 * i);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < kChunk; ++i) bits |= std::uint64_t{p[i] == wanted} << i;
  return bits;
#endif
}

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
/// tab, or a digit before its code: the checks then look at it.
[[gnu::always_inline]] inline bool ShortLineShowsMore(const char* line, const char* cr) {
  unsigned found = 0;
  const char* const code = cr - kCodeLength;
  for (const char* p = line; p < code; ++p)
    found |= static_cast<unsigned>(*p == '\t' || IsDigitAt(p));
  for (const char* p = code; p < cr; ++p) found |= static_cast<unsigned>(*p == '\t');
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
      if (bucket.key == key && !ShortLineShowsMore(line, cr)) {
        CodeCounts& counts = input.counts[bucket.code];
        counts.last_size = 0;
        counts.files += 1;
        return true;
      }
    }
  }
#endif
  return input.credit_other(input.tally, line, cr, at.lines);
}

/// The number of bits set in `bits`.
[[gnu::always_inline]] inline int BitsSet(std::uint64_t bits) {
#if defined(__POPCNT__)
  return __builtin_popcountll(bits);
#else
  // The baseline of x86-64 has no instruction for it, and the library's
  // function would cost a call per 64 bytes.
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
#endif
}

/// The bytes whose line ends are gathered before their lines are credited.
constexpr std::ptrdiff_t kSubBlock = 4096;
/// The positions written for each 64 bytes whatever their number of CRs,
/// so that the common case takes no branch that depends on it: sixteen at
/// once where AVX-512 packs them, four otherwise.
constexpr int kPositionsAtOnce = 4;
constexpr int kMostPositionsAtOnce = 16;

/// The CRs of a sub-block, as offsets from its start, up to the first
/// end-of-file mark.
struct Breaks {
  std::uint32_t count = 0;
  std::ptrdiff_t mark = -1;     ///< the mark's offset, or -1
  bool lone_line_feed = false;  ///< an LF that no CR directly precedes
  bool tab = false;
  std::uint32_t at[kSubBlock + kMostPositionsAtOnce];
};

/// Writes the positions of the bits of `crs`, plus `base`, from `out` on;
/// returns where the positions after them go.
[[gnu::always_inline]] inline std::uint32_t* AddBreaks(std::uint64_t crs, std::uint32_t base,
                                                       std::uint32_t* out) {
  const int count = BitsSet(crs);
#if defined(__AVX512VBMI2__)
  // The byte numbers of the CRs side by side, then widened and stored
  // sixteen at a time.
  const __m512i numbers = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i packed = _mm512_maskz_compress_epi8(crs, numbers);
  const __m512i offset = _mm512_set1_epi32(static_cast<int>(base));
  const auto store_sixteen = [&](std::uint32_t* to, __m128i numbers_of_crs) {
    _mm512_storeu_si512(to, _mm512_add_epi32(_mm512_cvtepu8_epi32(numbers_of_crs), offset));
  };
  store_sixteen(out, _mm512_castsi512_si128(packed));
  if (count > 16) [[unlikely]] {
    alignas(64) std::uint8_t all[64];
    _mm512_store_si512(all, packed);
    for (int first = 16; first < count; first += 16) {
      store_sixteen(out + first, _mm_load_si128(reinterpret_cast<const __m128i*>(all + first)));
    }
  }
#else
  // Past the last bit these positions are of no CR; the count leaves them.
  for (int i = 0; i < kPositionsAtOnce; ++i) {
    out[i] = base + static_cast<std::uint32_t>(__builtin_ctzll(crs | (std::uint64_t{1} << 63)));
    crs &= crs - 1;
  }
  for (int i = kPositionsAtOnce; i < count; ++i) {
    out[i] = base + static_cast<std::uint32_t>(__builtin_ctzll(crs));
    crs &= crs - 1;
  }
#endif
  return out + count;
}

/// Notes whether one byte value stands among the chunks of 64 bytes shown
/// to it, in a vector register where the processor has one: no mask of
/// the bytes is made.
class ByteSeen {
 public:
  explicit ByteSeen(char byte) : byte_(byte) {}

  [[gnu::always_inline]] void Look(const char* p) {
#if defined(__AVX512BW__)
    seen_ |= BitsOf(p, byte_);
#elif defined(__AVX2__)
    const __m256i each = _mm256_set1_epi8(byte_);
    const auto equal_in = [&](int offset) {
      return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset)),
                               each);
    };
    seen_ = _mm256_or_si256(seen_, _mm256_or_si256(equal_in(0), equal_in(32)));
#elif defined(__SSE2__)
    const __m128i each = _mm_set1_epi8(byte_);
    const auto equal_in = [&](int offset) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)), each);
    };
    seen_ = _mm_or_si128(seen_, _mm_or_si128(_mm_or_si128(equal_in(0), equal_in(16)),
                                             _mm_or_si128(equal_in(32), equal_in(48))));
#else
    seen_ |= BitsOf(p, byte_);
#endif
  }

  [[gnu::always_inline]] bool Seen() const {
#if defined(__AVX512BW__)
    return seen_ != 0;
#elif defined(__AVX2__)
    return _mm256_testz_si256(seen_, seen_) == 0;
#elif defined(__SSE2__)
    return _mm_movemask_epi8(seen_) != 0;
#else
    return seen_ != 0;
#endif
  }

 private:
  char byte_;
#if defined(__AVX512BW__)
  std::uint64_t seen_ = 0;
#elif defined(__AVX2__)
  __m256i seen_ = _mm256_setzero_si256();
#elif defined(__SSE2__)
  __m128i seen_ = _mm_setzero_si128();
#else
  std::uint64_t seen_ = 0;
#endif
};

/// Finds the CRs of 64 bytes at a time, and notes on the side whether any
/// of them was an end-of-file mark, a tab, or an LF that no CR directly
/// precedes: that is asked once per sub-block.
class ChunkScan {
 public:
  /// `cr_before`: the byte before the first chunk is a CR.
  explicit ChunkScan(bool cr_before) : cr_before_(cr_before ? 1 : 0) {}

  /// The CRs among the 64 bytes at `p`, one bit per byte.
  [[gnu::always_inline]] std::uint64_t CarriageReturns(const char* p) {
    marks_.Look(p);
    tabs_.Look(p);
    const std::uint64_t crs = BitsOf(p, kCarriageReturn);
    lone_line_feeds_ |= BitsOf(p, kLineFeed) & ~(crs << 1 | cr_before_);
    cr_before_ = crs >> 63;
    return crs;
  }

  [[gnu::always_inline]] bool SawLoneLineFeed() const { return lone_line_feeds_ != 0; }
  [[gnu::always_inline]] bool SawMark() const { return marks_.Seen(); }
  [[gnu::always_inline]] bool SawTab() const { return tabs_.Seen(); }

 private:
  ByteSeen marks_{kEndOfFileMark};
  ByteSeen tabs_{'\t'};
  std::uint64_t cr_before_;
  std::uint64_t lone_line_feeds_ = 0;
};

/// The CRs of the `size` bytes at `p`, a whole number of 64-byte chunks,
/// up to the first end-of-file mark; `cr_before` tells whether the byte
/// before them is a CR.
[[gnu::always_inline]] inline void FindSubBlockBreaks(const char* p, std::ptrdiff_t size,
                                                      bool cr_before, Breaks& breaks) {
  // The positions go through a pointer of this function's own: a count
  // kept in `breaks` would be written back after every store of positions,
  // which might change it.
  std::uint32_t* out = breaks.at;
  breaks.mark = -1;
  ChunkScan scan(cr_before);
  for (std::ptrdiff_t chunk = 0; chunk < size; chunk += kChunk) {
    out = AddBreaks(scan.CarriageReturns(p + chunk), static_cast<std::uint32_t>(chunk), out);
  }
  breaks.lone_line_feed = scan.SawLoneLineFeed();
  breaks.tab = scan.SawTab();
  if (scan.SawMark()) [[unlikely]] {
    // Once per listing at most: the CRs again, up to the mark.
    out = breaks.at;
    for (std::ptrdiff_t chunk = 0;; chunk += kChunk) {
      const std::uint64_t crs = BitsOf(p + chunk, kCarriageReturn);
      const std::uint64_t marks = BitsOf(p + chunk, kEndOfFileMark);
      if (marks != 0) {
        const int first = __builtin_ctzll(marks);
        out = AddBreaks(crs & ((std::uint64_t{1} << first) - 1), static_cast<std::uint32_t>(chunk),
                        out);
        breaks.mark = chunk + first;
        break;
      }
      out = AddBreaks(crs, static_cast<std::uint32_t>(chunk), out);
    }
  }
  breaks.count = static_cast<std::uint32_t>(out - breaks.at);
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
