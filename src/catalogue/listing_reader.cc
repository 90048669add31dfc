#include "catalogue/listing_reader.h"

#include <algorithm>
#include <cstring>

namespace listgen {

std::string_view ListingReader::NextBlock() {
  std::size_t size = 0;
  if (!positional_) {
    size = sequential_->Read(block_, block_size_);
  } else if (size = positional_->ReadAt(offset_, block_, block_size_);
             size == 0 && offset_ < positional_->Size()) {
    RaiseChangedWhileRead();  // the file is shorter than when it was opened
  }
  offset_ += size;
  return std::string_view(block_, size);
}

int ListingReader::ByteAt(std::uint64_t offset) {
  char byte = 0;
  if (positional_->ReadAt(offset, &byte, 1) == 0) RaiseChangedWhileRead();
  return static_cast<unsigned char>(byte);
}

bool ListingReader::StartsInsideALine(bool& line_feed_may_follow) {
  if (!positional_ || offset_ == 0) return false;
  // A line starts here after a CR, or after the LF that a CR took with it.
  const int last = ByteAt(offset_ - 1);
  line_feed_may_follow = last == kCarriageReturn;
  const bool after_cr_lf =
      last == kLineFeed && offset_ >= 2 && ByteAt(offset_ - 2) == kCarriageReturn;
  // A lone LF ends no line: a range starting at B is inside a line after "A\nB", but not after
  // "A\r\nB".
  return !line_feed_may_follow && !after_cr_lf;
}

void ListingReader::StartRange() {
  line_feed_may_follow_ = false;
  inside_earlier_line_ = StartsInsideALine(line_feed_may_follow_);
}

ListingReader::Step ListingReader::FetchBlock(std::string_view& data) {
  // A line that runs on past the range belongs wholly to an earlier one.
  if (inside_earlier_line_ && offset_ >= end_) return Step::kStop;
  // This range's last line runs on: a later range's reader finds its end.
  if (partial_.active() && offset_ >= end_ && end_ != UINT64_MAX) {
    open_line_ = partial_start_;
    return Step::kStop;
  }
  if (Cancelled()) return Step::kStop;
  data = NextBlock();
  return Step::kGoOn;
}

void ListingReader::NoteLineFeed(std::string_view block, const char* read_to) {
  // One LF settles the answer, so later blocks are not searched.
  if (!line_ends_.line_feed) {
    line_ends_.line_feed =
        std::memchr(block.data(), kLineFeed, static_cast<std::size_t>(read_to - block.data()));
  }
}

void ListingReader::NoteEarlierLineFeed(const char* begin, const char* end) {
  if (!earlier_line_feed_) {
    earlier_line_feed_ =
        std::memchr(begin, kLineFeed, static_cast<std::size_t>(end - begin)) != nullptr;
  }
}

void ListingReader::EndBlock(std::string_view block, std::uint64_t block_offset,
                             const char* line_start, const char* end, bool met_mark) {
  NoteLineFeed(block, end);
  if (line_start != block.data()) line_ends_.carriage_return = true;
  const auto offset_of = [&](const char* p) {
    return block_offset + static_cast<std::uint64_t>(p - block.data());
  };
  if (inside_earlier_line_) {
    NoteEarlierLineFeed(line_start, end);
    if (met_mark) first_break_ = offset_of(end);
    return;
  }
  if (line_start >= end) return;
  if (!partial_.active()) partial_start_ = offset_of(line_start);
  partial_.Append(std::string_view(line_start, static_cast<std::size_t>(end - line_start)));
}

}  // namespace listgen
