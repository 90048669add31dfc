#ifndef LISTGEN_CATALOGUE_LISTING_READER_H_
#define LISTGEN_CATALOGUE_LISTING_READER_H_

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "catalogue/listing_line.h"
#include "foundation/file_system.h"
#include "foundation/line_rules.h"
#include "foundation/unchanged_input.h"

namespace listgen {

/// Reads a listing in large blocks and hands over its lines one by one,
/// without ever holding a whole line: a line of any length costs 24 bytes.
/// Lines end at CR (which takes one following LF); a lone LF is an ordinary
/// character; the data ends at the physical end or the first 0x1A.
class ListingReader {
 public:
  static constexpr std::size_t kBlockSize = kListingBlockSize;
  static constexpr std::size_t kHeadLength = kListingHeadLength;
  static constexpr std::size_t kEndingLength = kListingEndingLength;
  /// Blocks start on a page, where the host copies into them fastest.
  static constexpr std::size_t kBlockAlignment = 4096;

  /// The whole file, read sequentially.
  explicit ListingReader(InputFile& file, std::size_t block_size = kBlockSize)
      : sequential_(&file), block_(NewBlock(block_size)), block_size_(block_size) {}

  /// The lines that start at offsets `begin` to `end` (excluded), read at
  /// offsets; the last of them is followed past `end` to its line end.
  /// Readers of adjacent ranges share out the lines. A range that starts
  /// inside a line running past its end has no line of its own. Reading
  /// stops at the next block once `cancelled` (when given) is set.
  ListingReader(PositionalInput& file, std::uint64_t begin, std::uint64_t end,
                std::size_t block_size = kBlockSize, const std::atomic<bool>* cancelled = nullptr)
      : positional_(&file),
        block_(NewBlock(block_size)),
        block_size_(block_size),
        offset_(begin),
        end_(end),
        cancelled_(cancelled) {}

  /// Hands every line to `on_line` until it returns false; true when the
  /// end-of-file mark ended the data.
  template <typename OnLine>
  bool ForEachLine(OnLine&& on_line);

  /// The line ends of what was read so far: a line that ended at a CR, an
  /// LF anywhere in the data.
  const LineEnds& line_ends() const { return line_ends_; }

  /// Where the range's last line starts when it runs on past the range: the
  /// reader then stops there, and the line ends at the first line end that a
  /// reader of a later range meets (its first_break()).
  std::optional<std::uint64_t> open_line() const {
    return open_line_ == kNoOpenLine ? std::nullopt : std::optional<std::uint64_t>(open_line_);
  }
  /// For a range that starts inside a line: where that line ends, at a CR or
  /// at the end-of-file mark, when it ends before the reader stopped.
  std::optional<std::uint64_t> first_break() const { return first_break_; }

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

  struct BlockDelete {
    void operator()(char* block) const {
      ::operator delete[](block, std::align_val_t{kBlockAlignment});
    }
  };
  using Block = std::unique_ptr<char[], BlockDelete>;
  static Block NewBlock(std::size_t size) {
    return Block(static_cast<char*>(
        ::operator new[](std::max<std::size_t>(size, 1), std::align_val_t{kBlockAlignment})));
  }

  static ListingLine WholeLine(const char* begin, const char* end);
  /// The next block of the data from offset_ on; empty at the physical end.
  /// A file read at offsets that ends before the size it was opened with
  /// changed while it was read.
  std::string_view NextBlock();
  /// The byte at `offset`, which lies before the size the file was opened
  /// with: a file that ends before it changed while it was read.
  int ByteAt(std::uint64_t offset);
  /// True when the byte before the range is not a line end: the range then
  /// starts inside a line that belongs to the range before it.
  bool StartsInsideALine(bool& line_feed_may_follow);
  bool Cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

