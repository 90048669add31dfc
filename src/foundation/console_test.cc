/*
 * Checks the console through its cells, cursor and colours, without a display. Each test builds
 * its own console, so no cursor or colour carries over from one test to the next. The scrolling
 * tests use screens of two or four rows to reach the bottom quickly, and the range tests expect an
 * error number in place of a change.
 */
#include "foundation/console.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;

struct Cursor {
  int row;
  int column;
};

TEST(ConsolePrint, WritesCharactersInCurrentColoursAndMovesTheCursor) {
  Console console;
  console.SetColour(14, 3);
  console.Print("AB");
  EXPECT_EQ(console.At(1, 1), (Cell{'A', 14, 3}));
  EXPECT_EQ(console.At(1, 2), (Cell{'B', 14, 3}));
  // A cell not yet written keeps the colours it was built with; SetColour touches no cells.
  EXPECT_EQ(console.At(1, 3), (Cell{' ', 7, 0}));
  EXPECT_EQ(console.column(), 3);
  EXPECT_EQ(console.row(), 1);
}

TEST(ConsolePrint, WrappingRules) {
  struct Case {
    const char* what;
    int start_column;
    std::size_t length;
    int first_row;  // where the first character lands
    int first_column;
    Cursor after;
  };
  // The cursor column follows from what is left for the last row: 81 characters from column 52 put
  // 29 on row 1 and 52 on row 2, which leaves the cursor at column 53.
  const Case cases[] = {
      {"exactly 80 at column 1 fills the row", 1, 80, 1, 1, {2, 1}},
      {"ending in column 80 moves on at once", 71, 10, 1, 71, {2, 1}},
      {"one too many starts on the next row", 72, 10, 2, 1, {2, 11}},
      {"80 that do not fit start on the next row", 2, 80, 2, 1, {3, 1}},
      {"longer than 80 starts at the cursor", 52, 81, 1, 52, {2, 53}},
      {"empty text changes nothing", 40, 0, 1, 40, {1, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    console.Locate(1, c.start_column);
    // The single F marks where the text begins, so a wrong first row or column shows up.
    std::string text = c.length > 0 ? "F" + std::string(c.length - 1, 'x') : "";
    console.Print(text);
    if (c.length > 0) {
      EXPECT_EQ(console.At(c.first_row, c.first_column).character, 'F');
    }
    EXPECT_EQ(console.row(), c.after.row);
    EXPECT_EQ(console.column(), c.after.column);
  }
}

// The 80th character already moves the cursor to row 2, so the line end moves it on to row 3 and
// row 2 stays blank.
TEST(ConsolePrint, EightyCharactersThenLineEndLeaveAnEmptyRow) {
  Console console;
  console.Print(std::string(80, '#'));
  console.EndLine();
  console.Print("next");
  EXPECT_EQ(console.RowText(2), std::string(80, ' '));
  EXPECT_EQ(console.RowText(3).substr(0, 4), "next");
}

TEST(ConsoleScroll, LineEndOnTheBottomRowScrollsUp) {
  Console console(4);
  for (const char* text : {"one", "two", "three", "four"}) console.PrintLine(text);
  // The fourth line end scrolled once: "one" is gone, the bottom row is blank.
  EXPECT_EQ(console.RowText(1).substr(0, 3), "two");
  EXPECT_EQ(console.RowText(3).substr(0, 4), "four");
  EXPECT_EQ(console.RowText(4), std::string(80, ' '));
  EXPECT_EQ(console.row(), 4);
  EXPECT_EQ(console.column(), 1);
}

TEST(ConsoleScroll, NewBottomRowTakesTheCurrentColours) {
  Console console(2);
  console.SetColour(15, 4);
  console.Locate(2, 1);
  console.EndLine();
  // Column 80 was never printed to, so its colours can come only from the fill after the scroll.
  EXPECT_EQ(console.At(2, 80), (Cell{' ', 15, 4}));
}

TEST(ConsoleScroll, PrintingPastTheBottomRightCornerScrolls) {
  Console console(2);
  // Eight characters from column 75 would end in column 82, so the console moves on first, and on
  // the bottom row that means scrolling.
  console.Locate(2, 75);
  console.Print("abcdefgh");  // does not fit: starts on a new bottom row
  EXPECT_EQ(console.RowText(2).substr(0, 8), "abcdefgh");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 9);
}

TEST(ConsoleClear, FillsWithCurrentColoursAndHomesTheCursor) {
  Console console;
  console.Print("text");
  console.SetColour(7, 4);
  console.Clear();
  EXPECT_EQ(console.At(1, 1), (Cell{' ', 7, 4}));
  EXPECT_EQ(console.At(25, 80), (Cell{' ', 7, 4}));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

TEST(ConsoleColour, ForegroundAloneKeepsTheBackground) {
  Console console;
  console.SetColour(15, 3);
  console.SetColour(11);
  EXPECT_EQ(console.foreground(), 11);
  EXPECT_EQ(console.background(), 3);
}

TEST(ConsoleLocate, MissingCoordinateKeepsItsValue) {
  Console console;
  console.Locate(5, 10);
  console.Locate(std::nullopt, 19);
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.column(), 19);
  console.Locate(2, std::nullopt);
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 19);
}

TEST(ConsoleErrors, OutOfRangeIsIllegalFunctionCall) {
  Console console;
  // Each value lies just outside its range: 16 and 8 for the colours, 26 and 81 for the default
  // screen of 25 rows by 80 columns, and 0 because rows count from 1.
  EXPECT_EQ(ErrorRaisedBy([&] { console.SetColour(16); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([&] { console.SetColour(7, 8); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([&] { console.Locate(26, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([&] { console.Locate(1, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([&] { console.Locate(0, 1); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace listgen
