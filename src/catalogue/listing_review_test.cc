/*
 * Checks that a listing's review finds the same traits whichever way the listing is read. Small
 * handwritten listings go through ReviewListing and through CountListing's own review, under
 * varied chunk, block, stretch and thread settings, and must give identical counts and first line
 * numbers. Listings beyond kWholeReviewLimit then exercise the sample that decides whether the
 * whole is looked at, both when it is made afresh and when the scan hands it on. The tests share
 * one small table of codes, and its preset file counts decide which near misses ReviewListing
 * reports.
 */
#include "catalogue/listing_review.h"

#include <gtest/gtest.h>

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

/// A table of GAM, UTL (no file) and BUS (two slots).
struct Table {
  // Slots are numbered from 1, hence the shift into the array. Slot 2 alone gets a file count of
  // 0, so it is the one slot for which ReviewListing may report near misses here. Its code is in
  // lower case, so a line ending in "UTL" misses it by case only.
  Table() {
    const char* codes[] = {"GAM", "utl", "BUS", "BUS"};
    for (std::int64_t slot = 1; slot <= 4; ++slot) {
      table[slot].CategoryCode = codes[slot - 1];
      table[slot].FileCount = slot == 2 ? 0 : 1;
    }
  }
  CategoryTable table;
};

// The two numbers of a LinesFound that the tests compare, with an equality that checks both at
// once. Line numbers start at 1, so {0, 0} stands for nothing found.
struct Found {
  std::uint64_t count, first;
  bool operator==(const Found&) const = default;
};
Found Of(const LinesFound& lines) { return {lines.count, lines.first}; }

