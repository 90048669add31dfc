// A sysop's likely mistakes on whole runs in memory: what the run refuses,
// what it says on the error stream, and the dry run that tries a board.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace listgen {
namespace {

using testing::BoardConfiguration;
using testing::CrLfLines;
using testing::MemoryFileSystem;
using testing::TrimmedRow;

/// Keeps the error stream's lines.
class KeptErrors : public ErrorStream {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

/// Files in memory, and what the host's file system says of them at the
/// end of each run, as it warns of names that match without regard to case.
class WarnedFiles : public MemoryFileSystem {
 public:
  std::vector<std::string> TakeWarnings() override { return warnings; }
  std::vector<std::string> warnings;
};

/// A board in memory: BOARD.CFG, CATS.LST, FMS.LST and an old BULLETIN.TXT.
struct TriedBoard {
  explicit TriedBoard(const std::string& config = BoardConfiguration(),
                      const std::string& categories = "1,UTL,Utilities\r\n",
                      const std::string& listing = testing::ListingLines("UTL", 3, 3000)) {
    files.Add("BOARD.CFG", config);
    files.Add("CATS.LST", categories);
    files.Add("FMS.LST", listing);
    files.Add("BULLETIN.TXT", kOldBulletin);
  }

  /// Runs with the command tail `arguments`; the exit status.
  int Run(const std::vector<std::string>& arguments = {"BOARD.CFG"}) {
    std::vector<std::string> command_line{"listgen"};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    errors.lines.clear();
    console = Console();
    return RunListgen(command_line, Platform{console, files, clock, &errors});
  }

  /// Every row of the screen the last run left.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= console.rows(); ++row) rows.push_back(TrimmedRow(console, row));
    return rows;
  }

  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const char* name : {"BOARD.CFG", "CATS.LST", "FMS.LST", "BULLETIN.TXT"}) {
      contents[name] = files.Contents(name).value_or("(none)");
    }
    return contents;
  }

  static constexpr char kOldBulletin[] = "the last good bulletin\r\n";
  WarnedFiles files;
  testing::FixedClock clock;
  Console console;
  KeptErrors errors;
};

TEST(Mistakes, ABulletinThatIsAnInputEndsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* output;
    std::string named;
  };
  const Case cases[] = {
      {"BOARD.CFG", "the configuration file BOARD.CFG"},
      {"CATS.LST", "CATDIR CATS.LST"},
      {"FMS.LST", "FMSDIR FMS.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TriedBoard board(
        CrLfLines({"CATDIR CATS.LST", "FMSDIR FMS.LST", std::string("OUTPUTFILE ") + c.output}));
    const auto before = board.Contents();
    EXPECT_EQ(board.Run(), 55);
    EXPECT_EQ(board.Contents(), before);
    EXPECT_EQ(TrimmedRow(board.console, 1), " ERROR 55, FILE IS OPEN");
    EXPECT_EQ(board.errors.lines,
              std::vector<std::string>{"listgen: OUTPUTFILE " + std::string(c.output) +
                                       ": it is the same file as " + c.named +
                                       ", which the bulletin would replace; name a file of its "
                                       "own: error 55 (FILE IS OPEN)"});
  }
}

TEST(Mistakes, TheDryRunEndsAsTheRunWouldAndChangesNoFile) {
  struct Case {
    const char* what;
    TriedBoard board;
    int status;
  };
  Case cases[] = {
      {"a good board", TriedBoard(), 0},
      {"a missing listing", TriedBoard(BoardConfiguration({"FMSDIR NONE.LST"})), 53},
      {"a record short of fields", TriedBoard(BoardConfiguration(), "1,UTL\r\n"), 62},
      {"a description too long", TriedBoard(BoardConfiguration(), "1,UTL," + std::string(52, 'D')),
       5},
      {"the listing as the bulletin", TriedBoard(BoardConfiguration({"OUTPUTFILE FMS.LST"})), 55},
      {"a warning of the host's file system", TriedBoard(), 0},
  };
  cases[5].board.files.warnings = {"FMSDIR: two names match FMS.LST"};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = c.board.Contents();
    EXPECT_EQ(c.board.Run({"--check", "BOARD.CFG"}), c.status);
    EXPECT_EQ(c.board.Contents(), before);
    const std::vector<std::string> checked_screen = {TrimmedRow(c.board.console, 1),
                                                     TrimmedRow(c.board.console, 11),
                                                     TrimmedRow(c.board.console, 13)};
    const std::vector<std::string> checked_errors = c.board.errors.lines;
    for (const std::string& warning : c.board.files.warnings) {
      EXPECT_NE(
          std::find(checked_errors.begin(), checked_errors.end(), "listgen: warning: " + warning),
          checked_errors.end());
    }
    EXPECT_EQ(c.board.Run({"BOARD.CFG"}), c.status);
    EXPECT_EQ(checked_screen, (std::vector<std::string>{TrimmedRow(c.board.console, 1),
                                                        TrimmedRow(c.board.console, 11),
                                                        TrimmedRow(c.board.console, 13)}));
    EXPECT_EQ(checked_errors, c.board.errors.lines);
  }
}

