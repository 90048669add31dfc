/*
 * Runs the scan phase over small listings and checks the totals, the console and the error raised
 * when categories outnumber the table's slots.
 */
#include "catalogue/fms_scan.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace listgen {
namespace {

class ScanPhaseTest : public testing::PhaseTest {
 protected:
  // Returns the number of the error raised, or 0 when the scan ends normally.
  int Scan(const std::string& listing) {
    state_.settings.FMSDIR = dir_.Write("FMS.LST", listing);
    return testing::ErrorRaisedBy([&] { ScanFmsListing(state_); });
  }
};

TEST_F(ScanPhaseTest, SumsTotalFilesAndPrintsTheAnnouncement) {
  state_.CategoryCount = 2;
  state_.table[1].CategoryCode = "UTL";
  state_.table[2].CategoryCode = "GAM";
  ASSERT_EQ(Scan("A UTL\r\nB GAM\r\nC UTL\r\n"), 0);
  EXPECT_EQ(state_.TotalFiles, 3);
  EXPECT_EQ(console_.RowText(1).substr(0, 63),
            "   Compiling list, Categories without files will be skipped... ");
  EXPECT_EQ(console_.At(1, 4).foreground, 13);
  EXPECT_EQ(console_.row(), 3);  // the empty line follows
  EXPECT_EQ(console_.foreground(), 15);
  EXPECT_EQ(console_.background(), 0);
  EXPECT_EQ(state_.input, nullptr);
}

// The first line ends in a full stop and credits no slot; the second credits slots 1 to 400, then
// fails at 401, so slot 400 holds 1, not 2.
TEST_F(ScanPhaseTest, MoreThan400CategoriesIsError9AtTheFirstCountedLine) {
  state_.CategoryCount = 401;
  for (int slot = 1; slot <= 400; ++slot) state_.table[slot].CategoryCode = "UTL";
  EXPECT_EQ(Scan("skipped.\r\nA UTL\r\nB UTL\r\n"), kSubscriptOutOfRange);
  EXPECT_EQ(state_.table[400].FileCount, 1) << "slots 1 to 400 were credited first";
}

// No line is counted, so the summing loop is what reaches slot 401, after adding 400 zeros.
TEST_F(ScanPhaseTest, MoreThan400CategoriesWithOnlyFullStopsIsError9WhenSumming) {
  state_.CategoryCount = 401;
  EXPECT_EQ(Scan("one.\r\ntwo.\r\n"), kSubscriptOutOfRange);
  EXPECT_EQ(state_.TotalFiles, 0);
}

}  // namespace
}  // namespace listgen
