// The runs that "--preview" asks for, in-process on files in memory.

#include "run/preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "bulletin/bulletin_preview.h"
#include "styled_record.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::StyledRecord;

// {C9 sets colour 9 for the text that follows. {CN is no colour code, so it has to appear as plain
// characters and leave colour 9 in force.
constexpr char kOldBulletin[] = "{C9old {CNbulletin\r\n";

/// A record that could not write all it was given, as a full disk would.
class LostRecord : public StyledRecord {
 public:
  // Any text returned here stands for lost output. The rest of the record works as usual, so only
  // the report of the failure differs.
  std::string WriteFailure() const override { return "no space left on device"; }
};

class PreviewTest : public ::testing::Test {
 protected:
  // Sets up the inputs but no BULLETIN.TXT. A test that needs an old bulletin adds it, and the
  // missing bulletin case relies on its absence.
  PreviewTest() {
    files_.Add("CATS.LST", "1,GAM,\"Games\"\r\n2,UTL,\"Utilities\"\r\n");
    files_.Add("FMS.LST", testing::ListingLines("GAM", 3, 3000));
    files_.Add("BOARD.CFG", testing::BoardConfiguration());
  }

  // Puts the program name in front, as a real command line has it, and runs on the fixture's own
  // files and streams. Error lines therefore gather in errors_ over several calls within one test.
  int Preview(const std::vector<std::string>& options, StyledOutput& out) {
    std::vector<std::string> command_line{"listgen"};
    command_line.insert(command_line.end(), options.begin(), options.end());
    return RunPreview(RequestOf(command_line), Platform{console_, files_, clock_, &errors_}, out);
  }

  testing::MemoryFileSystem files_;
  Console console_;
  testing::FixedClock clock_;
  testing::KeptErrorLines errors_;
  StyledRecord record_;
};

TEST_F(PreviewTest, ShowsTheBulletinAsItStands) {
  files_.Add("BULLETIN.TXT", kOldBulletin);
  EXPECT_EQ(Preview({"--preview", "BOARD.CFG"}, record_), 0);
  // The unknown {CN is marked off in square brackets, and the text on both sides of it carries
  // colour 9.
  EXPECT_EQ(record_.shown, "<9:old >[9:{CN]<9:bulletin>\n$");
  EXPECT_EQ(errors_.lines, std::vector<std::string>());
}

TEST_F(PreviewTest, AMissingFileIsNamedOnTheErrorStreamWithItsStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* error_line;
  };
  const Case cases[] = {
      {"no bulletin",
       {"--preview", "BOARD.CFG"},
       "listgen: OUTPUTFILE BULLETIN.TXT: file not found: error 53 (FILE NOT ACCESSABLE)"},
      {"no configuration file",
       {"--preview", "NOSUCH.CFG"},
       "listgen: NOSUCH.CFG: file not found: error 53 (FILE NOT ACCESSABLE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is shared by both rows, so the first row's error line would otherwise still be
    // there for the second.
    errors_.lines.clear();
    StyledRecord record;
    EXPECT_EQ(Preview(c.options, record), 53);
    EXPECT_EQ(record.shown, "");
    EXPECT_EQ(errors_.lines, std::vector<std::string>{c.error_line});
  }
}

TEST_F(PreviewTest, WithCheckShowsWhatTheRunWouldWriteAndWritesNothing) {
  files_.Add("BULLETIN.TXT", kOldBulletin);
  EXPECT_EQ(Preview({"--check", "--preview", "BOARD.CFG"}, record_), 0);
  EXPECT_EQ(files_.Contents("BULLETIN.TXT"), kOldBulletin);
  // The run's own bulletin, shown as ShowBulletin shows it.
  testing::MemoryFileSystem written;
  // Only the inputs are copied, into a second file system, so the real run that gives the expected
  // text cannot touch the files under test.
  written.Add("CATS.LST", *files_.Contents("CATS.LST"));
  written.Add("FMS.LST", *files_.Contents("FMS.LST"));
  written.Add("BOARD.CFG", *files_.Contents("BOARD.CFG"));
  // Stops here on failure, since the bulletin read below might not exist.
  ASSERT_EQ(testing::RunListgenInProcess({"BOARD.CFG"}, written).status, 0);
  StyledRecord expected;
  ShowBulletin(*written.Contents("BULLETIN.TXT"), expected);
  EXPECT_EQ(record_.shown, expected.shown);
  // Literal pieces guard against two previews that agree but are both empty or wrong. The three
  // GAM files and their 3,000 bytes must show up.
  EXPECT_NE(record_.shown.find("<A:   1><D:)><E: Games><8:..."), std::string::npos)
      << record_.shown;
  EXPECT_NE(record_.shown.find("<B:3><8:........><D:3,000>"), std::string::npos) << record_.shown;
}

TEST_F(PreviewTest, WithCheckAFailedRunShowsNothing) {
  // Replaces the good list with a description of 52 characters, which makes the run fail with
  // error 5.
  files_.Add("CATS.LST", "1,GAM,\"" + std::string(52, 'x') + "\"\r\n");
  EXPECT_EQ(Preview({"--check", "--preview", "BOARD.CFG"}, record_), kIllegalFunctionCall);
  EXPECT_EQ(record_.shown, "");
  // Must hold before errors_.lines[0] is read below.
  ASSERT_EQ(errors_.lines.size(), 1u);
  EXPECT_NE(errors_.lines[0].find("error 5 (ILLEGAL FUNCTION CALL)"), std::string::npos);
}

TEST_F(PreviewTest, WarnsWhenThePreviewCouldNotAllBeWritten) {
  files_.Add("BULLETIN.TXT", kOldBulletin);
  LostRecord lost;
  // Lost output costs only a warning, and the status stays 0.
  EXPECT_EQ(Preview({"--preview", "BOARD.CFG"}, lost), 0);
  EXPECT_EQ(errors_.lines, std::vector<std::string>{
                               "listgen: warning: standard output: the preview could not all be "
                               "written (no space left on device)"});
}

// kAlways and kNever are each tried against the output that would suggest the opposite. Only kAuto
// follows the second argument.
TEST(PreviewInColour, FollowsTheChoiceAndOtherwiseTheOutput) {
  EXPECT_TRUE(PreviewInColour(ColourChoice::kAlways, false));
  EXPECT_FALSE(PreviewInColour(ColourChoice::kNever, true));
  EXPECT_TRUE(PreviewInColour(ColourChoice::kAuto, true));
  EXPECT_FALSE(PreviewInColour(ColourChoice::kAuto, false));
}

}  // namespace
}  // namespace listgen
