/*
 * Compares whole lines for numbers with a message, with an empty message (51, so no parentheses)
 * and without a table row (241, so neither meaning nor message).
 */
#include "foundation/last_resort_line.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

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

}  // namespace
}  // namespace listgen
