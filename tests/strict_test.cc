// --strict, for the nightly job: a run that warns about its inputs keeps
// the old bulletin and exits 3; any other run ends as it does without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tried_board.h"

namespace listgen {
namespace {

using testing::BoardConfiguration;
using testing::TriedBoard;

// Each case runs its board twice, first with --strict and then without. The strict run must come
// first, because it has to leave the files alone, while the plain run may replace the bulletin
// that the comparison needs.
TEST(Strict, AWarningKeepsTheOldBulletinByteForByte) {
  // The start of the last error line where an old bulletin was kept; each case adds the rest,
  // "warning" for one and "2 warnings" for two.
  const std::string kept =
      "listgen: --strict kept the old bulletin, OUTPUTFILE BULLETIN.TXT, because of the ";
  struct Case {
    const char* what;
    TriedBoard board;
    int status;
    std::string last_line;
  };
  // Not const, because running a board changes it. The statements after the array reach entries 3,
  // 4 and 5 by index, so a case inserted above them shifts those numbers.
  Case cases[] = {
      {"a misspelt key", TriedBoard(BoardConfiguration({"WORK_DIR ."})), 3,
       kept + "warning above about the run's inputs"},
      {"a code in the wrong case", TriedBoard(BoardConfiguration(), "1,utl,Utilities\r\n"), 3,
       kept + "2 warnings above about the run's inputs"},
      {"an empty category list", TriedBoard(BoardConfiguration(), ""), 3,
       kept + "2 warnings above about the run's inputs"},
      {"a warning of the host's file system", TriedBoard(), 3,
       kept + "warning above about the run's inputs"},
      {"a warning, then one of the walk to the bulletin",
       TriedBoard(BoardConfiguration({"WORK_DIR ."})), 3,
       kept + "2 warnings above about the run's inputs"},
      {"no bulletin yet", TriedBoard(BoardConfiguration({"WORK_DIR ."})), 3,
       "listgen: --strict wrote no bulletin, OUTPUTFILE BULLETIN.TXT, because of the warning "
       "above about the run's inputs"},
      {"a size written with thousands commas",
       TriedBoard(BoardConfiguration(), "1,UTL,Utilities\r\n",
                  testing::ListingLines("UTL", 3, 3000) + "PKZ204.EXE  1,234,567 Zip it UTL\r\n"),
       3, kept + "warning above about the run's inputs"},
      // The bulletin's phase runs dry, and fails where the real one would.
      {"a warning, then a row too wide",
       TriedBoard(BoardConfiguration({"WORK_DIR ."}), "1,UTL," + std::string(52, 'D') + "\r\n"), 5,
       "listgen: category 1 (" + std::string(52, 'D') +
           "): description of 52 characters does not fit the bulletin column (at most 51 "
           "characters): error 5 (ILLEGAL FUNCTION CALL)"},
  };
  // TakeWarnings returns this list without emptying it, so the plain run gets the same warning as
  // the strict one.
  cases[3].board.files.warnings = {"2 names in /srv match FMS.LST but for case"};
  // Joins the list only when CheckReplacing is called; with the WORK_DIR warning it makes the 2 in
  // the expected line.
  cases[4].board.files.warnings_on_replacing = {"2 names in /srv match BULLETIN.TXT but for case"};
  cases[5].board.files.Remove("BULLETIN.TXT");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Contents records a missing file as "(none)", so a bulletin created by the strict run would
    // show up too.
    const auto before = c.board.Contents();
    EXPECT_EQ(c.board.Run({"--strict", "BOARD.CFG"}), c.status);
    EXPECT_EQ(c.board.Contents(), before);
    ASSERT_FALSE(c.board.errors.lines.empty());
    EXPECT_EQ(c.board.errors.lines.back(), c.last_line);
    // Copied, because the next Run clears the error lines and replaces the console.
    const std::vector<std::string> strict_errors = c.board.errors.lines;
    const std::vector<std::string> strict_screen = c.board.Screen();
    // Without --strict: the same screen and warnings, and the bulletin written.
    const int status = c.board.Run({"BOARD.CFG"});
    EXPECT_EQ(c.board.Screen(), strict_screen);
    std::vector<std::string> warnings = c.board.errors.lines;
    if (status != 0) warnings.pop_back();  // the failure, which the strict run shows too
    // The last strict line is the --strict notice or the failure, never an input warning, so it is
    // left out: a warning and a notice compare as one line.
    EXPECT_EQ(warnings, std::vector<std::string>(strict_errors.begin(), strict_errors.end() - 1));
    // The plain run must succeed exactly where the strict one ended with 3; the row too wide ends
    // with 5, so there the plain run must fail as well.
    EXPECT_EQ(status == 0, c.status == 3);
  }
}

// Two boards, so that both runs start from the old bulletin.
TEST(Strict, AGoodBoardIsWrittenAsWithoutIt) {
  TriedBoard strict;
  TriedBoard plain;
  EXPECT_EQ(strict.Run({"--strict", "BOARD.CFG"}), 0);
  EXPECT_EQ(plain.Run({"BOARD.CFG"}), 0);
  // Without this, two runs that both left the old bulletin in place would still compare equal
  // below.
  EXPECT_NE(strict.files.Contents("BULLETIN.TXT"), TriedBoard::kOldBulletin);
  EXPECT_EQ(strict.Contents(), plain.Contents());
  EXPECT_EQ(strict.Screen(), plain.Screen());
  EXPECT_TRUE(strict.errors.lines.empty());
}

// The check goes first and must change no file, so the strict run after it starts from the same
// board. Its status is compared with that run's, not with a fixed number.
TEST(Strict, CheckWithStrictEndsAsTheStrictRunWould) {
  struct Case {
    const char* what;
    TriedBoard board;
  };
  Case cases[] = {
      {"a good board", TriedBoard()},
      {"a warning", TriedBoard(BoardConfiguration({"WORK_DIR ."}))},
      {"a failure", TriedBoard(BoardConfiguration(), "1,UTL\r\n")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = c.board.Contents();
    const int status = c.board.Run({"--check", "--strict", "BOARD.CFG"});
    EXPECT_EQ(c.board.Contents(), before);
    const std::vector<std::string> screen = c.board.Screen();
    const std::vector<std::string> errors = c.board.errors.lines;
    EXPECT_EQ(c.board.Run({"--strict", "BOARD.CFG"}), status);
    EXPECT_EQ(c.board.Screen(), screen);
    EXPECT_EQ(c.board.errors.lines, errors);
  }
}

}  // namespace
}  // namespace listgen
