/*
 * Holds the steps of a listing scan that work on whole blocks, and the store that carries a line
 * from one block into the next. StartRange must come before the first fetch, as it judges the
 * bytes just before offset_. FetchBlock then decides whether the range goes on before it reads,
 * and EndBlock saves the unfinished line in partial_, which makes the next FetchBlock check for a
 * line that runs past the range.
 */
#include "catalogue/listing_reader.h"

#include <algorithm>
#include <cstring>

namespace listgen {

void ListingReader::PartialLine::Append(const char* data, std::size_t size) {
  active_ = true;
  std::size_t to_head = std::min(size, kHeadLength - head_length_);
  std::memcpy(head_ + head_length_, data, to_head);
  head_length_ += to_head;
  if (size >= kEndingLength) {
    std::memcpy(ending_, data + size - kEndingLength, kEndingLength);
  } else {
    // A short piece shifts the kept characters left and goes in behind them: "UT" followed by "L"
    // becomes "UTL". Source and target overlap, hence memmove.
    std::memmove(ending_, ending_ + size, kEndingLength - size);
    std::memcpy(ending_ + kEndingLength - size, data, size);
  }
  length_ += size;
}

ListingLine ListingReader::PartialLine::View() const {
  std::size_t ending = std::min(length_, kEndingLength);
  // The ending is kept right-aligned, so a line of 2 characters shows the last 2 places and not
  // the unfilled first one. The views point into this object and hold only until it changes.
  return ListingLine{std::string_view(head_, head_length_),
                     std::string_view(ending_ + kEndingLength - ending, ending), length_};
}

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

std::string_view ListingReader::EndBlock(std::string_view block, std::uint64_t block_offset,
                                         const char* line_start, const char* end, bool met_mark) {
  NoteLineFeed(block, end);
  if (line_start != block.data()) line_ends_.carriage_return = true;
  const auto offset_of = [&](const char* p) {
    return block_offset + static_cast<std::uint64_t>(p - block.data());
  };
  if (inside_earlier_line_ && met_mark) first_break_ = offset_of(end);
  if (inside_earlier_line_ || line_start >= end) return {};
  // Only the first piece sets the start; a line over three blocks keeps its offset in the first.
  if (!partial_.active()) partial_start_ = offset_of(line_start);
  const std::string_view piece(line_start, static_cast<std::size_t>(end - line_start));
  partial_.Append(piece.data(), piece.size());
  return piece;
}

}  // namespace listgen
