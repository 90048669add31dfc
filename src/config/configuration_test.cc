/*
 * Pins how a run gets its settings: which file name the command line yields, what one line does to
 * the settings, and how a whole file is cut into lines. The name and line tests call their
 * functions directly. The whole-file tests go through ReadConfigurationText, which builds a new
 * in-memory run for each text, so no case sees the settings of another.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "test_support.h"

namespace listgen {
namespace {

// The arguments are joined by a space and leading spaces are dropped; what is left needs at least
// five characters to count as a name. "A.CF" has four and falls back to LISTGEN.CFG, "B.CFG" has
// five and is taken. "   ab" is five characters long but only two after its spaces, so it falls
// back too. Trailing spaces and a leading tab stay.
TEST(ConfigFileName, CommandTailRule) {
  struct Case {
    std::vector<std::string> arguments;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {{"listgen"}, "LISTGEN.CFG"},
      {{"listgen", "A.CF"}, "LISTGEN.CFG"},
      {{"listgen", "B.CFG"}, "B.CFG"},
      {{"listgen", "/HELP"}, "/HELP"},
      {{"listgen", "board.cfg"}, "board.cfg"},
      {{"listgen", "  spaced.cfg  "}, "spaced.cfg  "},
      {{"listgen", "\tTAB.C"}, "\tTAB.C"},
      {{"listgen", "my", "board.cfg"}, "my board.cfg"},
      {{"listgen", "   ab"}, "LISTGEN.CFG"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(SettleConfigFileName(CommandTail(c.arguments)), c.name);
  }
}

// A key matches as a bare prefix at the start of the line, with no separator needed, so "CATDIRS"
// sets CATDIR to "S". Values are put in upper case, beyond ASCII too (0x84 becomes 0x8E), and lose
// outer spaces but not tabs. WORKDIR also drops one trailing backslash, and just one: two leave
// one behind.
TEST(ConfigurationLine, KeysValuesAndWhatIsIgnored) {
  struct Case {
    const char* line;
    Settings expected;
  };
  // clang-format off
  const Case cases[] = {
      {"catdir c:\\rbbs\\cats.lst", {.CATDIR = "C:\\RBBS\\CATS.LST"}},
      {"CATDIR  C:\\RBBS\\CATS.LST   ", {.CATDIR = "C:\\RBBS\\CATS.LST"}},
      {"CATDIR=C:\\RBBS\\CATS.LST", {.CATDIR = "=C:\\RBBS\\CATS.LST"}},
      {"CATDIR\tX", {.CATDIR = "\tX"}},
      {"CATDIRS", {.CATDIR = "S"}},
      {"FmsDir fms.lst ; note", {.FMSDIR = "FMS.LST ; NOTE"}},
      {"OUTPUTFILE bulletin.txt", {.OUTPUTFILE = "BULLETIN.TXT"}},
      {"WORKDIR C:\\RBBS\\", {.WORKDIR = "C:\\RBBS"}},
      {"WORKDIR C:\\", {.WORKDIR = "C:"}},
      {"WORKDIR C:\\RBBS\\\\", {.WORKDIR = "C:\\RBBS\\"}},
      {"CATDIR x\x84y", {.CATDIR = "X\x8EY"}},
      {" CATDIR X", {}},
      {"\tCATDIR X", {}},
      {"*CATDIR X", {}},
      {";CATDIR X", {}},
      {"CATDI", {}},
      {"SOMETHING ELSE", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // New settings for each line, so a value set by an earlier case cannot pass for one set by
    // this line.
    Settings settings;
    ApplyConfigurationLine(c.line, settings);
    // All four settings are compared, so a line that sets the wrong key fails as well as one that
    // sets nothing.
    EXPECT_EQ(settings.CATDIR, c.expected.CATDIR) << c.line;
    EXPECT_EQ(settings.FMSDIR, c.expected.FMSDIR) << c.line;
    EXPECT_EQ(settings.OUTPUTFILE, c.expected.OUTPUTFILE) << c.line;
    EXPECT_EQ(settings.WORKDIR, c.expected.WORKDIR) << c.line;
  }
}

/// Reads `text` as a configuration file and returns the settings it gives.
Settings ReadConfigurationText(const std::string& text) {
  testing::MemoryRun run;
  run.files.Add("BOARD.CFG", text);
  run.state.settings.ConfigFileName = "BOARD.CFG";
  ReadConfiguration(run.state);
  EXPECT_NE(run.state.input, nullptr) << "the configuration file stays open";
  // Returned as a copy, because `run` and the state inside it end with this function.
  return run.state.settings;
}

TEST(ReadConfiguration, LineEndsEndMarkAndLastSettingWins) {
  struct Case {
    const char* what;
    // The end-mark case splits its literal after \x1A: a hex escape takes in as many hex digits as
    // follow, and the F of FMSDIR is one.
    std::string text;
    std::string catdir;
    std::string fmsdir;
  };
  // clang-format off
  const Case cases[] = {
      {"CR LF lines", "CATDIR a\r\nFMSDIR b\r\n", "A", "B"},
      {"CR lines", "CATDIR a\rFMSDIR b\r", "A", "B"},
      {"last line without end", "CATDIR a\r\nFMSDIR b", "A", "B"},
      {"LF alone is part of the line", "CATDIR a\nFMSDIR b\n", "A\nFMSDIR B\n", ""},
      {"end mark ends the data", "CATDIR a\r\n\x1A" "FMSDIR b\r\n", "A", ""},
      {"second setting wins", "FMSDIR one\r\nFMSDIR two\r\n", "", "TWO"},
      {"an empty setting wins too", "CATDIR x\r\nCATDIR\r\n", "", ""},
      {"empty file", "", "", ""},
      {"comments only", "* one\r\n; two\r\n\r\n", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings = ReadConfigurationText(c.text);
    EXPECT_EQ(settings.CATDIR, c.catdir);
    EXPECT_EQ(settings.FMSDIR, c.fmsdir);
  }
}

TEST(ReadConfiguration, ALineBeyondTheTextLimitIsError14) {
  std::string huge = "CATDIR " + std::string(kMaxTextLength, 'x') + "\r\n";
  EXPECT_EQ(testing::ErrorRaisedBy([&] { ReadConfigurationText(huge); }), kOutOfStringSpace);
  // "CATDIR " takes 7 characters, so this line is exactly kMaxTextLength long, the longest that
  // passes. The CR LF does not count towards the limit.
  std::string fits = "CATDIR " + std::string(kMaxTextLength - 7, 'x') + "\r\n";
  EXPECT_EQ(ReadConfigurationText(fits).CATDIR.size(), kMaxTextLength - 7);
}

}  // namespace
}  // namespace listgen