TEST(ReviewListing, FindsSizesOutsideTheirColumnsAndNearMissesLineByLine) {
  const std::string good = ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n";
  // One listing with what every way of reading it must find. The expected line numbers count all
  // lines: in the case with 0.5 as size, the tab stands in the third line, hence {1, 3}. In the LF
  // case the whole text is one line credited to GAM; 13 characters up to the LF and 8 of the name
  // put the tab in column 22, just too late to count.
  struct Case {
    const char* what;
    std::string listing;
    Found size_elsewhere;  // of slot 1, GAM
    Found tab;             // of slot 1
    Found near_miss;       // of slot 2, utl
    // The ending of slot 2's first near miss as it stands in the listing, case and blanks kept;
    // empty where there is none.
    std::string ending;
  };
  // clang-format off
  const Case cases[] = {
      {"good lines", good + good, {0, 0}, {0, 0}, {0, 0}, ""},
      {"a size moved right", good + "DOOM.ZIP              1000 01-02-93 GAM\r\n", {1, 2}, {0, 0},
       {0, 0}, ""},
      {"no size but a word of digits late in a long line",
       "DOOM.ZIP     x" + std::string(300, 'y') + " 1234 " + std::string(100, 'z') + "GAM\r\n",
       {1, 1}, {0, 0}, {0, 0}, ""},
      {"no size, and no word of digits: a name with digits, a version", "DOOM2.ZIP  v2.1 GAM\r\n",
       {0, 0}, {0, 0}, {0, 0}, ""},
      {"only a code", "GAM\r\n", {0, 0}, {0, 0}, {0, 0}, ""},
      {"a tab before column 22", good + "DOOM.ZIP\t1000\t01-02-93 GAM\r\n", {0, 0}, {1, 2},
       {0, 0}, ""},
      {"a tab in the name of a line with a plain size",
       good + "DO\tOM.ZIP        1000 01-02-93 GAM\r\n" + good, {0, 0}, {1, 2}, {0, 0}, ""},
      {"a tab after column 21", "DOOM.ZIP         1000\t01-02-93 GAM\r\n", {0, 0}, {0, 0},
       {0, 0}, ""},
      {"a size that is no whole number, then a tab",
       good + "DOOM.ZIP          0.5 01-02-93 GAM\r\n" + "DOOM.ZIP\t1000\t01-02-93 GAM\r\n",
       {0, 0}, {1, 3}, {0, 0}, ""},
      {"skipped lines are no counted lines", "DOOM.ZIP\t1000 GAM.\r\n", {0, 0}, {0, 0}, {0, 0}, ""},
      {"endings in another case or with blanks",
       good + ListingLine("PK.EXE", 5, "UTL") + "\r\n" + ListingLine("PK.EXE", 5, "Utl  ") + "\r\n",
       {0, 0}, {0, 0}, {2, 2}, "UTL"},
      {"a code with files has no near miss", good + ListingLine("DOOM2.ZIP", 5, "gam") + "\r\n",
       {0, 0}, {0, 0}, {0, 0}, ""},
      {"the first near miss keeps its blanks", ListingLine("PK.EXE", 5, "UTL ") + "\r\n",
       {0, 0}, {0, 0}, {1, 1}, "UTL "},
      {"LF is no line end", "PK.EXE 1 UTL\nDOOM.ZIP\t1 GAM\r\n", {1, 1}, {0, 0}, {0, 0}, ""},
      {"the data ends at the mark", good + "\x1A" "DOOM.ZIP\t1000 GAM\r\n", {0, 0}, {0, 0},
       {0, 0}, ""},
      {"a last line without a line end", good + "DOOM.ZIP\t1000 GAM", {0, 0}, {1, 2}, {0, 0}, ""},
      {"empty lines count in the line numbers", "\r\n\r\nDOOM.ZIP\t1 GAM\r\n", {1, 3}, {1, 3},
       {0, 0}, ""},
  };
  // clang-format on
  Table table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (VectorCode code : kVectorCodes) {
      // Code built for instructions this processor lacks cannot be run, so such a variant is
      // passed over rather than failed.
      if (!ProcessorRuns(code)) continue;
      SCOPED_TRACE(std::string(VectorCodeName(code)));
      // Shared by the direct review and the scans, so both are held to the same numbers; `how`
      // names the failing combination.
      auto expect_found = [&](const ListingReview& review, const std::string& how) {
        EXPECT_EQ(Of(review.size_elsewhere[1]), c.size_elsewhere) << how;
        EXPECT_EQ(Of(review.tab_before_size_end[1]), c.tab) << how;
        EXPECT_EQ(Of(review.near_misses[2]), c.near_miss) << how;
        EXPECT_EQ(review.near_miss_ending[2], c.ending) << how;
        EXPECT_EQ(review.near_misses[1].count, 0u) << how << ": GAM has files";
      };
      for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
        MemoryInputFile file(c.listing, chunk);
        expect_found(ReviewListing(file, table.table, 4, code), "chunk " + std::to_string(chunk));
      }
      // The scan's own review: in one pass, in order or at offsets, or in
      // stretches on threads, with lines across blocks and stretches.
      struct Scan {
        bool regular;
        unsigned threads;
        std::uint64_t min_stretch;
      };
      const Scan scans[] = {{false, 1, 1}, {true, 1, 1}, {true, 3, 1}, {true, 3, 4}, {true, 2, 9}};
      for (const Scan& scan : scans) {
        // Blocks of one character make every line run over blocks and part each CR from its LF,
        // which exercises the joining of pieces; the largest size holds each of these listings
        // whole.
        for (std::size_t block :
             {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, kListingBlockSize}) {
          MemoryInputFile file(c.listing, SIZE_MAX, scan.regular);
          // The scan writes its counts into the table it is given, so each run gets a copy and the
          // preset counts stay as ReviewListing needs them in the next round.
          CategoryTable counted = table.table;
          ScanOptions options{.threads = scan.threads,
                              .min_stretch = scan.min_stretch,
                              .block_size = block,
                              .min_share = 1,
                              .vector_code = code,
                              .review = ScanReview::kWhole};
          ListingSummary summary;
          CountListing(file, counted, 4, options, &summary);
          // Must stop the test here, since the next line reads through the optional. These
          // listings are far below kWholeReviewLimit, so the scan can deliver a full review.
          ASSERT_TRUE(summary.review.has_value());
          expect_found(*summary.review, "scanned in blocks of " + std::to_string(block) + " on " +
                                            std::to_string(scan.threads) +
                                            " threads, stretches of at least " +
                                            std::to_string(scan.min_stretch) +
                                            (scan.regular ? ", at offsets" : ", in order"));
        }
      }
    }
  }
}

// Each BUS slot reports both BUS lines, so adding up the slots would give 2 + 2 + 1 = 5. The total
// over all slots must still be 3, one for each line.
TEST(ReviewListing, SlotsSharingACodeShareItsLinesWhichCountOnceInAll) {
  Table table;
  const std::string listing = "A.ZIP\t1 BUS\r\nB.ZIP\t2 BUS\r\nC.ZIP\t3 GAM\r\n";
  MemoryInputFile file(listing);
  const ListingReview review = ReviewListing(file, table.table, 4);
  EXPECT_EQ(Of(review.tab_before_size_end[3]), (Found{2, 1}));
  EXPECT_EQ(Of(review.tab_before_size_end[4]), (Found{2, 1}));
  EXPECT_EQ(Of(review.all_tab_before_size_end), (Found{3, 1}));
  EXPECT_EQ(Of(review.near_misses[1]), (Found{0, 0})) << "a slot with files has no near miss";
}

