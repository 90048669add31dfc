/*
 * Runs listings through CountListing and compares what the line checks report. The first test
 * crosses a table of small listings with the vector codes that the processor runs and with many
 * ways of cutting the input into blocks and stretches, all of which must agree on counts and first
 * lines. The second looks at counts by slot and at the example text, and the last expects a
 * realistic board to show nothing. ChecksOf is the one way into the scan for all three.
 */
#include "catalogue/listing_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "catalogue/parallel_scan.h"
#include "platform/vector_support.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ListingLine;
using testing::MemoryInputFile;

/// A table of GAM, utl and BUS (two slots).
CategoryTable TableOfCodes() {
  // Slots count from 1 and the array from 0. The lower-case utl lets "UTL" be a near miss, and BUS
  // twice gives two slots that share each line.
  CategoryTable table;
  const char* codes[] = {"GAM", "utl", "BUS", "BUS"};
  for (std::int64_t slot = 1; slot <= 4; ++slot) table[slot].CategoryCode = codes[slot - 1];
  return table;
}

struct Found {
  std::uint64_t count = 0, first = 0;
  bool operator==(const Found&) const = default;
};
// Lets a failed comparison print the count and the first line, also for each entry of an array.
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{" << f.count << ", " << f.first << "}";
}

/// One reading of a listing: in one pass, in order or at offsets, or in
/// stretches on threads, in blocks of some size.
struct Reading {
  bool regular;
  unsigned threads;
  // The values used, 1 to 9, are small beside the case listings, so that a stretch may end in the
  // middle of a line.
  std::uint64_t min_stretch;
  std::size_t block;
};

std::vector<Reading> Readings() {
  std::vector<Reading> readings;
  // Blocks of one byte part every CR from its LF and every code into three; 2 and 5 move the cuts
  // to other places in the line.
  const std::size_t blocks[] = {1, 2, 5, 64, kListingBlockSize};
  for (std::size_t block : blocks) {
    for (const Reading& way :
         {Reading{false, 1, 1, 0}, Reading{true, 1, 1, 0}, Reading{true, 3, 1, 0},
          Reading{true, 3, 4, 0}, Reading{true, 2, 9, 0}}) {
      Reading reading = way;
      // The 0 in each way above only fills the place until here. Five ways times five sizes make
      // 25 readings.
      reading.block = block;
      readings.push_back(reading);
    }
  }
  return readings;
}

std::string Named(const Reading& reading) {
  return "blocks of " + std::to_string(reading.block) + " on " + std::to_string(reading.threads) +
         " threads, stretches of at least " + std::to_string(reading.min_stretch) +
         (reading.regular ? ", at offsets" : ", in order");
}

/// What the checks found on `listing` against `table`, read as `reading` says.
ListingChecks ChecksOf(const std::string& listing, const CategoryTable& table, std::int64_t slots,
                       const Reading& reading, VectorCode code) {
  MemoryInputFile file(listing, SIZE_MAX, reading.regular);
  // CountListing gets a copy, so each reading starts from the same table and none sees what an
  // earlier one may have added.
  CategoryTable counted = table;
  const ScanOptions options{.threads = reading.threads,
                            .min_stretch = reading.min_stretch,
                            .block_size = reading.block,
                            .min_share = 1,
                            .vector_code = code};
  ListingSummary summary;
  CountListing(file, counted, slots, options, &summary);
  return summary.checks;
}

/// Every check's lines over all slots, in the order of the checks.
std::array<Found, kListingCheckCount> AllOf(const ListingChecks& checks) {
  // Slots and examples are left out, so the first test says nothing about them; the second one
  // does.
  std::array<Found, kListingCheckCount> all;
  for (std::size_t check = 0; check < kListingCheckCount; ++check) {
    const LinesFound& lines = checks[static_cast<ListingCheck>(check)].all;
    all[check] = Found{lines.count, lines.first};
  }
  return all;
}

