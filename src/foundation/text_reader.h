#ifndef LISTGEN_FOUNDATION_TEXT_READER_H_
#define LISTGEN_FOUNDATION_TEXT_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/line_ends.h"
#include "foundation/line_rules.h"

namespace listgen {

/// Sequential reading of a board text file through a buffer, cut into lines
/// as line_rules.h says.
class TextReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit TextReader(InputFile& file, std::size_t buffer_size = kBufferSize);

  /// True when no byte is left or the next one is the end-of-file mark.
  bool AtEndOfData();
  /// The next byte, or -1 at the physical end; not consumed.
  int Peek();
  /// Consumes the byte that Peek showed.
  void Skip() { ++position_; }
  /// Consumes the CR that Peek showed and the LF that it takes.
  void SkipLineBreak();
  /// Appends the bytes from here on to `text`, as AppendWithinLimit does,
  /// up to the first byte that `ends` holds true for, which stays unread, or
  /// the physical end.
  template <typename Ends>
  void AppendUntil(std::string& text, Ends ends);
  /// A line up to a CR (taken with one following LF), the end-of-file mark
  /// (left in place) or the physical end. A lone LF is an ordinary character.
  /// Raises error 14 for a line longer than kMaxTextLength.
  std::string ReadLine();
  /// The line ends met in the data read so far.
  const LineEnds& line_ends() const { return line_ends_; }
  /// The lines of the data read so far when a lone LF is taken as a line
  /// end, blank ones left out: as many records as a category list saved with
  /// Unix line ends suggests.
  std::uint64_t lines_by_line_feed() const { return lines_by_line_feed_; }

 private:
  /// Notes the CRs and LFs of the bytes just read, as far as the data goes.
  void NoteLineEnds();
  /// Counts the lines that LFs end in `size` bytes of data.
  void CountLinesByLineFeed(const char* data, std::size_t size);

  bool Fill();

  InputFile& file_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t size_ = 0;
  bool physical_end_ = false;
  bool met_end_mark_ = false;
  LineEnds line_ends_;
  std::uint64_t lines_by_line_feed_ = 0;
  bool inside_line_ = false;           ///< a non-blank byte came since the last LF
  bool line_feed_may_follow_ = false;  ///< the last buffer ended in a CR
};

/// Appends to a text held by the program, raising 14 past kMaxTextLength.
void AppendWithinLimit(std::string& text, const char* bytes, std::size_t count);

template <typename Ends>
void TextReader::AppendUntil(std::string& text, Ends ends) {
  while (Fill()) {
    const char* start = buffer_.data() + position_;
    const char* end = buffer_.data() + size_;
    const char* stop =
        std::find_if(start, end, [&](char c) { return ends(static_cast<unsigned char>(c)); });
    AppendWithinLimit(text, start, static_cast<std::size_t>(stop - start));
    position_ += static_cast<std::size_t>(stop - start);
    if (stop != end) return;
  }
}

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_TEXT_READER_H_
