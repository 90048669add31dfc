// Whole runs in-process: a test console, a fixed date, real files.
#include <gtest/gtest.h>

#include "board_fixture.h"

namespace listgen {
namespace {

using testing::Board;
using testing::CrLfLines;
using testing::RunResult;

// One record of three fields: a number, the code that listing lines are matched by, and the
// description shown in the report.
const std::string kOneCategory = "1,UTL,Utilities\r\n";

/// Colours of the cells from `first` to `last` of a row, all equal to `cell`'s.
void ExpectColours(const RunResult& run, int row, int first, int last, int foreground,
                   int background) {
  // Both ends are included and columns count from 1. The row and column go into the message
  // because a failure inside the loop would not tell which cell differs.
  for (int column = first; column <= last; ++column) {
    const Cell& cell = run.console->At(row, column);
    EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
    EXPECT_EQ(cell.background, background) << "row " << row << " column " << column;
  }
}

TEST(Run, GoodBoardShowsTitleReportCountRowsAndClosingLines) {
  Board board(kOneCategory, testing::ListingLines("UTL", 3, 3000));
  RunResult run = board.Run();
  ASSERT_EQ(run.status, 0);

  // Title box: rows 1-3, 78 columns of bright white on cyan, 79-80 untouched.
  EXPECT_EQ(run.Row(1), "\xC9" + std::string(75, '\xCD') + "\xBB");
  EXPECT_EQ(run.Row(2).substr(0, 38), " LISTGEN v2.0 *RBBS-PC Bulletin Maker*");
  EXPECT_EQ(run.Row(3), "\xC8" + std::string(75, '\xCD') + "\xBC");
  // The box's top and bottom are 1 + 75 + 1 = 77 characters. Column 78 is painted as well, but it
  // is a space, which Row trims from the text.
  for (int row = 1; row <= 3; ++row) {
    ExpectColours(run, row, 1, 78, 15, 3);
    ExpectColours(run, row, 79, 80, 7, 0);
  }

  // Settings report: label 11, leader 5, value 14 from column 52.
  EXPECT_EQ(run.Row(4), "Configuration file used .........................: BOARD.CFG");
  EXPECT_EQ(run.Row(5), "Dir of Categories ...............................: CATS.LST");
  EXPECT_EQ(run.Row(6), "Name of FMS File ................................: FMS.LST");
  EXPECT_EQ(run.Row(7), "File List will be output to......................: BULLETIN.TXT");
  for (int row = 4; row <= 7; ++row) {
    // The last column in the label's colour, counting the blank after it: "Dir of Categories" has
    // 17 characters, so 18. Row 7 has no blank before its dots and ends at 27.
    int label_end = row == 4 ? 24 : row == 5 ? 18 : row == 6 ? 17 : 27;
    ExpectColours(run, row, 1, label_end, 11, 0);
    ExpectColours(run, row, label_end + 1, 51, 5, 0);
    // Seven columns are what the shortest value, FMS.LST, fills; of the longer ones only the first
    // seven cells are checked.
    ExpectColours(run, row, 52, 58, 14, 0);
  }

  EXPECT_EQ(run.Row(8), "Number of Categories to process .................: 1");
  ExpectColours(run, 8, 52, 52, 14, 0);
  EXPECT_EQ(run.Row(9), "   Compiling list, Categories without files will be skipped...");
  ExpectColours(run, 9, 1, 62, 13, 0);
  EXPECT_EQ(run.Row(10), "");
  // The parts add up to the 77 columns checked below: 4 for the number, 9 for the description, 3
  // for the mark after it, 42 dots, 6 for the file count, a space and 12 for the size.
  EXPECT_EQ(run.Row(11),
            "  1 Utilities{C8" + std::string(42, '.') + "     3" + " " + "       3,000");
  ExpectColours(run, 11, 1, 77, 15, 0);
  EXPECT_EQ(run.Row(12), " Total Files... 3");
  ExpectColours(run, 12, 1, 17, 15, 0);
  EXPECT_EQ(run.Row(13), "Bye...");
  ExpectColours(run, 13, 1, 6, 7, 0);
  EXPECT_EQ(run.console->row(), 14);
  EXPECT_TRUE(board.HasBulletin());
}

TEST(Run, NoFilesCountedClosesWithZero) {
  Board board("", "");
  RunResult run = board.Run();
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.Row(8), "Number of Categories to process .................: 0");
  // With no category line the closing lines stand one row higher than on a board with one
  // category: row 11 here, row 12 there.
  EXPECT_EQ(run.Row(11), " Total Files... 0");
  EXPECT_EQ(run.Row(12), "Bye...");
}

TEST(Run, MissingConfigurationIsReportedAsError53) {
  testing::TempDir empty;
  testing::ScopedWorkingDirectory here(empty.path());
  // There are no options: "/HELP" is a file name like any other.
  for (const char* name : {"NOSUCH.CFG", "/HELP"}) {
    SCOPED_TRACE(name);
    RunResult run = testing::RunListgenInProcess({name});
    EXPECT_EQ(run.status, 53);
    // The untrimmed text is needed because Row would drop the two blanks at the end. The first, in
    // column 31, still has the error's colours, and the second is back to 7 on 0.
    EXPECT_EQ(run.console->RowText(1).substr(0, 32), " ERROR 53, FILE NOT ACCESSABLE  ");
    ExpectColours(run, 1, 1, 31, 15, 4);
    ExpectColours(run, 1, 32, 80, 7, 0);
    EXPECT_EQ(run.Row(2), std::string(18, ' ') + " Please double check your settings and rerun...");
    ExpectColours(run, 2, 1, 80, 7, 0);
    EXPECT_EQ(run.console->row(), 3);
    EXPECT_EQ(run.console->column(), 1);
  }
}

TEST(Run, WithoutArgumentReadsListgenCfgInTheWorkingDirectory) {
  Board board(kOneCategory, "");
  board.dir().Write("LISTGEN.CFG", board.dir().Read("BOARD.CFG"));
  // Declared after the board, so it is destroyed first and the old working directory is back
  // before the board goes.
  testing::ScopedWorkingDirectory here(board.dir().path());
  for (auto arguments : {std::vector<std::string>{}, std::vector<std::string>{"A.CF"}}) {
    RunResult run = testing::RunListgenInProcess(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.Row(4), "Configuration file used .........................: LISTGEN.CFG");
  }
}

TEST(Run, MissingInputStopsAtTheEntryCheckAndLeavesTheBulletin) {
  struct Case {
    const char* what;
    const char* missing;
    const char* progress;
  };
  // The dots tell how far the check came: one when the category list is missing, two when the list
  // is there and the listing is not.
  const Case cases[] = {
      {"category list", "CATS.LST", " Checking for valid Entries."},
      {"file listing", "FMS.LST", " Checking for valid Entries.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(kOneCategory, "");
    board.WriteBulletin("old bulletin");
    std::filesystem::remove(board.dir().path() / c.missing);
    RunResult run = board.Run();
    EXPECT_EQ(run.status, 53);
    EXPECT_EQ(run.Row(1), std::string(c.progress) + " No " + c.missing + " Found!");
    EXPECT_EQ(board.Bulletin(), "old bulletin");
  }
}

TEST(Run, SettingsReportWrapsValuesThatDoNotFit) {
  struct Case {
    std::size_t length;  // of the category list value
    int value_row;       // where it starts
    int value_column;
    int next_report_row;  // where "Name of FMS File" lands
  };
  // From column 52 a row has 80 - 51 = 29 columns left. A value of 81 puts 29 characters in row 5
  // and 52 in row 6, so the next label is in row 7; one of 80 fills row 6, leaves row 7 empty and
  // puts the label in row 8.
  const Case cases[] = {
      {28, 5, 52, 6},  // fits
      {29, 5, 52, 7},  // ends in column 80: an empty row follows
      {30, 6, 1, 7},   // does not fit: starts on the next row
      {80, 6, 1, 8},   // a whole row: ends in column 80, then the line end
      {81, 5, 52, 7},  // longer than a row: runs on from column 52
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Board board(kOneCategory, "");
    // A value of the wanted length that still names the category list.
    std::string value = "." + std::string(c.length - 9, '/') + "CATS.LST";
    // The value is 1 + (length - 9) + 8 characters, so a length of 28 takes 19 slashes. Repeated
    // slashes count as one in a POSIX path.
    board.dir().Write("BOARD.CFG",
                      CrLfLines({"CATDIR " + value, "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"}));
    RunResult run = board.Run();
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.console->At(c.value_row, c.value_column).character, '.');
    EXPECT_EQ(run.Row(c.next_report_row).substr(0, 16), "Name of FMS File");
  }
}

TEST(Run, LongOutputScrollsTheTitleOutOfSight) {
  std::string categories, listing;
  for (int i = 1; i <= 30; ++i) {
    // Adding 10 keeps the number at two digits, so the codes run from C11 to C40 and each has
    // three characters.
    std::string code = "C" + std::to_string(10 + i);
    categories += std::to_string(i) + "," + code + ",Category " + std::to_string(i) + "\r\n";
    listing += testing::ListingLine("A.ZIP", 10, code) + "\r\n";
  }
  Board board(categories, listing);
  RunResult run = board.Run();
  ASSERT_EQ(run.status, 0);
  // Ten rows come before the 30 categories, then the total and "Bye..." in what would be row 42.
  // The cursor would be in row 43, so 18 rows scroll off and "Bye..." ends in row 24.
  EXPECT_EQ(run.Row(25), "");
  EXPECT_EQ(run.Row(24), "Bye...");
  EXPECT_EQ(run.Row(23), " Total Files... 30");
  EXPECT_EQ(run.console->row(), 25);
  // Background 3 belongs to the title box, which starts in column 1, so one cell a row is enough
  // to show it has gone.
  for (int row = 1; row <= 25; ++row) EXPECT_NE(run.console->At(row, 1).background, 3);
}

}  // namespace
}  // namespace listgen
