#ifndef LISTGEN_CATALOGUE_LISTING_READER_H_
#define LISTGEN_CATALOGUE_LISTING_READER_H_

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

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
  static constexpr std::size_t kBlockSize = 256 * 1024;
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

template <typename OnLine>
void ListingReader::ForEachLine(OnLine&& on_line) {
  PartialLine partial;
  bool line_feed_may_follow = false;  // the previous block ended in CR
  for (bool more = true; more;) {
    std::size_t size = file_.Read(block_.data(), block_.size());
    if (size == 0) break;
    const char* p = block_.data();
    const char* end = p + size;
    if (const void* mark = std::memchr(p, kEndOfFileMark, size)) {
      end = static_cast<const char*>(mark);
      more = false;
    }
    if (line_feed_may_follow && p < end && *p == kLineFeed) ++p;
    line_feed_may_follow = false;
    while (p < end) {
      const char* cr = static_cast<const char*>(
          std::memchr(p, kCarriageReturn, static_cast<std::size_t>(end - p)));
      if (cr == nullptr) {
        partial.Append(p, static_cast<std::size_t>(end - p));
        break;
      }
      if (partial.active()) {
        partial.Append(p, static_cast<std::size_t>(cr - p));
        on_line(partial.View());
        partial.Clear();
      } else {
        on_line(WholeLine(p, cr));
      }
      p = cr + 1;
      if (p == end) {
        line_feed_may_follow = true;
      } else if (*p == kLineFeed) {
        ++p;
      }
    }
  }
  if (partial.active()) on_line(partial.View());
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_READER_H_