TEST(ReviewListing, ALargeListingIsLookedAtWholeWhereItsSampleShowsATrait) {
  Table table;
  const std::string good = ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n";
  const std::string tabbed = "DOOM.ZIP\t1000\t01-02-93 GAM\r\n";
  std::string clean, spread;  // spread: a tab line after every 999 good ones
  std::uint64_t tabs = 0;
  // The size of `spread` alone ends the loop, and `clean` gets the same number of lines; the
  // assertion below checks that each really passed the limit.
  for (std::uint64_t line = 1; spread.size() <= kWholeReviewLimit; ++line) {
    clean += good;
    spread += line % 1000 == 0 ? (++tabs, tabbed) : good;
  }
  struct Case {
    const char* what;
    // A reference, so that listings of over 16 MiB are not copied; both strings outlive the cases.
    const std::string& listing;
    std::uint64_t tabs;
    std::uint64_t first;
  };
  const Case cases[] = {{"a clean large listing", clean, 0, 0},
                        {"tab lines spread over it: every one counted", spread, tabs, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.listing.size(), kWholeReviewLimit);
    // Readable at offsets, because a listing read only in order is looked at whole whatever its
    // size, and no sample would decide anything.
    MemoryInputFile file(c.listing, SIZE_MAX, true);
    const ListingReview review = ReviewListing(file, table.table, 4, UsableVectorCode());
    // The exact total shows that the result comes from all lines: a review of the sample's windows
    // alone would miss tab lines between them.
    EXPECT_EQ(Of(review.all_tab_before_size_end), (Found{c.tabs, c.first}));
    for (unsigned threads : {1u, 3u}) {
      MemoryInputFile again(c.listing, SIZE_MAX, true);
      const ScanOptions options{.threads = threads, .vector_code = UsableVectorCode()};
      const ListingReview second = ReviewListingAgain(again, table.table, 4, options);
      EXPECT_EQ(Of(second.all_tab_before_size_end), (Found{c.tabs, c.first}))
          << "the second look on " << threads << " threads";
      // Every tab line ends in GAM, so slot 1 must hold the same numbers as the total.
      EXPECT_EQ(Of(second.tab_before_size_end[1]), (Found{c.tabs, c.first}));
    }
  }
}

TEST(ReviewListing, TheScanSamplesALargeListingAsTheLookAfterItWould) {
  Table table;
  const std::string good = ListingLine("DOOM.ZIP", 1000, "GAM") + "\r\n";
  // A listing of good lines and, every 100 lines, `odd`.
  const auto listing_with = [&](const std::string& odd) {
    std::string listing;
    for (std::uint64_t line = 1; listing.size() <= kWholeReviewLimit; ++line) {
      listing += line % 100 == 0 ? odd : good;
    }
    return listing;
  };
  struct Case {
    const char* what;
    std::string odd;
    bool trait;
  };
  // The last case relies on the scan's counts: BUS starts with a preset count of 1, but no line
  // ends in "BUS", so the scan must leave it at 0 for "bus" to be a trait. GAM keeps files from
  // the 99 good lines in every 100, so "gam" is none.
  const Case cases[] = {
      {"good lines only", good, false},
      {"tabs", "DOOM.ZIP\t1000\t01-02-93 GAM\r\n", true},
      {"near misses of a code with files", ListingLine("DOOM.ZIP", 1000, "gam") + "\r\n", false},
      {"near misses of a code without files", ListingLine("DOOM.ZIP", 1000, "bus") + "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string listing = listing_with(c.odd);
    MemoryInputFile file(listing, SIZE_MAX, true);
    CategoryTable counted = table.table;
    ListingSummary summary;
    CountListing(
        file, counted, 4,
        ScanOptions{.threads = 3, .vector_code = UsableVectorCode(), .review = ScanReview::kWhole},
        &summary);
    EXPECT_FALSE(summary.review) << "too large to be reviewed whole";
    ASSERT_TRUE(summary.sample) << "a reader makes the sample once it finds no stretch left";
    // The sample keeps near misses of every slot, as it is made before the counts are known; only
    // the finished counts tell "gam" from "bus".
    EXPECT_EQ(SampleShowsATrait(*summary.sample, counted), c.trait);
    MemoryInputFile again(listing, SIZE_MAX, true);
    EXPECT_EQ(ReviewsWhole(again, counted, 4, UsableVectorCode()), c.trait)
        << "the look after the scan samples the listing itself";
    // The second look decides by the scan's sample, and does not sample again.
    const ScanOptions options{.threads = 3, .vector_code = UsableVectorCode()};
    // An empty review passed off as the sample. For a listing that does have a trait, it shows
    // whether the given sample decides: if the look sampled again, it would find the tabs and go
    // through the whole listing.
    const ListingReview no_trait = NoLinesReviewed(counted, 4);
    const ListingReview* samples[] = {&*summary.sample, &no_trait};
    for (const ListingReview* sample : samples) {
      MemoryInputFile second(listing, SIZE_MAX, true);
      // Only the scan's real sample of a listing with a trait may lead to a whole look; with the
      // empty one, even the tabbed listing must come back without a trait.
      const bool whole = sample != &no_trait && c.trait;
      const ListingReview review = ReviewListingAgain(second, counted, 4, options, sample);
      EXPECT_EQ(SampleShowsATrait(review, counted), whole) << "what the look found";
    }
  }
}

}  // namespace
}  // namespace listgen