TEST(ListingChecks, EachCheckFindsItsTroubleOnTheFirstLineThatShowsItInEveryReading) {
  const std::string good = ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n";
  // The size ends up in columns 10 to 13, so column 13 holds a 0. That one digit keeps the check
  // for a size elsewhere quiet, and only the tab check fires.
  const std::string tabbed = "DOOM.ZIP\t1000\t01-02-93 GAM";
  struct Case {
    const char* what;
    std::string listing;
    // One column per check: byte order mark, LF in a line, tab, size
    // elsewhere, comma, digit after the size, near miss.
    std::array<Found, kListingCheckCount> found;
  };
  // clang-format off
  const Case cases[] = {
      {"good lines", good + good, {}},
      {"a byte order mark", "\xEF\xBB\xBF== Files ==\r\n" + good, {{{1, 1}}}},
      {"a byte order mark before a line that looks common",
       "\xEF\xBB\xBF" "DOOM.ZIP      1000 01-02-93 A file GAM\r\n" + good, {{{1, 1}}}},
      {"a byte order mark after the first line", good + "\xEF\xBB\xBF== Files ==\r\n", {}},
      {"an LF line end inside a CR LF listing",
       good + ListingLine("PK.EXE", 5, "GAM") + "\n" + good + good, {{{}, {1, 2}}}},
      {"two lines with LF line ends", good + "A 1 GAM\nB 2 GAM\n", {{{}, {1, 2}}}},
      {"an LF after the last 64 bytes that the loop looks at at once",
       good + "DOOM.ZIP\n        1000 A GAM\r\n", {{{}, {1, 2}}}},
      {"an LF as the last byte", good + ListingLine("PK.EXE", 5, "GAM") + "\n", {{{}, {1, 2}}}},
      {"CR LF LF: the LF moves the next size right", good + "\n" + good,
       {{{}, {1, 2}, {}, {}, {}, {1, 2}}}},
      {"a tab before column 22", good + tabbed + "\r\n", {{{}, {}, {1, 2}}}},
      {"a tab in the name of a line with a plain size",
       good + "DO\tOM.ZIP        1000 01-02-93 GAM\r\n" + good, {{{}, {}, {1, 2}}}},
      {"a tab in the name of a line longer than the loop looks at at once",
       good + "DO\tOM.ZIP        1000 " + std::string(9000, 'x') + " GAM\r\n" + good + good +
           good + good,
       {{{}, {}, {1, 2}}}},
      {"a tab after column 21", "DOOM.ZIP         1000\t01-02-93 GAM\r\n", {}},
      {"a tab in a short line", good + "A\tGAM\r\n", {{{}, {}, {1, 2}}}},
      {"tabs on two lines", good + tabbed + "\r\n" + good + tabbed + "\r\n",
       {{{}, {}, {2, 2}}}},
      {"a size moved right", good + "DOOM.ZIP              1000 01-02-93 GAM\r\n",
       {{{}, {}, {}, {1, 2}}}},
      {"no size but a word of digits late in a long line",
       "DOOM.ZIP     x" + std::string(300, 'y') + " 1234 " + std::string(100, 'z') + "GAM\r\n",
       {{{}, {}, {}, {1, 1}}}},
      {"no size and no word of digits: a name with digits, a version",
       "DOOM2.ZIP  v2.1 GAM\r\n", {}},
      {"a short line with a number before its code", good + "12 GAM\r\n",
       {{{}, {}, {}, {1, 2}}}},
      {"a code alone", "GAM\r\nBUS\r\n", {}},
      {"a comma between digits in the size", good + "DOOM.ZIP    1,234,567 01-02-93 GAM\r\n",
       {{{}, {}, {}, {}, {1, 2}}}},
      {"a comma beside no digit", "DOOM.ZIP       ,1000 01-02-93 GAM\r\n", {}},
      {"a size shifted one column right", good + "DOOM.ZIP          1000 01-02-93 GAM\r\n",
       {{{}, {}, {}, {}, {}, {1, 2}}}},
      {"nine digits then a blank", ListingLine("DOOM.ZIP", 123456789, "GAM") + "\r\n", {}},
      {"a code in another case", good + ListingLine("PK.EXE", 5, "gam") + "\r\n",
       {{{}, {}, {}, {}, {}, {}, {1, 2}}}},
      {"blanks after a code", good + ListingLine("PK.EXE", 5, "GAM  ") + "\r\n",
       {{{}, {}, {}, {}, {}, {}, {1, 2}}}},
      {"a code of another case, blanks after it", ListingLine("PK.EXE", 5, "UTL ") + "\r\n",
       {{{}, {}, {}, {}, {}, {}, {1, 1}}}},
      {"a code exactly is no near miss", ListingLine("PK.EXE", 5, "utl") + "\r\n", {}},
      {"skipped lines show nothing", "DOOM.ZIP\t1000 1,234 GAM.\r\ngam.\r\n", {}},
      {"the data ends at the mark", good + "\x1A" + tabbed + "\r\n", {}},
      {"a last line without a line end", good + tabbed, {{{}, {}, {1, 2}}}},
      {"empty lines count in the line numbers", "\r\n\r\nDOOM.ZIP\t1 GAM\r\n",
       {{{}, {}, {1, 3}, {1, 3}}}},
  };
  // clang-format on
  const CategoryTable table = TableOfCodes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (VectorCode code : kVectorCodes) {
      // Running a build that the processor lacks instructions for would end the whole test
      // program, so it is passed over.
      if (!ProcessorRuns(code)) continue;
      SCOPED_TRACE(std::string(VectorCodeName(code)));
      for (const Reading& reading : Readings()) {
        // The whole array is compared, so a check that fires where its column expects nothing
        // fails the case as well.
        EXPECT_EQ(AllOf(ChecksOf(c.listing, table, 4, reading, code)), c.found) << Named(reading);
      }
    }
  }
}

