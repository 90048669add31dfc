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

  /// The whole file, read sequentially.
  explicit ListingReader(InputFile& file, std::size_t block_size = kBlockSize)
      : file_(file), block_(block_size) {}

  /// The lines that start at offsets `begin` to `end` (excluded) of a file
  /// that has a Size(), read at offsets; the last of them is followed past
  /// `end` to its line end. Readers of adjacent ranges share out the lines.
  ListingReader(InputFile& file, std::uint64_t begin, std::uint64_t end,
                std::size_t block_size = kBlockSize)
      : file_(file), block_(block_size), at_offsets_(true), offset_(begin), end_(end) {}

  /// Hands every line to `on_line`; true when the end-of-file mark ended the data.
  template <typename OnLine>
  bool ForEachLine(OnLine&& on_line);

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
  std::size_t NextBlock();
  /// The byte at `offset`, or -1 past the end.
  int ByteAt(std::uint64_t offset);
  /// True when the byte before the range is not a line end: the range then
  /// starts inside a line that belongs to the range before it.
  bool StartsInsideALine(bool& line_feed_may_follow);

  InputFile& file_;
  std::vector<char> block_;
  bool at_offsets_ = false;
  std::uint64_t offset_ = 0;
  std::uint64_t end_ = UINT64_MAX;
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

/// Calls `on_break` with the address of every CR in [begin, end), in order,
/// until it returns false. Sixty-four bytes are compared at a time where the
/// processor allows.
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
    for (; mask != 0; mask &= mask - 1) {
      if (!on_break(p + std::countr_zero(mask))) return;
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p == kCarriageReturn && !on_break(p)) return;
  }
}

inline std::size_t ListingReader::NextBlock() {
  std::size_t size = at_offsets_ ? file_.ReadAt(offset_, block_.data(), block_.size())
                                 : file_.Read(block_.data(), block_.size());
  offset_ += size;
  return size;
}

inline int ListingReader::ByteAt(std::uint64_t offset) {
  char byte = 0;
  return file_.ReadAt(offset, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
}

inline bool ListingReader::StartsInsideALine(bool& line_feed_may_follow) {
  if (!at_offsets_ || offset_ == 0) return false;
  // A line starts here after a CR, or after the LF that a CR took with it.
  const int last = ByteAt(offset_ - 1);
  line_feed_may_follow = last == kCarriageReturn;
  const bool after_cr_lf =
      last == kLineFeed && offset_ >= 2 && ByteAt(offset_ - 2) == kCarriageReturn;
  return !line_feed_may_follow && !after_cr_lf;
}

template <typename OnLine>
bool ListingReader::ForEachLine(OnLine&& on_line) {
  PartialLine partial;
  bool line_feed_may_follow = false;  // the byte before the block was a CR
  bool inside_earlier_line = StartsInsideALine(line_feed_may_follow);
  bool met_mark = false;
  while (!met_mark) {
    const std::uint64_t block_offset = offset_;
    const std::size_t size = NextBlock();
    if (size == 0) break;
    const char* block = block_.data();
    const char* line_start = block;
    const char* end = block + size;
    const void* mark = std::memchr(block, kEndOfFileMark, size);
    if (mark != nullptr) {
      end = static_cast<const char*>(mark);
      met_mark = true;
    }
    auto past_range = [&] {
      return block_offset + static_cast<std::uint64_t>(line_start - block) >= end_;
    };
    if (line_feed_may_follow && line_start < end && *line_start == kLineFeed) ++line_start;
    line_feed_may_follow = false;
    if (!inside_earlier_line && !partial.active() && past_range()) return false;
    bool range_done = false;
    ForEachCarriageReturn(line_start, end, [&](const char* cr) {
      if (inside_earlier_line) {
        inside_earlier_line = false;
      } else if (partial.active()) {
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
      range_done = past_range();
      return !range_done;
    });
    if (range_done) return false;
    if (!inside_earlier_line && line_start < end) {
      partial.Append(line_start, static_cast<std::size_t>(end - line_start));
    }
  }
  if (partial.active()) on_line(partial.View());
  return met_mark;
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_READER_H_
