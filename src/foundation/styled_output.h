#ifndef LISTGEN_FOUNDATION_STYLED_OUTPUT_H_
#define LISTGEN_FOUNDATION_STYLED_OUTPUT_H_

#include <string>
#include <string_view>

namespace listgen {

/// Where text in the PC's colours goes, line by line: a terminal in colour,
/// a console window, plain text, or a test's record.
class StyledOutput {
 public:
  virtual ~StyledOutput() = default;
  /// Shows the code page 437 characters `text` in the PC colour
  /// `foreground` (0-15) on black. A `marked` text is a code that the board
  /// expands when it shows the file: it is shown apart (reverse video) in
  /// colour, and left out of plain text.
  virtual void Show(std::string_view text, int foreground, bool marked) = 0;
  virtual void EndLine() = 0;
  /// Sends on what is held and gives the terminal back its own colours.
  virtual void Finish() = 0;
  /// Why what was shown could not all be written, in the host's words;
  /// empty when it was, or when no one would care (a reader that left).
  virtual std::string WriteFailure() const { return {}; }
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_STYLED_OUTPUT_H_
