/*
 * Tests the string side of board paths: splitting one into drive, directories and last component,
 * checking component lengths, looking up a drive's host directory and trimming a trailing dot. The
 * tests create no files, so the directories they name need not exist. The one outside input is the
 * environment, which scoped variables set for the length of a single test.
 */
#include "platform/board_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/failure.h"
#include "scoped_environment.h"

namespace listgen {
namespace {

using testing::ScopedVariable;

TEST(SplitBoardPath, DriveLettersAndSeparators) {
  ScopedVariable mapped("LISTGEN_DRIVE_C", "/srv/rbbs");
  ScopedVariable unmapped("LISTGEN_DRIVE_D", "");
  struct Case {
    const char* path;
    std::optional<char> drive;
    std::optional<std::string> root;
    bool absolute;
    bool network;
    std::vector<std::string> directories;
    const char* last;
  };
  // Under a mapped drive ".." is resolved during the split and cannot climb above the root:
  // "C:\\..\\..\\ETC\\X" keeps just ETC, and a last ".." at the root turns into ".". Without a
  // mapping it stays in the list, as in the D: row with "..". A colon counts only after a leading
  // letter, so "1:X" and the C:X inside RBBS are plain names.
  const Case cases[] = {
      {"C:\\RBBS\\CATS.LST", 'C', "/srv/rbbs", true, false, {"RBBS"}, "CATS.LST"},
      {"c:/rbbs/cats.lst", 'C', "/srv/rbbs", true, false, {"rbbs"}, "cats.lst"},
      {"C:CATS.LST", 'C', "/srv/rbbs", false, false, {}, "CATS.LST"},
      {"C:\\RBBS\\", 'C', "/srv/rbbs", true, false, {"RBBS"}, ""},
      {"D:\\RBBS\\CATS.LST", 'D', std::nullopt, true, false, {"RBBS"}, "CATS.LST"},
      {"\\RBBS//CATS.LST", std::nullopt, std::nullopt, true, false, {"RBBS"}, "CATS.LST"},
      {"\\\\NAS\\BBS\\CATS.LST",
       std::nullopt,
       std::nullopt,
       true,
       true,
       {"NAS", "BBS"},
       "CATS.LST"},
      {"C:\\\\RBBS\\CATS.LST", 'C', "/srv/rbbs", true, false, {"RBBS"}, "CATS.LST"},
      {"C:\\..\\..\\ETC\\X", 'C', "/srv/rbbs", true, false, {"ETC"}, "X"},
      {"C:..\\RBBS\\.\\A\\..\\X", 'C', "/srv/rbbs", false, false, {"RBBS"}, "X"},
      {"C:\\..", 'C', "/srv/rbbs", true, false, {}, "."},
      {"D:\\..\\X", 'D', std::nullopt, true, false, {".."}, "X"},
      {"RBBS\\C:X", std::nullopt, std::nullopt, false, false, {"RBBS"}, "C:X"},
      {"1:X", std::nullopt, std::nullopt, false, false, {}, "1:X"},
  };
  for (const Case& c : cases) {
    BoardPath parts = SplitBoardPath(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.drive_root, c.root) << c.path;
    EXPECT_EQ(parts.absolute, c.absolute) << c.path;
    EXPECT_EQ(parts.network, c.network) << c.path;
    EXPECT_EQ(parts.directories, c.directories) << c.path;
    EXPECT_EQ(parts.last, c.last) << c.path;
  }
}

TEST(CheckNameLengths, AComponentLongerThanTheHostAllowsIsError64) {
  const auto error_of = [](const std::string& path) {
    try {
      CheckNameLengths(SplitBoardPath(path));
    } catch (const Failure& failure) {
      return failure.number();
    }
    return 0;
  };
  // 255 characters is the longest component accepted and 256 the shortest refused, whether it
  // comes last or among the directories.
  EXPECT_EQ(error_of("C:\\" + std::string(256, 'A')), kBadFileName);
  EXPECT_EQ(error_of(std::string(256, 'A') + "\\X"), kBadFileName);
  EXPECT_EQ(error_of("C:\\" + std::string(255, 'A')), 0);
}

TEST(MappedDrive, EitherCaseOfTheLetterSelectsTheUpperCaseVariable) {
  ScopedVariable mapped("LISTGEN_DRIVE_E", "board");
  EXPECT_EQ(MappedDrive('E'), "board");
  EXPECT_EQ(MappedDrive('e'), "board");
  // Needs LISTGEN_DRIVE_F to be unset in the environment the tests run in.
  EXPECT_EQ(MappedDrive('F'), std::nullopt);
}

TEST(NameCandidates, OneTrailingDotTriesTheDottedNameFirst) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(NameCandidates("F."), (Names{"F.", "F"}));
  EXPECT_EQ(NameCandidates("CATS.LST"), (Names{"CATS.LST"}));
  // Two trailing dots, like the special names "." and "..", give no second candidate.
  EXPECT_EQ(NameCandidates("F.."), (Names{"F.."}));
  EXPECT_EQ(NameCandidates("."), (Names{"."}));
  EXPECT_EQ(NameCandidates(".."), (Names{".."}));
  EXPECT_EQ(NameCandidates(""), (Names{""}));
}

TEST(BoardName, DropsOneTrailingDot) {
  EXPECT_EQ(BoardName("F."), "F");
  EXPECT_EQ(BoardName("F"), "F");
  EXPECT_EQ(BoardName("A.B."), "A.B");
  EXPECT_EQ(BoardName("F.."), "F..");
}

}  // namespace
}  // namespace listgen
