/*
 * Checks the order and prefixes of the reported lines, and how SettingLabel words a setting whose
 * value or key is empty or whose value holds a tab.
 */
#include "foundation/diagnostics.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

TEST(Diagnostics, WarningsOnceInTheirOrderThenTheFailure) {
  Diagnostics diagnostics;
  EXPECT_TRUE(diagnostics.Lines().empty()) << "a clean run says nothing";
  diagnostics.Warn("B.CFG line 2: one");
  diagnostics.Fail("CATDIR X: file not found in /srv");
  diagnostics.Warn("B.CFG line 1: two");
  // Repeats the first warning with another in between, so comparing with the latest one alone
  // would not drop it.
  diagnostics.Warn("B.CFG line 2: one");
  const std::vector<std::string> expected = {"listgen: warning: B.CFG line 2: one",
                                             "listgen: warning: B.CFG line 1: two",
                                             "listgen: CATDIR X: file not found in /srv"};
  EXPECT_EQ(diagnostics.Lines(), expected);
  EXPECT_EQ(SettingLabel("CATDIR", ""), "CATDIR is empty");
  EXPECT_EQ(SettingLabel("", "my board.cfg"), "my board.cfg");
  EXPECT_EQ(SettingLabel("FMSDIR", "A\tB"), "FMSDIR A\\tB");
}

}  // namespace
}  // namespace listgen
