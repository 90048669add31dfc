/*
 * Hands out a file's bytes and lines from a buffer that is refilled on demand. Fill does the
 * reading, and Peek, AtEndOfData and ReadLine all reach the file through it; when it returns true,
 * position_ lies below size_. State kept between buffers lets a CR and its LF, or a line being
 * counted, span two reads.
 */
#include "foundation/text_reader.h"

#include <cstring>

#include "foundation/failure.h"
#include "foundation/text.h"

namespace listgen {

void AppendWithinLimit(std::string& text, const char* bytes, std::size_t count) {
  // Subtracting from the limit avoids an overflowing sum, but relies on `text` not being over the
  // limit already.
  if (count > kMaxTextLength - text.size()) Raise(kOutOfStringSpace);
  text.append(bytes, count);
}

TextReader::TextReader(InputFile& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

bool TextReader::Fill() {
  // An LF that a CR at the end of the last buffer took may be all of this one.
  while (position_ >= size_) {
    if (physical_end_) return false;
    size_ = file_.Read(buffer_.data(), buffer_.size());
    if (size_ == 0) physical_end_ = true;
    // Runs before any byte is consumed, so a buffer is examined once and whole, even an LF that is
    // then stepped over.
    NoteLineEnds();
    const char* data = buffer_.data();
    position_ =
        static_cast<std::size_t>(StartOfData(data, data + size_, line_feed_may_follow_) - data);
  }
  return true;
}

void TextReader::NoteLineEnds() {
  // Bytes after the end-of-file mark are not data, so later buffers add nothing.
  if (met_end_mark_) return;
  std::size_t data = size_;
  if (const void* mark = std::memchr(buffer_.data(), kEndOfFileMark, size_)) {
    data = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    met_end_mark_ = true;
  }
  line_ends_.carriage_return =
      line_ends_.carriage_return || std::memchr(buffer_.data(), kCarriageReturn, data) != nullptr;
  line_ends_.line_feed =
      line_ends_.line_feed || std::memchr(buffer_.data(), kLineFeed, data) != nullptr;
  CountLinesByLineFeed(buffer_.data(), data);
}

// A line counts at its first non-blank byte, so "A\nB" gives 2 without a final LF. inside_line_
// outlives the call, so a line cut by the buffer's end is not counted twice.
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
  return static_cast<unsigned char>(buffer_[position_]);
}

bool TextReader::AtEndOfData() {
  int next = Peek();
  return next < 0 || next == kEndOfFileMark;
}

void TextReader::SkipLineBreak() {
  const char* data = buffer_.data();
  // position_ must stand on the CR, so Peek has to come first; the + 1 steps over it.
  position_ = static_cast<std::size_t>(
      StartAfterBreak(data + position_ + 1, data + size_, line_feed_may_follow_) - data);
}

std::string TextReader::ReadLine() {
  std::string line;
  AppendUntil(line, [](int c) { return c == kCarriageReturn || c == kEndOfFileMark; });
  if (Peek() == kCarriageReturn) SkipLineBreak();
  return line;
}

}  // namespace listgen