  InputFile* sequential_ = nullptr;
  PositionalInput* positional_ = nullptr;
  Block block_;
  std::size_t block_size_;
  std::uint64_t offset_ = 0;
  std::uint64_t end_ = UINT64_MAX;
  const std::atomic<bool>* cancelled_ = nullptr;
  LineEnds line_ends_;
  static constexpr std::uint64_t kNoOpenLine = UINT64_MAX;
  std::uint64_t open_line_ = kNoOpenLine;
  std::optional<std::uint64_t> first_break_;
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

inline std::string_view ListingReader::NextBlock() {
  std::size_t size = 0;
  if (!positional_) {
    size = sequential_->Read(block_.get(), block_size_);
  } else if (size = positional_->ReadAt(offset_, block_.get(), block_size_);
             size == 0 && offset_ < positional_->Size()) {
    RaiseChangedWhileRead();  // the file is shorter than when it was opened
  }
  offset_ += size;
  return std::string_view(block_.get(), size);
}

inline int ListingReader::ByteAt(std::uint64_t offset) {
  char byte = 0;
  if (positional_->ReadAt(offset, &byte, 1) == 0) RaiseChangedWhileRead();
  return static_cast<unsigned char>(byte);
}

inline bool ListingReader::StartsInsideALine(bool& line_feed_may_follow) {
  if (!positional_ || offset_ == 0) return false;
  // A line starts here after a CR, or after the LF that a CR took with it.
  const int last = ByteAt(offset_ - 1);
  line_feed_may_follow = last == kCarriageReturn;
  const bool after_cr_lf =
      last == kLineFeed && offset_ >= 2 && ByteAt(offset_ - 2) == kCarriageReturn;
  return !line_feed_may_follow && !after_cr_lf;
}

template <typename OnLine>
[[gnu::flatten]] bool ListingReader::ForEachLine(OnLine&& on_line) {
  PartialLine partial;
  bool line_feed_may_follow = false;  // the byte before the block was a CR
  bool inside_earlier_line = StartsInsideALine(line_feed_may_follow);
  bool met_mark = false;
  std::uint64_t partial_start = 0;
  while (!met_mark) {
    const std::uint64_t block_offset = offset_;
    // A line that runs on past the range belongs wholly to an earlier one.
    if (inside_earlier_line && block_offset >= end_) return false;
    // This range's last line runs on: a later range's reader finds its end.
    if (partial.active() && block_offset >= end_ && end_ != UINT64_MAX) {
      open_line_ = partial_start;
      return false;
    }
    if (Cancelled()) return false;
    const std::string_view data = NextBlock();
    if (data.empty()) break;
    const std::size_t size = data.size();
    const char* block = data.data();
    const char* line_start = block;
    // Where the range ends in this block; a line starting there is another's.
    const std::size_t range_end = static_cast<std::size_t>(
        end_ <= block_offset ? 0 : std::min<std::uint64_t>(end_ - block_offset, size + 1));
    // Compared as addresses, to spare a subtraction at every line, but as
    // numbers: for a range that goes on past the block the limit lies two
    // bytes beyond its last byte, where no pointer may point.
    const std::uintptr_t range_limit = reinterpret_cast<std::uintptr_t>(block) + range_end;
    auto past_range = [&] { return reinterpret_cast<std::uintptr_t>(line_start) >= range_limit; };
    // Notes an LF in what was read of the block, up to `read_to`: a reader
    // that stops leaves the rest to another.
    auto note_line_feed = [&](const char* read_to) {
      if (!line_ends_.line_feed) {
        line_ends_.line_feed = std::memchr(block, kLineFeed, static_cast<std::size_t>(read_to - block));
      }
    };
    line_start = StartOfData(line_start, block + size, line_feed_may_follow);
    if (!inside_earlier_line && !partial.active() && past_range()) {
      note_line_feed(line_start);
      return false;
    }
    bool stopped = false;
    // Only the block's first line can have begun before it.
    bool begun_before = inside_earlier_line || partial.active();
    const char* mark = ForEachLineBreak(line_start, block + size, [&](const char* cr) {
      bool go_on = true;
      if (begun_before) [[unlikely]] {
        begun_before = false;
        if (inside_earlier_line) {
          inside_earlier_line = false;
          first_break_ = block_offset + static_cast<std::uint64_t>(cr - block);
        } else {
          partial.Append(line_start, static_cast<std::size_t>(cr - line_start));
          go_on = on_line(partial.View());
          partial.Clear();
        }
      } else {
        go_on = on_line(WholeLine(line_start, cr));
      }
      line_start = StartAfterBreak(cr + 1, block + size, line_feed_may_follow);
      if (!go_on || past_range()) [[unlikely]] {
        stopped = true;
        return false;
      }
      return true;
    });
    met_mark = mark != nullptr;
    const char* end = met_mark ? mark : block + size;
    note_line_feed(stopped ? line_start : end);
    if (line_start != block) line_ends_.carriage_return = true;
    if (stopped) return false;
    if (inside_earlier_line && met_mark) {
      first_break_ = block_offset + static_cast<std::uint64_t>(end - block);
    }
    if (!inside_earlier_line && line_start < end) {
      if (!partial.active()) {
        partial_start = block_offset + static_cast<std::uint64_t>(line_start - block);
      }
      partial.Append(line_start, static_cast<std::size_t>(end - line_start));
    }
  }
  if (partial.active()) on_line(partial.View());
  return met_mark;
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_READER_H_
