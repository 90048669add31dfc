/*
 * Cuts a file into lines that end in CR, with an LF directly after it swallowed, and treats the
 * end mark as the end of the data. Reading goes through Fill, which fetches a new block only when
 * the current one is used up and examines it once for line ends. ReadLine returns an empty text
 * both for an empty line and at the end, so callers tell them apart with AtEndOfData.
 */
#include "config/text_reader.h"

#include <algorithm>
#include <cstring>

#include "foundation/text.h"
#include "foundation/failure.h"

namespace listgen {

void AppendWithinLimit(std::string& text, const char* bytes, std::size_t count) {
  // Compared by subtraction so that a huge `count` cannot overflow a sum. `text` must itself be
  // within the limit already.
  if (count > kMaxTextLength - text.size()) Raise(kOutOfStringSpace);
  text.append(bytes, count);
}

TextReader::TextReader(InputFile& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

bool TextReader::Fill() {
  if (position_ < size_) return true;
  if (physical_end_) return false;
  size_ = file_.Read(buffer_.data(), buffer_.size());
  position_ = 0;
  if (size_ == 0) physical_end_ = true;
  NoteLineEnds();
  return size_ > 0;
}

void TextReader::NoteLineEnds() {
  // Bytes behind the end mark are not data, so later blocks are left out of the line-end notes.
  if (met_end_mark_) return;
  std::size_t data = size_;
  if (const void* mark = std::memchr(buffer_.data(), kEndOfFileMark, size_)) {
    data = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    met_end_mark_ = true;
  }
  line_ends_.carriage_return = line_ends_.carriage_return ||
                               std::memchr(buffer_.data(), kCarriageReturn, data) != nullptr;
  line_ends_.line_feed =
      line_ends_.line_feed || std::memchr(buffer_.data(), kLineFeed, data) != nullptr;
  CountLinesByLineFeed(buffer_.data(), data);
}

// Counts lines as if LF ended them, skipping those of only spaces and CRs: "a\n \nb" counts 2.
// `inside_line_` lasts from block to block, so a line split between two is counted once.
void TextReader::CountLinesByLineFeed(const char* data, std::size_t size) {
  for (const char* end = data + size; data < end; ++data) {
    if (*data == kLineFeed) {
      inside_line_ = false;
    } else if (!inside_line_ && *data != ' ' && *data != kCarriageReturn) {
      inside_line_ = true;
      ++lines_by_line_feed_;
    }
  }
}

int TextReader::Peek() {
  if (!Fill()) return -1;
  // Through unsigned char, so that byte 0xFF reads as 255 and not as the -1 that means no more
  // bytes.
  return static_cast<unsigned char>(buffer_[position_]);
}

bool TextReader::AtEndOfData() {
  int next = Peek();
  return next < 0 || next == kEndOfFileMark;
}

void TextReader::SkipLineFeed() {
  // Peek refills when needed, so a CR LF pair split between two blocks is still taken as one line
  // end.
  if (Peek() == kLineFeed) Skip();
}

std::string TextReader::ReadLine() {
  std::string line;
  while (Fill()) {
    const char* start = buffer_.data() + position_;
    std::size_t available = size_ - position_;
    const char* stop = std::find_if(start, start + available, [](char c) {
      return c == kCarriageReturn || c == kEndOfFileMark;
    });
    std::size_t taken = static_cast<std::size_t>(stop - start);
    AppendWithinLimit(line, start, taken);
    position_ += taken;
    // Otherwise the block held no line end and the line goes on in the next one. An end mark is
    // left unread, so AtEndOfData stays true from then on.
    if (taken < available) {
      if (*stop == kCarriageReturn) {
        Skip();
        SkipLineFeed();
      }
      break;
    }
  }
  return line;
}

}  // namespace listgen
