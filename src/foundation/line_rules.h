#ifndef LISTGEN_FOUNDATION_LINE_RULES_H_
#define LISTGEN_FOUNDATION_LINE_RULES_H_

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listgen {

// How every board text file is cut into lines. A CR ends a line and takes
// one LF that directly follows it. A lone LF is an ordinary character. The
// data ends at the physical end or at the first end-of-file mark.

inline constexpr char kEndOfFileMark = 0x1A;
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

/// Where the line after a CR starts, when the byte after the CR is at
/// `next` and the data read so far ends at `end`: past one LF that directly
/// follows the CR. When the data ends at `next`, `line_feed_may_follow` is
/// set, because an LF that starts the next data belongs to this CR.
inline const char* StartAfterBreak(const char* next, const char* end, bool& line_feed_may_follow) {
  if (next == end) {
    line_feed_may_follow = true;
    return next;
  }
  return *next == kLineFeed ? next + 1 : next;
}

/// Where the first line of the data from `begin` to `end` starts: past an
/// LF that a CR at the end of the data before it takes, when
/// `line_feed_may_follow` says so. Clears `line_feed_may_follow`.
inline const char* StartOfData(const char* begin, const char* end, bool& line_feed_may_follow) {
  const bool taken = line_feed_may_follow && begin < end && *begin == kLineFeed;
  line_feed_may_follow = false;
  return taken ? begin + 1 : begin;
}

/// Calls `on_break` with the address of every CR in [begin, end) that comes
/// before the first end-of-file mark, in order, until it returns false.
/// Returns the address of that mark, or nullptr when there is none before
/// `end` or `on_break` stopped first. Both bytes are looked for in one pass,
/// sixty-four bytes at a time where the processor allows.
template <typename OnBreak>
inline const char* ForEachLineBreak(const char* begin, const char* end, OnBreak&& on_break) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  for (; end - p >= 64; p += 64) {
    __m128i bytes[4];
    for (int i = 0; i < 4; ++i) {
      bytes[i] = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(p + 16 * static_cast<std::ptrdiff_t>(i)));
    }
    auto mask_of = [&](__m128i wanted) {
      std::uint64_t mask = 0;
      for (int i = 0; i < 4; ++i) {
        mask |= static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], wanted))))
                << (16 * i);
      }
      return mask;
    };
    std::uint64_t breaks = mask_of(cr);
    const __m128i any_mark =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes[0], mark), _mm_cmpeq_epi8(bytes[1], mark)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes[2], mark), _mm_cmpeq_epi8(bytes[3], mark)));
    const char* found_mark = nullptr;
    if (_mm_movemask_epi8(any_mark) != 0) {
      found_mark = p + std::countr_zero(mask_of(mark));
      breaks &= (std::uint64_t{1} << (found_mark - p)) - 1;  // the CRs before it
    }
    for (; breaks != 0; breaks &= breaks - 1) {
      if (!on_break(p + std::countr_zero(breaks))) return nullptr;
    }
    if (found_mark != nullptr) return found_mark;
  }
#endif
  for (; p < end; ++p) {
    if (*p == kEndOfFileMark) return p;
    if (*p == kCarriageReturn && !on_break(p)) return nullptr;
  }
  return nullptr;
}

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_LINE_RULES_H_
