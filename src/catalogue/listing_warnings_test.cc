// The warnings about the listing on whole runs in memory: one line each,
// from the first line that shows the trouble.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "config/line_end_warnings.h"

namespace listgen {
namespace {

using testing::ListingLine;
using testing::MemoryBoard;

// Each record gives the slot, the three-character code and the name; the warnings below quote the
// slot and the name, so a change here changes the expected texts.
const char kCategories[] = "1,GAM,Games\r\n2,UTL,Utilities\r\n3,BUS,Business\r\n";
const char kWarning[] = "listgen: warning: FMSDIR FMS.LST: ";

/// Good lines of each category, with a continuation line.
std::string GoodLines() {
  return ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n" +
         "                               | the first episode.\r\n" +
         ListingLine("PKZ204.EXE", 2000, "UTL") + "\r\n" + ListingLine("CALC.ZIP", 3000, "BUS") +
         "\r\n";
}

// Each case adds one fault to a listing that is otherwise good and compares the whole error
// output, so a missing warning, a second one or a wrong line number fails it.
TEST(ListingWarnings, OneBadLineIsEnoughForItsWarningWithItsLineNumber) {
  const std::string good = GoodLines();
  struct Case {
    const char* what;
    std::string listing;
    std::vector<std::string> warnings;  // each after "listgen: warning: FMSDIR FMS.LST: "
  };
  const Case cases[] = {
      {"a good listing", good, {}},
      {"a byte order mark",
       "\xEF\xBB\xBF== Files ==\r\n" + good,
       {"1 line starts with a UTF-8 byte order mark (the first: line 1), so the mark stands in "
        "columns 1 to 3 and the size is read 3 columns too far left; save the listing without "
        "the mark"}},
      {"an LF line end inside a CR LF listing",
       good + ListingLine("WOLF.ZIP", 5, "GAM") + "\n" + good,
       {"1 line holds an LF that ends no line, in a listing of CR LF lines (the first: line "
        "5), so each runs on into the lines after it, and only its last part counts; give "
        "every line CR LF with: " +
        CrLfCommand("FMSDIR FMS.LST", "")}},
      {"a tab before column 22",
       good + "WOLF.ZIP\t5\t01-02-93 GAM\r\n",
       {"1 counted line holds a tab before column 22 (the first: line 5), so their sizes are not "
        "read from the columns they seem to stand in: category 1 (Games, 1 line); write these "
        "lines with spaces, not tabs, the size in columns 13 to 21"}},
      {"a size outside its columns",
       good + "WOLF.ZIP     new file, 12345 bytes GAM\r\n",
       {"1 counted line holds no digit in columns 13 to 21, where the size is read, but a number "
        "elsewhere (the first: line 5), so they add no bytes: category 1 (Games, 1 line); put "
        "each size right-aligned in columns 13 to 21"}},
      {"a comma in a size",
       good + "WOLF.ZIP    1,234,567 01-02-93 GAM\r\n",
       {"1 counted line holds a comma between digits in columns 13 to 21 (the first: line 5, "
        "columns 13 to 21 \"1,234,567\"), so only the digits before the first comma count as "
        "the size: category 1 (Games, 1 line); write each size with digits only, right-aligned "
        "in columns 13 to 21"}},
      {"a size shifted right",
       good + "WOLF.ZIP          1234 01-02-93 GAM\r\n",
       {"1 counted line holds a digit in column 22, right after the size (the first: line 5, "
        "columns 13 to 22 \"      1234\"), so the size is cut off after column 21: category 1 "
        "(Games, 1 line); put each size right-aligned in columns 13 to 21, a blank in column "
        "22"}},
      {"a blank after a code",
       good + ListingLine("WOLF.ZIP", 5, "UTL ") + "\r\n",
       {"1 line ends in a category code but for letter case or blanks (the first: line 5, "
        "ending in \"UTL \"), so they count for no category: category 2 (Utilities, code "
        "\"UTL\", 1 line); make the code and the line endings agree byte for byte"}},
      {"a code in lower case",
       good + ListingLine("WOLF.ZIP", 5, "bus") + "\r\n",
       {"1 line ends in a category code but for letter case or blanks (the first: line 5, "
        "ending in \"bus\"), so they count for no category: category 3 (Business, code "
        "\"BUS\", 1 line); make the code and the line endings agree byte for byte"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as the expectations sit in one shared loop and do not
    // stop it.
    SCOPED_TRACE(c.what);
    // A new board for each case, so that no counts or warnings carry over from the one before.
    MemoryBoard board(kCategories, c.listing);
    const testing::RunResult result = board.Run();
    // A warning leaves the exit status at 0.
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(kWarning + warning);
    // Compares the lines in order and in number; for the good listing this demands that the error
    // output is empty.
    EXPECT_EQ(result.error_lines, expected);
  }
}

// Guards the cut in the list of categories: seven are affected, five are spelled out and the other
// two appear only as a number.
TEST(ListingWarnings, ATroubleOfManyCategoriesIsOneLineThatNamesTheFirstFive) {
  std::string categories;
  std::string listing;
  for (int slot = 1; slot <= 7; ++slot) {
    // One digit after "C0" keeps the code at three characters, the length compared at a line's
    // end; a slot of 10 or more would break this.
    const std::string code = "C0" + std::to_string(slot);
    categories += std::to_string(slot) + "," + code + ",Area " + std::to_string(slot) + "\r\n";
    listing += ListingLine("A.ZIP", 1, code) + "\r\n" +
               ListingLine("B.ZIP", 2, "c0" + std::to_string(slot)) + "\r\n";
  }
  MemoryBoard board(categories, listing);
  const testing::RunResult result = board.Run();
  EXPECT_EQ(result.error_lines,
            std::vector<std::string>{
                kWarning + std::string("7 lines end in a category code but for letter case or "
                                       "blanks (the first: line 2, ending in \"c01\"), so they "
                                       "count for no category: category 1 (Area 1, code \"C01\", "
                                       "1 line), category 2 (Area 2, code \"C02\", 1 line), "
                                       "category 3 (Area 3, code \"C03\", 1 line), category 4 "
                                       "(Area 4, code \"C04\", 1 line), category 5 (Area 5, code "
                                       "\"C05\", 1 line) and 2 more categories; make the code "
                                       "and the line endings agree byte for byte")});
}

}  // namespace
}  // namespace listgen
