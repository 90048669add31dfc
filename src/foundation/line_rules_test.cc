#include "foundation/line_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listgen {
namespace {

/// The offsets of the CRs that come before the first end-of-file mark.
std::vector<std::size_t> CarriageReturnsBeforeTheMark(const std::string& bytes) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != kEndOfFileMark; ++i) {
    if (bytes[i] == kCarriageReturn) found.push_back(i);
  }
  return found;
}

// The search compares 64 bytes at a time and the rest one by one: marks and
// CRs at the edges of a group, in the same group as each other, and in the
// bytes after the last whole group.
TEST(LineRules, LineBreaksEndAtTheFirstEndMarkWhereverItFalls) {
  constexpr std::size_t kNoMark = SIZE_MAX;
  const std::size_t marks[] = {kNoMark, 0, 1, 6, 62, 63, 64, 65, 127, 128, 140, 149};
  for (const std::size_t mark : marks) {
    std::string bytes(150, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = kCarriageReturn;
    for (const std::size_t edge : {63u, 64u, 127u, 128u}) bytes[edge] = kCarriageReturn;
    if (mark != kNoMark) {
      bytes[mark] = kEndOfFileMark;
      if (mark + 1 < bytes.size())
        bytes[mark + 1] = kCarriageReturn;  // after the mark: not a break
      if (mark + 9 < bytes.size())
        bytes[mark + 9] = kEndOfFileMark;  // a second mark changes nothing
    }
    SCOPED_TRACE(mark == kNoMark ? std::string("no mark") : "mark at " + std::to_string(mark));
    const char* begin = bytes.data();
    std::vector<std::size_t> breaks;
    const char* found = ForEachLineBreak(begin, begin + bytes.size(), [&](const char* cr) {
      breaks.push_back(static_cast<std::size_t>(cr - begin));
      return true;
    });
    EXPECT_EQ(breaks, CarriageReturnsBeforeTheMark(bytes));
    EXPECT_EQ(found, mark == kNoMark ? nullptr : begin + mark);
  }
}

TEST(LineRules, LineBreaksStopWhereTheHandlerSays) {
  std::string bytes(200, 'x');
  for (std::size_t i = 3; i < bytes.size(); i += 10) bytes[i] = kCarriageReturn;
  bytes[190] = kEndOfFileMark;
  for (const std::size_t wanted : {1u, 6u, 7u, 15u}) {
    SCOPED_TRACE("stopping at break " + std::to_string(wanted));
    std::size_t calls = 0;
    const char* found = ForEachLineBreak(bytes.data(), bytes.data() + bytes.size(),
                                         [&](const char*) { return ++calls < wanted; });
    EXPECT_EQ(calls, wanted);
    EXPECT_EQ(found, nullptr);  // stopped before the mark was reached
  }
}

}  // namespace
}  // namespace listgen