TEST(ListingChecks, CountForTheSlotsOfTheirCodeEachLineOnceInAll) {
  const CategoryTable table = TableOfCodes();
  const std::string listing = "A.ZIP\t1 BUS\r\nB.ZIP\t2 BUS\r\nC.ZIP\t3 GAM\r\nD.ZIP 4 Utl \r\n";
  const ListingChecks checks = ChecksOf(listing, table, 4, Reading{false, 1, 1, 64}, {});
  const CheckFound& tabs = checks[ListingCheck::kTabBeforeSizeEnd];
  // Three lines, though the slots below add up to 1 + 2 + 2 = 5: `all` counts a line once even
  // when two slots share its code.
  EXPECT_EQ(tabs.all, (LinesFound{3, 1}));
  // Four slots and the unused entry 0.
  ASSERT_EQ(tabs.by_slot.size(), 5u);
  EXPECT_EQ(tabs.by_slot[1], (LinesFound{1, 3}));
  EXPECT_EQ(tabs.by_slot[3], (LinesFound{2, 1}));
  EXPECT_EQ(tabs.by_slot[4], (LinesFound{2, 1})) << "slots that share a code share its lines";
  const CheckFound& near = checks[ListingCheck::kNearMiss];
  EXPECT_EQ(near.all, (LinesFound{1, 4}));
  ASSERT_EQ(near.by_slot.size(), 5u);
  EXPECT_EQ(near.by_slot[2], (LinesFound{1, 4})) << "utl, but for case and the blank";
  // The closing blank must stay in the quotes, as it is part of why the line missed its code.
  EXPECT_EQ(near.example, "ending in \"Utl \"");
  EXPECT_TRUE(checks[ListingCheck::kByteOrderMark].by_slot.empty()) << "it names no category";
}

TEST(ListingChecks, ARealisticBoardShowsNothing) {
  const std::string cats = testing::BoardFile("realistic", "CATS.LST");
  const std::string listing = testing::BoardFile("realistic", "FMS.LST");
  CategoryTable table;
  std::int64_t slots = 0;
  // CATS.LST has to end in an LF: without it find gives npos, and npos + 1 wraps to 0, which
  // starts the loop over.
  for (std::size_t at = 0; at < cats.size(); at = cats.find('\n', at) + 1) {
    // The code is taken as the three characters after the line's first comma, so the field before
    // it must hold no comma.
    const std::size_t code = cats.find(',', at) + 1;
    table[++slots].CategoryCode = cats.substr(code, 3);
  }
  // With no codes read, no line would be credited or come near a code, and most checks would stay
  // silent for the wrong reason.
  ASSERT_EQ(slots, 9);
  for (const Reading& reading : Readings()) {
    // Equality with a fresh ListingChecks also demands empty slot counts and empty examples.
    EXPECT_EQ(ChecksOf(listing, table, slots, reading, UsableVectorCode()), ListingChecks())
        << Named(reading);
  }
}

}  // namespace
}  // namespace listgen
