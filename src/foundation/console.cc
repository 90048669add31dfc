/*
 * Keeps a text screen as one vector of cells, row after row, together with a cursor and current
 * colours that carry over between calls. Print cuts text into pieces that fit a row,
 * WriteWithinRow stores each piece, and NextRow moves on, scrolling at the bottom. Cells change
 * before the display, if there is one, hears of it, so it can read the new content from the
 * console it is handed.
 */
#include "foundation/console.h"

#include <algorithm>

#include "foundation/failure.h"

namespace listgen {

Console::Console(int rows, Display* display)
    : rows_(rows), display_(display), cells_(static_cast<std::size_t>(rows * kColumns)) {}

Cell Console::Blank() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

Cell& Console::CellAt(int row, int column) {
  return cells_[static_cast<std::size_t>(row - 1) * kColumns +
                static_cast<std::size_t>(column - 1)];
}

const Cell& Console::At(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1) * kColumns +
                static_cast<std::size_t>(column - 1)];
}

// Reads straight through the cells, so a count that passes column 80 runs on into the next row;
// the caller keeps the range on the screen.
std::string Console::Characters(int row, int column, int count) const {
  std::string text(static_cast<std::size_t>(count), ' ');
  const Cell* cells = &At(row, column);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(cells[i].character);
  return text;
}

void Console::Clear() {
  std::fill(cells_.begin(), cells_.end(), Blank());
  row_ = 1;
  column_ = 1;
  if (display_) display_->Cleared(*this);
}

void Console::SetColour(int foreground) { SetColour(foreground, background_); }

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 7) {
    Raise(kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
}

void Console::Locate(std::optional<int> row, std::optional<int> column) {
  int new_row = row.value_or(row_);
  int new_column = column.value_or(column_);
  if (new_row < 1 || new_row > rows_ || new_column < 1 || new_column > kColumns) {
    Raise(kIllegalFunctionCall);
  }
  int from_row = row_;
  int from_column = column_;
  // Stored only after both coordinates passed the check, so a refused call leaves the cursor where
  // it was.
  row_ = new_row;
  column_ = new_column;
  if (display_) display_->Placed(*this, from_row, from_column);
}

void Console::Print(std::string_view text) {
  // Capped at 81, enough to tell a longer text from one that fits a row, and small enough for an
  // int.
  int length = static_cast<int>(std::min<std::size_t>(text.size(), kColumns + 1));
  if (length <= kColumns && column_ + length - 1 > kColumns) NextRow();
  // The display is told of each row's characters at once.
  while (!text.empty()) {
    // At least 1, since the column stays within 1-80 between pieces, so each pass takes some text.
    const int room = kColumns - column_ + 1;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(room));
    WriteWithinRow(text.substr(0, count));
    text.remove_prefix(count);
  }
}

void Console::WriteWithinRow(std::string_view text) {
  const int count = static_cast<int>(text.size());
  for (int i = 0; i < count; ++i) {
    CellAt(row_, column_ + i) =
        Cell{static_cast<unsigned char>(text[static_cast<std::size_t>(i)]),
             static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  }
  // Told before the cursor moves or the screen scrolls, while row_ still names the row written.
  if (display_) display_->Written(*this, row_, column_, count);
  if (column_ + count - 1 == kColumns) {
    NextRow();
  } else {
    column_ += count;
  }
}

void Console::EndLine() {
  if (display_) display_->LineEnded(*this);
  NextRow();
}

void Console::NextRow() {
  column_ = 1;
  if (row_ == rows_) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Console::ScrollUp() {
  // The ranges overlap, which std::move allows because the destination starts before the source.
  std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Blank());
  if (display_) display_->Scrolled(*this);
}

void Console::Beep() {
  if (display_) display_->Beeped();
}

void Console::Flush() {
  if (display_) display_->Flush();
}

void Console::Finish() {
  if (display_) display_->Finished(*this);
}

void ShowReportLine(Console& console, std::string_view label, std::string_view value) {
  // The dots end at column 49, so that every value starts at column 52.
  constexpr std::size_t kDotsEnd = 49;
  console.SetColour(11);
  console.Print(label);
  console.SetColour(5);
  // A label of 6 characters gets 43 dots; one of 49 or more gets none, as the unsigned subtraction
  // would wrap around.
  console.Print(std::string(kDotsEnd > label.size() ? kDotsEnd - label.size() : 0, '.') + ": ");
  console.SetColour(14);
  console.PrintLine(value);
}

}  // namespace listgen
