#ifndef LISTGEN_FOUNDATION_CONSOLE_H_
#define LISTGEN_FOUNDATION_CONSOLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listgen {

/// One screen position: a code page 437 character and its colours.
struct Cell {
  unsigned char character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

class Console;

/// Where the console's changes are shown: a terminal, a transcript, or nothing.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Cleared(const Console& console) = 0;
  /// Characters were written in `count` columns of `row` from `column` on;
  /// the cursor has not moved on yet.
  virtual void Written(const Console& console, int row, int column, int count) = 0;
  /// The screen moved up one row; the bottom row is blank.
  virtual void Scrolled(const Console& console) = 0;
  /// A line was ended; what it showed should reach the screen or the log.
  virtual void LineEnded(const Console& console) = 0;
  /// The cursor was placed explicitly, from (from_row, from_column).
  virtual void Placed(const Console& console, int from_row, int from_column) = 0;
  virtual void Beeped() = 0;
  /// What was shown so far should reach the screen or the log now.
  virtual void Flush() {}
  /// The run is over: restore the terminal, leave content and cursor.
  virtual void Finished(const Console& console) = 0;
  /// Why what was shown could not all be written, in the host's words;
  /// empty when it was, or when no one would care (a reader that left).
  virtual std::string WriteFailure() const { return {}; }
};

/// The 80-column colour text screen every phase prints to, with the
/// wrapping, line-end and scrolling rules of the board's console.
class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kDefaultRows = 25;

  /// `display` may be null (tests read the cells); it must outlive the console.
  explicit Console(int rows = kDefaultRows, Display* display = nullptr);

  /// Every cell becomes a space in the current colours; cursor to row 1, column 1.
  void Clear();
  /// Foreground 0-15 only; the background stays. Error 5 outside the range.
  void SetColour(int foreground);
  /// Foreground 0-15, background 0-7. Error 5 outside the ranges.
  void SetColour(int foreground, int background);
  /// Places the cursor; a missing coordinate keeps its value. Error 5 off the screen.
  void Locate(std::optional<int> row, std::optional<int> column);
  /// Prints without ending the line. A text of at most 80 characters that would
  /// pass column 80 starts on the next row; a longer one starts at the cursor.
  void Print(std::string_view text);
  void EndLine();
  void PrintLine(std::string_view text) {
    Print(text);
    EndLine();
  }
  void Beep();
  /// Sends what was drawn so far on to the terminal or the log, as before a
  /// phase that may take long to read its file.
  void Flush();
  /// Hands the final state to the display at the end of the run.
  void Finish();
  /// The display's WriteFailure; empty without a display.
  std::string WriteFailure() const { return display_ ? display_->WriteFailure() : std::string(); }

  const Cell& At(int row, int column) const;
  /// The characters of a row, 80 of them, for tests and transcripts.
  std::string RowText(int row) const { return Characters(row, 1, kColumns); }
  /// The characters of `count` columns of `row` from `column` on.
  std::string Characters(int row, int column, int count) const;
  int rows() const { return rows_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  /// Writes `text` from the cursor on in the current colours, as far as the
  /// row's end at most; the cursor moves past it.
  void WriteWithinRow(std::string_view text);
  /// Cursor to column 1 of the next row, scrolling at the bottom.
  void NextRow();
  void ScrollUp();
  Cell Blank() const;
  Cell& CellAt(int row, int column);

  int rows_;
  Display* display_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
};

/// A label in light cyan, a leader of dots and ": " in magenta, and a value in
/// yellow from column 52, as the settings report and the category count
/// print them; ends the line.
void ShowReportLine(Console& console, std::string_view label, std::string_view value);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_CONSOLE_H_
