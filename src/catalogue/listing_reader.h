#ifndef LISTGEN_CATALOGUE_LISTING_READER_H_
#define LISTGEN_CATALOGUE_LISTING_READER_H_

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "config/text_reader.h"
#include "platform/file_system.h"

namespace listgen {

/// What the scan uses of a listing line, whatever its length.
struct ListingLine {
  std::string_view head;    ///< the first 21 characters (fewer if the line is shorter)
  std::string_view ending;  ///< the last 3 characters (the whole line if shorter)
  std::size_t length = 0;
};

/// Reads a listing in large blocks and hands over its lines one by one,
/// without ever holding a whole line: a line of any length costs 24 bytes.
/// Lines end at CR (which takes one following LF); a lone LF is an ordinary
/// character; the data ends at the physical end or the first 0x1A.
class ListingReader {
 public:
  static constexpr std::size_t kBlockSize = 128 * 1024;
  static constexpr std::size_t kHeadLength = 21;
  static constexpr std::size_t kEndingLength = 3;

  explicit ListingReader(InputFile& file, std::size_t block_size = kBlockSize)
      : file_(file), block_(block_size) {}

  template <typename OnLine>
  void ForEachLine(OnLine&& on_line);

 private:
  /// The part of a line read so far when it runs over a block boundary.
  class PartialLine {
   public:
    bool active() const { return active_; }
    void Append(const char* data, std::size_t size);
    ListingLine View() const;
    void Clear() { *this = PartialLine(); }

   private:
    bool active_ = false;
    char head_[kHeadLength] = {};
    std::size_t head_length_ = 0;
    char ending_[kEndingLength] = {};
    std::size_t length_ = 0;
  };

  static ListingLine WholeLine(const char* begin, const char* end);

  InputFile& file_;
  std::vector<char> block_;
};

inline ListingLine ListingReader::WholeLine(const char* begin, const char* end) {
  std::size_t length = static_cast<std::size_t>(end - begin);
  std::size_t ending = std::min(length, kEndingLength);
  return ListingLine{std::string_view(begin, std::min(length, kHeadLength)),
                     std::string_view(end - ending, ending), length};
}

inline void ListingReader::PartialLine::Append(const char* data, std::size_t size) {
  active_ = true;
  std::size_t to_head = std::min(size, kHeadLength - head_length_);
  std::memcpy(head_ + head_length_, data, to_head);
  head_length_ += to_head;
  if (size >= kEndingLength) {
    std::memcpy(ending_, data + size - kEndingLength, kEndingLength);
  } else {
    std::memmove(ending_, ending_ + size, kEndingLength - size);
    std::memcpy(ending_ + kEndingLength - size, data, size);
  }
  length_ += size;
}

inline ListingLine ListingReader::PartialLine::View() const {
  std::size_t ending = std::min(length_, kEndingLength);
  return ListingLine{std::string_view(head_, head_length_),
                     std::string_view(ending_ + kEndingLength - ending, ending), length_};
}

/// Calls `on_break` with the address of every CR in [begin, end), in order.
/// Sixty-four bytes are compared at a time where the processor allows.
template <typename OnBreak>
inline void ForEachCarriageReturn(const char* begin, const char* end, OnBreak&& on_break) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  for (; end - p >= 64; p += 64) {
    auto matches = [&](int offset) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
      return static_cast<std::uint64_t>(
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))));
    };
    std::uint64_t mask = matches(0) | matches(16) << 16 | matches(32) << 32 | matches(48) << 48;
    for (; mask != 0; mask &= mask - 1) on_break(p + std::countr_zero(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == kCarriageReturn) on_break(p);
  }
}

template <typename OnLine>
void ListingReader::ForEachLine(OnLine&& on_line) {
  PartialLine partial;
  bool line_feed_may_follow = false;  // the previous block ended in CR
  for (bool more = true; more;) {
    std::size_t size = file_.Read(block_.data(), block_.size());
    if (size == 0) break;
    const char* line_start = block_.data();
    const char* end = line_start + size;
    if (const void* mark = std::memchr(line_start, kEndOfFileMark, size)) {
      end = static_cast<const char*>(mark);
      more = false;
    }
    if (line_feed_may_follow && line_start < end && *line_start == kLineFeed) ++line_start;
    line_feed_may_follow = false;
    ForEachCarriageReturn(line_start, end, [&](const char* cr) {
      if (partial.active()) {
        partial.Append(line_start, static_cast<std::size_t>(cr - line_start));
        on_line(partial.View());
        partial.Clear();
      } else {
        on_line(WholeLine(line_start, cr));
      }
      line_start = cr + 1;
      if (line_start == end) {
        line_feed_may_follow = true;
      } else if (*line_start == kLineFeed) {
        ++line_start;
      }
    });
    if (line_start < end) partial.Append(line_start, static_cast<std::size_t>(end - line_start));
  }
  if (partial.active()) on_line(partial.View());
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_READER_H_
