// The bulletin file byte for byte, on a board in memory; and what a failure
// leaves of it, and how it replaces the old one, on the host's files.
#include <gtest/gtest.h>

#include "board_fixture.h"

namespace listgen {
namespace {

using testing::Board;
using testing::ListingLines;
using testing::MemoryBoard;
using testing::RunResult;

// A 3-byte colour code and 79 characters: 82 bytes, or 84 with the line end.
std::string Frame(const std::string& colour, char left, char right) {
  return colour + left + std::string(77, '\xCD') + right;
}

/// The six header lines for the test date and `total` files.
std::string Header(const std::string& total) {
  // The total is inserted as text, so each further digit makes the header one byte longer: 504
  // bytes for "0", 507 for "1246".
  return Frame("{CD", '\xC9', '\xBB') + "\r\n" +
         "{CA  File List For: {CN   {CEUpdated: 03-15-1995 {CBTotal Files:  " + total + "\r\n" +
         Frame("{CD", '\xC8', '\xBC') + "\r\n" + Frame("{C9", '\xC9', '\xBB') + "\r\n" +
         "{C9\xBA {CADir#                  {CEDescription                         "
         "{CBFiles      {CDBytes {C9 \xBA\r\n" +
         Frame("{C9", '\xCC', '\xB9') + "\r\n";
}

const std::string kFooter = Frame("{C9", '\xC8', '\xBC') + "{RC\r\n";

// UTL has no line in the listing and must get no row, while GAM and BUS keep the order of the
// category list. The header's total is the sum of the two rows, 12 + 1,234 = 1,246. In each row
// the blank, description, dots and file count fill 58 columns, and the dots and byte total after
// them 13: " Games" with 50 dots and "12", then 4 dots and "1,234,567".
TEST(Bulletin, WorkedExampleByteForByte) {
  MemoryBoard board("1,GAM,Games\r\n2,UTL,Utilities\r\n12,BUS,Business and Finance\r\n",
                    ListingLines("GAM", 12, 1234567) + ListingLines("BUS", 1234, 987654321));
  RunResult run = board.Run();
  ASSERT_EQ(run.status, 0);

  // clang-format off
  const std::string expected =
      Header("1246") +
      "{C9\xBA{CA   1{CD){CE Games{C8" + std::string(50, '.') +
      "{CB12{C8....{CD1,234,567{C9 \xBA\r\n" +
      "{C9\xBA{CA  12{CD){CE Business and Finance{C8" + std::string(32, '.') +
      "{CB1,234{C8..{CD987,654,321{C9 \xBA\r\n" + kFooter;
  // clang-format on
  const std::string bulletin = board.Bulletin();
  // 507 bytes of header, two rows of 108 and 87 of footer. Checked apart from the text, so that a
  // wrong length shows at once.
  EXPECT_EQ(bulletin.size(), 810u);
  EXPECT_EQ(bulletin, expected);

  // The screen shows {C8 as plain text, and it takes up columns: 3 for the number, 6 for " Games",
  // 3 for the code, 46 dots, 6 for the count and 13 for the bytes make 77.
  EXPECT_EQ(run.Row(11), "  1 Games{C8" + std::string(46, '.') + "    12    1,234,567");
  EXPECT_EQ(run.Row(12),
            " 12 Business and Finance{C8" + std::string(31, '.') + " 1,234  987,654,321");
  EXPECT_EQ(run.console->RowText(11).find_last_not_of(' '), 76u);  // 77 characters
  // The total comes right below the last category row, so this also shows that UTL took no row on
  // the screen.
  EXPECT_EQ(run.Row(13), " Total Files... 1246");
}

// Two ways to an empty table: no category at all, and categories that none of the listing's codes
// match. The three XYZ lines must not count towards the total either, which stays 0.
TEST(Bulletin, EmptyTableGivesSevenLines) {
  for (const char* categories : {"", "1,UTL,Utilities\r\n2,GAM,Games\r\n"}) {
    MemoryBoard board(categories, ListingLines("XYZ", 3, 300));
    ASSERT_EQ(board.Run().status, 0);
    const std::string bulletin = board.Bulletin();
    // 504 bytes of header and 87 of footer, with nothing between.
    EXPECT_EQ(bulletin.size(), 591u);
    EXPECT_EQ(bulletin, Header("0") + kFooter);
  }
}

// The old file's 5,000 bytes exceed the new 591, so any part of it left behind would show after
// the footer. Empty inputs still end with status 0.
TEST(Bulletin, ReplacesALongerOldFileCompletely) {
  Board board("", "");
  board.WriteBulletin(std::string(5000, 'X'));
  ASSERT_EQ(board.Run().status, 0);
  EXPECT_EQ(board.Bulletin(), Header("0") + kFooter);
}

// Cases at the limits of the row's fields. The description has 51 columns and the file count 6, so
// 51 characters leave no dots of its own and "99,999" fills the count. In the last case the record
// with the quoted comma leaves slot 1 empty, and the row has to come from slot 2.
TEST(Bulletin, RowEdgeCases) {
  struct Case {
    const char* what;
    std::string categories;
    std::string listing;
    std::string row;  // the category row without its line end
  };
  // clang-format off
  const Case cases[] = {
      {"three-character directory number, 99999 files", "100,UTL,Most\r\n",
       ListingLines("UTL", 99999, 999999999),
       "{C9\xBA{CA 100{CD){CE Most{C8" + std::string(47, '.') +
           "{CB99,999{C8..{CD999,999,999{C9 \xBA"},
      {"empty directory number", ",UTL,\r\n", ListingLines("UTL", 1, 7),
       "{C9\xBA{CA    {CD){CE {C8" + std::string(51, '.') + ".....{CB1{C8............{CD7{C9 \xBA"},
      {"description of 51 characters", "1,UTL," + std::string(51, 'd') + "\r\n",
       ListingLines("UTL", 1, 7),
       "{C9\xBA{CA   1{CD){CE " + std::string(51, 'd') + "{C8.....{CB1{C8............{CD7{C9 \xBA"},
      {"quoted code with a comma uses up its slot", "1,\"U,T\",Skipped\r\n2,UTL,Kept\r\n",
       ListingLines("UTL", 2, 20),
       "{C9\xBA{CA   2{CD){CE Kept{C8" + std::string(47, '.') +
           ".....{CB2{C8...........{CD20{C9 \xBA"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBoard board(c.categories, c.listing);
    // A failed ASSERT leaves the whole test, so the cases after it are not run; the trace above
    // tells which one it was.
    ASSERT_EQ(board.Run().status, 0);
    const std::string bulletin = board.Bulletin();
    const std::string header = Header("");
    ASSERT_GT(bulletin.size(), header.size());
    std::size_t row_start = bulletin.find("\r\n{C9\xBA{CA") + 2;
    EXPECT_EQ(bulletin.substr(row_start, bulletin.find("\r\n", row_start) - row_start), c.row);
  }
}

// Each case goes just past what a row or the table can hold, or breaks the list, and must fail
// with its own error number. "100,000" is 7 characters for a count of 6 columns. The totals are
// built from sizes that still fit the listing's 9 columns: 11 lines of 999,999,999 give
// 10,999,999,989, which is 14 characters with its commas. It needs a board on disk, as leftover
// temporary files are looked for in a real directory.
TEST(Bulletin, FailuresKeepTheOldBulletinAndLeaveNoTemporaryFile) {
  struct Case {
    const char* what;
    std::string categories;
    std::string listing;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"list ending with an empty line", "1,UTL,Utilities\r\n\r\n", "", 62},
      {"401 records", [] {
         std::string list;
         for (int i = 1; i <= 401; ++i) list += std::to_string(i % 1000) + ",C,D\r\n";
         return list;
       }(),
       "", 9},
      {"100000 files", "1,UTL,Utilities\r\n", ListingLines("UTL", 100000, 100000), 5},
      {"byte total of 13 characters", "1,UTL,Utilities\r\n", ListingLines("UTL", 2, 1000000000),
       15},
      {"byte total of 14 characters", "1,UTL,Utilities\r\n",
       ListingLines("UTL", 11, 10999999989LL), 5},
      {"description of 52 characters", "1,UTL," + std::string(52, 'd') + "\r\n",
       ListingLines("UTL", 1, 1), 5},
      {"description of 60 characters", "1,UTL," + std::string(60, 'd') + "\r\n",
       ListingLines("UTL", 1, 1), 5},
      {"directory number of 4 characters", "1000,UTL,Utilities\r\n", ListingLines("UTL", 1, 1),
       15},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(c.categories, c.listing);
    // Put there before the run, so that a bulletin touched before the failure would differ from
    // it.
    board.WriteBulletin("the last good bulletin\r\n");
    RunResult run = board.Run();
    EXPECT_EQ(run.status, c.error);
    // rfind with position 0 can only match at the start, so this tests that the screen's first row
    // begins with the error, such as " ERROR 62, ".
    EXPECT_EQ(run.Row(1).rfind(" ERROR " + std::to_string(c.error) + ", ", 0), 0u) << run.Row(1);
    EXPECT_EQ(board.Bulletin(), "the last good bulletin\r\n");
    EXPECT_TRUE(board.LeftoverTemporaries().empty());
  }
}

// The bad name follows the standard OUTPUTFILE line in BOARD.CFG and has to win over it.
// BULLETIN.TXT keeping "old" therefore also shows that the run did not fall back on the first
// name.
TEST(Bulletin, BadOutputFileNamesKeepEverythingAsItWas) {
  struct Case {
    const char* what;
    std::string output_line;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"empty OUTPUTFILE", "OUTPUTFILE", 64},
      {"missing directory", "OUTPUTFILE /nonexistent-listgen-dir/BULLETIN.TXT", 76},
      {"a drive letter", "OUTPUTFILE C:\\RBBS\\BULLETIN.TXT", 68},
      {"a wildcard", "OUTPUTFILE BULL*.TXT", 64},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board("1,UTL,Utilities\r\n", ListingLines("UTL", 1, 1), {c.output_line});
    board.WriteBulletin("old");
    RunResult run = board.Run();
    EXPECT_EQ(run.status, c.error);
    EXPECT_EQ(board.Bulletin(), "old");
    EXPECT_TRUE(board.LeftoverTemporaries().empty());
  }
}

TEST(Bulletin, OutputFileNamingADirectoryIsError75) {
  Board board("", "", {});
  std::filesystem::create_directory(board.dir().path() / "OUT");
  board.dir().Write("BOARD.CFG",
                    board.dir().Read("BOARD.CFG") + "OUTPUTFILE " + board.Path("OUT") + "\r\n");
  EXPECT_EQ(board.Run().status, 75);
  // The failed run must not have removed the directory or put a file in its place.
  EXPECT_TRUE(std::filesystem::is_directory(board.dir().path() / "OUT"));
}

// Mode 0640 is set on the target because a newly created file would commonly get other
// permissions; finding it again shows that the bulletin writer kept it.
TEST(Bulletin, LinkIsReplacedAtItsTargetAndPermissionsStay) {
  Board board("", "");
  board.dir().Write("REAL.TXT", "old");
  std::filesystem::permissions(board.dir().path() / "REAL.TXT",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  // The link's target is relative and is resolved from the directory that holds the link.
  std::filesystem::create_symlink("REAL.TXT", board.dir().path() / "BULLETIN.TXT");
  ASSERT_EQ(board.Run().status, 0);
  // Replacing the link itself would leave an ordinary file here and the old text in REAL.TXT.
  EXPECT_TRUE(std::filesystem::is_symlink(board.dir().path() / "BULLETIN.TXT"));
  EXPECT_EQ(board.dir().Read("REAL.TXT"), Header("0") + kFooter);
  EXPECT_EQ(std::filesystem::status(board.dir().path() / "REAL.TXT").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// The second run starts with a bulletin already in place. Equal bytes show that nothing is
// appended and no count carries over; they also need the fixed test date, as the header prints it.
TEST(Bulletin, RunningTwiceWritesTheSameFile) {
  MemoryBoard board("1,UTL,Utilities\r\n", ListingLines("UTL", 5, 12345));
  ASSERT_EQ(board.Run().status, 0);
  const std::string first = board.Bulletin();
  ASSERT_EQ(board.Run().status, 0);
  EXPECT_EQ(board.Bulletin(), first);
}

}  // namespace
}  // namespace listgen
