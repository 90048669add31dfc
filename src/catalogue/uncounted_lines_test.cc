/*
 * Checks the listing of uncounted lines at two levels: ListUncountedLines called directly on a
 * file in memory, and a whole run started through RunListgen with --uncounted. Both levels read
 * the same Listing() and compare with the same kListed, so the categories set by hand in the first
 * test and those in kCategories must stay alike. A change to a line of the listing needs the
 * matching change in kListed, in its numbers and its counts.
 */
#include "catalogue/uncounted_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board_fixture.h"
#include "catalogue/listing_line.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ListingLine;
using testing::MemoryFileSystem;

/// Standard output in memory.
class KeptOutput : public OutputStream {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  void Flush() override {}
  std::string text;
};

const char kCategories[] = "1,GAM,Games\r\n2,UTL,Utilities\r\n3,BUS ,Business\r\n";

/// A listing whose lines 2 to 7 and 9 to 10 credit no category.
std::string Listing() {
  return ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n" +             // 1
         "                               | continued.\r\n" +         // 2
         "\r\n" +                                                    // 3
         "Caf\x82 XYZ\r\n" +                                         // 4
         ListingLine("PK.EXE", 5, "gam") + "\r\n" +                  // 5
         ListingLine("LHA.EXE", 7, "Utl  ") + "\r\n" +               // 6
         ListingLine("CALC.ZIP", 9, "BUS") + "\r\n" +                // 7
         ListingLine("ARJ.EXE", 11, "UTL") + "\x1A" + "1 GAM\r\n" +  // 8, then 9
         "more GAM";                                                 // 10
}

// Numbers 1 and 8 are absent because those lines credit a category, though they are still counted.
// The totals 1 + 2 + 3 + 2 give the 8 lines listed. Byte 82 of code page 437 comes out as C3 A9 in
// UTF-8, and the mark 1A as the arrow E2 86 92.
const char kListed[] =
    "2\tskipped: it ends in \".\"\t                               | continued.\n"
    "3\tno code matches \"\"\t\n"
    "4\tno code matches \"XYZ\"\tCaf\xC3\xA9 XYZ\n"
    "5\tnear miss of \"GAM\", the code of category 1: letter case\tPK.EXE              5 "
    "03-01-95 A file for the board gam\n"
    "6\tnear miss of \"UTL\", the code of category 2: letter case and blanks after it\t"
    "LHA.EXE             7 03-01-95 A file for the board Utl  \n"
    "7\tnear miss of \"BUS \", the code of category 3: blanks in the code\tCALC.ZIP            9 "
    "03-01-95 A file for the board BUS\n"
    "9\tend-of-file mark or after it\t\xE2\x86\x92"
    "1 GAM\n"
    "10\tend-of-file mark or after it\tmore GAM\n"
    "# skipped: 1 line\n"
    "# no code matches: 2 lines\n"
    "# near miss of a code: 3 lines\n"
    "# end-of-file mark or after it: 2 lines\n";

TEST(UncountedLines, NameEachLineThatCreditsNoCategoryWithItsReasonThenTheCounts) {
  CategoryTable table;
  table[1].CategoryCode = "GAM";
  table[2].CategoryCode = "UTL";
  table[3].CategoryCode = "BUS ";
  // The output must not depend on the chunk size given to the file, from a single byte up to no
  // practical limit.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
    SCOPED_TRACE(chunk);
    testing::MemoryInputFile file(Listing(), chunk);
    KeptOutput out;
    ListUncountedLines(file, table, 3, out);
    EXPECT_EQ(out.text, kListed);
  }
}

TEST(UncountedLines, AVeryLongLineIsShownByItsStart) {
  CategoryTable table;
  const std::string listing = std::string(kStartKept + 10, 'x') + "\r\n";
  testing::MemoryInputFile file(listing);
  KeptOutput out;
  // With a bound of 0 no slot takes part, so the ending "xxx" cannot match a code.
  ListUncountedLines(file, table, 0, out);
  // The number, the reason and the two tabs take 24 characters, which leaves six of the line's
  // own.
  EXPECT_EQ(out.text.substr(0, 30), "1\tno code matches \"xxx\"\txxxxxx");
  EXPECT_NE(out.text.find("x [... 10 more characters]\n# skipped: 0 lines\n"), std::string::npos);
}

/// A board in memory whose category list is `categories`, run with
/// --uncounted: the exit status and what it listed.
struct UncountedRun {
  explicit UncountedRun(const std::string& categories) {
    files.Add("BOARD.CFG", testing::BoardConfiguration());
    files.Add("CATS.LST", categories);
    files.Add("FMS.LST", Listing());
    files.Add("BULLETIN.TXT", "the old bulletin\r\n");
  }

  int Run() {
    Console console;
    testing::FixedClock clock;
    return RunListgen({"listgen", "--uncounted", "BOARD.CFG"},
                      Platform{console, files, clock, nullptr, 1, VectorCode::kBaseline, &out});
  }

  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> all;
    for (const char* name : {"BOARD.CFG", "CATS.LST", "FMS.LST", "BULLETIN.TXT"}) {
      // A file that is gone reads as "(none)", so its loss shows up as a difference between two
      // snapshots.
      all[name] = files.Contents(name).value_or("(none)");
    }
    return all;
  }

  MemoryFileSystem files;
  KeptOutput out;
};

TEST(UncountedLines, TheRunListsOnStandardOutputChangesNoFileAndEndsAsTheRunWould) {
  UncountedRun board(kCategories);
  const auto before = board.Contents();
  EXPECT_EQ(board.Run(), 0);
  EXPECT_EQ(board.out.text, kListed);
  EXPECT_EQ(board.Contents(), before);
}

TEST(UncountedLines, AFailingRunListsNothingAndEndsWithItsError) {
  UncountedRun board("1,UTL\r\n");  // a record short of fields: error 62
  EXPECT_EQ(board.Run(), 62);
  EXPECT_EQ(board.out.text, "");
}

}  // namespace
}  // namespace listgen