TEST(Mistakes, OnlyCheckAloneOrWithOneNameIsTheDryRun) {
  TriedBoard board;
  // Any other command tail names the configuration file, as ever.
  for (const char* name : {"LISTGEN.CFG", "BOARD.CFG --check", "--check BOARD.CFG X"}) {
    board.files.Add(name, BoardConfiguration());
  }
  struct Case {
    std::vector<std::string> arguments;
    bool written;
  };
  const Case cases[] = {
      {{"--check"}, false},
      {{"--check", "BOARD.CFG"}, false},
      {{"--check", "A.B"}, false},  // shorter than 5: LISTGEN.CFG, as ever
      {{"BOARD.CFG", "--check"}, true},
      {{"--check", "BOARD.CFG", "X"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    board.files.Add("BULLETIN.TXT", TriedBoard::kOldBulletin);
    board.Run(c.arguments);
    EXPECT_EQ(board.files.Contents("BULLETIN.TXT") != TriedBoard::kOldBulletin, c.written);
  }
}

TEST(Mistakes, AFailureToReadNamesTheLineOrTheRecord) {
  struct Case {
    const char* what;
    TriedBoard board;
    std::string line;
  };
  Case cases[] = {
      {"a record of two fields", TriedBoard(BoardConfiguration(), "1,UTL,U\r\n2,GAM\r\n"),
       "listgen: CATDIR CATS.LST: the file ends inside record 2, which has 2 of its 3 fields; the "
       "records first fall out of step on line 2, which holds only 2 fields of a record's 3: "
       "error 62 (UNEXPECTED END OF FILE)"},
      {"a last line of blanks", TriedBoard(BoardConfiguration(), "1,UTL,U\r\n   "),
       "listgen: CATDIR CATS.LST: the file ends inside record 2, which has 0 of its 3 fields; the "
       "records first fall out of step on line 2, which is blank, and a blank line reads as one "
       "field: error 62 (UNEXPECTED END OF FILE)"},
      {"a field too long",
       TriedBoard(BoardConfiguration(), "1,UTL,U\r\n2,GAM,\"" + std::string(70000, 'x')),
       "listgen: CATDIR CATS.LST: field 3 of record 2 is longer than 65536 characters; the "
       "records first fall out of step on line 2, which opens a quote that is not closed: error "
       "14 (OUT OF VARIABLE SPACE)"},
      {"a configuration line too long",
       TriedBoard(CrLfLines({"CATDIR CATS.LST", "WORKDIR " + std::string(70000, 'x')})),
       "listgen: BOARD.CFG: line 2 is longer than 65536 characters: error 14 (OUT OF VARIABLE "
       "SPACE)"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.board.Run();
    ASSERT_FALSE(c.board.errors.lines.empty());
    EXPECT_EQ(c.board.errors.lines.back(), c.line);
  }
}

TEST(Strict, AWarningKeepsTheOldBulletinByteForByte) {
  const std::string kept =
      "listgen: --strict kept the old bulletin, OUTPUTFILE BULLETIN.TXT, because of the ";
  struct Case {
    const char* what;
    TriedBoard board;
    int status;
    std::string last_line;
  };
  Case cases[] = {
      {"a misspelt key", TriedBoard(BoardConfiguration({"WORK_DIR ."})), 3,
       kept + "warning above about the run's inputs"},
      {"a code in the wrong case", TriedBoard(BoardConfiguration(), "1,utl,Utilities\r\n"), 3,
       kept + "2 warnings above about the run's inputs"},
      {"an empty category list", TriedBoard(BoardConfiguration(), ""), 3,
       kept + "2 warnings above about the run's inputs"},
      {"a warning of the host's file system", TriedBoard(), 3,
       kept + "warning above about the run's inputs"},
      {"no bulletin yet", TriedBoard(BoardConfiguration({"WORK_DIR ."})), 3,
       "listgen: --strict wrote no bulletin, OUTPUTFILE BULLETIN.TXT, because of the warning "
       "above about the run's inputs"},
      // The bulletin's phase runs dry, and fails where the real one would.
      {"a warning, then a row too wide",
       TriedBoard(BoardConfiguration({"WORK_DIR ."}), "1,UTL," + std::string(52, 'D') + "\r\n"), 5,
       "listgen: category 1 (" + std::string(52, 'D') +
           "): description of 52 characters does not fit the bulletin column (at most 51 "
           "characters): error 5 (ILLEGAL FUNCTION CALL)"},
  };
  cases[3].board.files.warnings = {"2 names in /srv match FMS.LST but for case"};
  cases[4].board.files.Remove("BULLETIN.TXT");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = c.board.Contents();
    EXPECT_EQ(c.board.Run({"--strict", "BOARD.CFG"}), c.status);
    EXPECT_EQ(c.board.Contents(), before);
    ASSERT_FALSE(c.board.errors.lines.empty());
    EXPECT_EQ(c.board.errors.lines.back(), c.last_line);
    const std::vector<std::string> strict_errors = c.board.errors.lines;
    const std::vector<std::string> strict_screen = c.board.Screen();
    // Without --strict: the same screen and warnings, and the bulletin written.
    const int status = c.board.Run({"BOARD.CFG"});
    EXPECT_EQ(c.board.Screen(), strict_screen);
    std::vector<std::string> warnings = c.board.errors.lines;
    if (status != 0) warnings.pop_back();  // the failure, which the strict run shows too
    EXPECT_EQ(warnings, std::vector<std::string>(strict_errors.begin(), strict_errors.end() - 1));
    EXPECT_EQ(status == 0, c.status == 3);
  }
}

TEST(Strict, AGoodBoardIsWrittenAsWithoutIt) {
  TriedBoard strict;
  TriedBoard plain;
  EXPECT_EQ(strict.Run({"--strict", "BOARD.CFG"}), 0);
  EXPECT_EQ(plain.Run({"BOARD.CFG"}), 0);
  EXPECT_NE(strict.files.Contents("BULLETIN.TXT"), TriedBoard::kOldBulletin);
  EXPECT_EQ(strict.Contents(), plain.Contents());
  EXPECT_EQ(strict.Screen(), plain.Screen());
  EXPECT_TRUE(strict.errors.lines.empty());
}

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
