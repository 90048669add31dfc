/*
 * Checks the text helpers with tables of inputs and expected results. The rows concentrate on the
 * edges: empty text, absent patterns, overlapping matches, and paths that lack a directory, name
 * or extension. Expected positions count from 1, with 0 for not found.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

TEST(UpperCase, FoldsAsciiAndTheSevenCodePageLetters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Bytes above 0x7F are code page 437 letters. Only the seven pairs in the second row fold; other
  // accented letters must come back unchanged.
  const Case cases[] = {
      {"catdir c:\\rbbs", "CATDIR C:\\RBBS"},
      {"\x87\x81\x82\x84\x86\x94\xA4", "\x80\x9A\x90\x8E\x8F\x99\xA5"},
      {"\x84\x83", "\x8E\x83"},          // a umlaut folds, a circumflex stays
      {"\x85\x91\xE1", "\x85\x91\xE1"},  // other accented letters stay
      {"Az09{}", "AZ09{}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCase(c.in), c.out) << c.in;
}

TEST(TrimSpaces, RemovesOnlySpacesAtTheEnds) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A tab is not a space, so it stays and also shields what lies behind it: " a\t " loses its
  // outer spaces and keeps the tab.
  const Case cases[] = {
      {"   ", ""}, {"\tword", "\tword"}, {"  one two  ", "one two"}, {"x", "x"},
      {"", ""},    {" a\t ", "a\t"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    TrimSpaces(text);
    EXPECT_EQ(text, c.out) << "[" << c.in << "]";
  }
}

TEST(FindLast, PositionAndCountOfEveryRow) {
  struct Case {
    const char* text;
    const char* pattern;
    int position;
    int count;
  };
  // An empty pattern matches at each character, so "ABC" gives last position 3 and count 3, while
  // empty text gives 0 and 0.
  const Case cases[] = {
      {"C:\\RBBS\\CATS.LST", "\\", 8, 2},
      {"CATS.LST", "\\", 0, 0},
      {"\\", "\\", 1, 1},
      {"", "\\", 0, 0},
      {"AAAA", "AA", 3, 3},
      {"ABC", "", 3, 3},
      {"", "", 0, 0},
      {"C:\\RBBS\\", "\\", 8, 2},
  };
  for (const Case& c : cases) {
    // Starting from -1, a value no row expects, reveals an output that FindLast leaves unset.
    int position = -1, count = -1;
    FindLast(c.text, c.pattern, position, count);
    EXPECT_EQ(position, c.position) << c.text << " / " << c.pattern;
    EXPECT_EQ(count, c.count) << c.text << " / " << c.pattern;
  }
}

TEST(SplitPath, EveryRowOfThePathTable) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The number of separators decides the directory's ending: "C:\CATS.LST" has one and keeps it,
  // "C:\RBBS\CATS.LST" has two and loses the last. A colon marks a drive only as the second
  // character, so "AB:C.D" has no directory and the name AB:C.
  const Case cases[] = {
      {"C:\\RBBS\\CATS.LST", "C:\\RBBS", "CATS", "LST"},
      {"CATS.LST", "", "CATS", "LST"},
      {"cats.lst", "", "CATS", "LST"},
      {"C:CATS.LST", "C:", "CATS", "LST"},
      {"C:\\CATS.LST", "C:\\", "CATS", "LST"},
      {"\\CATS.LST", "\\", "CATS", "LST"},
      {"..\\CATS.LST", "..\\", "CATS", "LST"},
      {"C:\\RBBS\\CATLIST", "C:\\RBBS", "CATLIST", ""},
      {"C:\\RBBS\\CATS.", "C:\\RBBS", "CATS", ""},
      {"C:\\RBBS\\A.B.C", "C:\\RBBS", "A", "B.C"},
      {"C:\\RBBS\\.LST", "C:\\RBBS", "", "LST"},
      {"C:\\R.X\\CATS", "C:\\R.X", "CATS", ""},
      {"C:\\RBBS\\", "C:\\RBBS", "", ""},
      {"C:\\", "C:\\", "", ""},
      {"C:", "C:", "", ""},
      {"C:.LST", "C:", "", "LST"},
      {"AB:C.D", "", "AB:C", "D"},
      {"C:\\RBBS\\*.LST", "C:\\RBBS", "*", "LST"},
      {".", "", "", ""},
      {"", "", "", ""},
      // Further cases: doubled and trailing separators, a trailing space, "/".
      {"C:\\RBBS\\\\", "C:\\RBBS\\", "", ""},
      {"C:\\RBBS\\CATS.LST ", "C:\\RBBS", "CATS", "LST "},
      {"/srv/bbs/cats.lst", "/SRV/BBS", "CATS", "LST"},
      {"/cats.lst", "/", "CATS", "LST"},
      {"bbs/r.x\\cats", "BBS/R.X", "CATS", ""},
  };
  for (const Case& c : cases) {
    // Old contents must vanish even where a part is empty, and for the empty path, which returns
    // early.
    std::string directory = "old", name = "old", extension = "old";
    SplitPath(c.path, directory, name, extension);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
  }
}

TEST(SplitPath, LeavesTheCallersPathAsItWas) {
  const std::string path = "c:\\rbbs\\cats.lst";
  std::string copy = path;  // NOLINT(performance-unnecessary-copy-initialization): compared after
  std::string directory, name, extension;
  SplitPath(copy, directory, name, extension);
  EXPECT_EQ(copy, path);
  EXPECT_EQ(name, "CATS");
}

}  // namespace
}  // namespace listgen
