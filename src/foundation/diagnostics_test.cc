#include "foundation/diagnostics.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

TEST(Printable, ControlBytesEscapedHighBytesAsGlyphsLongTextsCut) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"CATS.LST", "CATS.LST"},
      {"A\tB\r\n", "A\\tB\\r\\n"},
      {std::string("\x1b[2J\x00\x7f", 6), "\\x1B[2J\\x00\\x7F"},
      {"M\x81SICA", "M\xC3\xBCSICA"},  // code page 437 u-umlaut
      {std::string(61, 'x'), std::string(57, 'x') + "..."},
      {std::string(60, 'y'), std::string(60, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

TEST(PrintableHostText, ValidUtf8StaysEverythingElseIsEscaped) {
  EXPECT_EQ(PrintableHostText("/srv/r\xC3\xA4t/\xE2\x82\xAC"), "/srv/r\xC3\xA4t/\xE2\x82\xAC");
  EXPECT_EQ(PrintableHostText("a\xFF" "b\xC3"), "a\\xFFb\\xC3") << "a stray and a cut sequence";
  EXPECT_EQ(PrintableHostText("\xC0\xAF"), "\\xC0\\xAF") << "an overlong form";
  EXPECT_EQ(PrintableHostText("\xED\xA0\x80"), "\\xED\\xA0\\x80") << "a surrogate";
  EXPECT_EQ(PrintableHostText("x\ny"), "x\\ny");
}

TEST(LastResortLine, MeaningAndMessageOfTheTableOrTheNumberAlone) {
  const std::pair<int, const char*> cases[] = {
      {7, "listgen: out of memory: error 7 (OUT OF MEMORY)\n"},
      {57, "listgen: input/output error: error 57 (DEVICE I/O)\n"},
      {51, "listgen: a failure listgen has no number for: error 51\n"},
      {241, "listgen: error 241\n"},
  };
  for (const auto& [number, line] : cases) {
    char room[kLastResortLineRoom];
    EXPECT_EQ(LastResortLine(number, room), line) << number;
  }
}

TEST(Diagnostics, WarningsOnceInTheirOrderThenTheFailure) {
  Diagnostics diagnostics;
  EXPECT_TRUE(diagnostics.Lines().empty()) << "a clean run says nothing";
  diagnostics.Warn("B.CFG line 2: one");
  diagnostics.Fail("CATDIR X: file not found in /srv");
  diagnostics.Warn("B.CFG line 1: two");
  diagnostics.Warn("B.CFG line 2: one");
  const std::vector<std::string> expected = {
      "listgen: warning: B.CFG line 2: one", "listgen: warning: B.CFG line 1: two",
      "listgen: CATDIR X: file not found in /srv"};
  EXPECT_EQ(diagnostics.Lines(), expected);
  EXPECT_EQ(NameOf("CATDIR", ""), "CATDIR is empty");
  EXPECT_EQ(NameOf("", "my board.cfg"), "my board.cfg");
  EXPECT_EQ(NameOf("FMSDIR", "A\tB"), "FMSDIR A\\tB");
}

TEST(NameOf, TheHostPathFollowsWhereTheValueDoesNotSpellIt) {
  struct Case {
    const char* setting;
    const char* value;
    const char* host_path;
    const char* named;
  };
  const Case cases[] = {
      {"OUTPUTFILE", "/DEV/FULL", "/dev/full", "OUTPUTFILE /DEV/FULL (/dev/full)"},
      {"CATDIR", "BOARD\\CATS.LST", "BOARD/CATS.LST", "CATDIR BOARD\\CATS.LST"},
      {"CATDIR", "CATS.LST", "", "CATDIR CATS.LST"},
      {"", "board.cfg", "BOARD.CFG", "board.cfg (BOARD.CFG)"},
      {"FMSDIR", "C:\\FMS.LST", "/srv/dos/fms\x01.lst",
       "FMSDIR C:\\FMS.LST (/srv/dos/fms\\x01.lst)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(c.setting, c.value, c.host_path), c.named);
  }
}

}  // namespace
}  // namespace listgen
