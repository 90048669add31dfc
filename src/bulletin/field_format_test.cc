/*
 * Checks how bulletin fields are rounded, grouped, dotted and padded, and which error number a
 * refused input raises. Tables hold the ordinary values, while ErrorRaisedBy runs a call in a
 * lambda and gives back the number it raised. DotFill returns a text and also changes its
 * argument, so both are checked.
 */
#include "bulletin/field_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;

TEST(FormatThousands, Table) {
  struct Case {
    double value;
    const char* text;
  };
  // Rounding comes before grouping, so 999.5 gains a comma as "1,000". For -0.4 the rounded value
  // is negative zero, which is not below 0, so no sign is put in front.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {9, "9"},
      {10, "10"},
      {12, "12"},
      {999, "999"},
      {1000, "1,000"},
      {1234, "1,234"},
      {99999, "99,999"},
      {123456, "123,456"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      {1000000000, "1,000,000,000"},
      {-1234, "-1,234"},
      {2.5, "3"},
      {0.4, "0"},
      {0.5, "1"},
      {-2.5, "-3"},
      {-0.4, "0"},
      {999.5, "1,000"},
      {1e15, "1,000,000,000,000,000"},
      {9007199254740991, "9,007,199,254,740,991"},  // 2^53 - 1
      {9007199254740992, "9,007,199,254,740,992"},  // 2^53
      {9007199254740994, "9,007,199,254,740,994"},
      {1e19, "10,000,000,000,000,000,000"},
      {18446744073709549568.0, "18,446,744,073,709,549,568"},  // the largest below 2^64
      {18446744073709551616.0, "18,446,744,073,709,551,616"},  // 2^64
      {1e20, "100,000,000,000,000,000,000"},
      {4503599627370495.5, "4,503,599,627,370,496"},  // a half just below 2^52
  };
  for (const Case& c : cases) {
    std::string text = FormatThousands(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(text.find_first_of("% "), std::string::npos);
  }
}

TEST(FormatThousands, InfinityIsOverflow) {
  EXPECT_EQ(ErrorRaisedBy([] { FormatThousands(std::numeric_limits<double>::infinity()); }),
            kOverflow);
}

TEST(DotFill, WidthFiftyFour) {
  struct Case {
    std::string text;
    std::string result;
    std::string variable_after;
  };
  // The width of 54 less the 5 letters of "Games" and the 3 characters of "{C8" leaves 46 dots. A
  // text of 51 characters is the longest that fits, with no dot at all.
  const Case cases[] = {
      {"Games", "Games{C8" + std::string(46, '.'), "Games{C8"},
      {"", "{C8" + std::string(51, '.'), "{C8"},
      {std::string(51, 'x'), std::string(51, 'x') + "{C8", std::string(51, 'x') + "{C8"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::string result = DotFill(text, 54);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(result.size(), 54u);
    EXPECT_EQ(text, c.variable_after);
  }
}

TEST(DotFill, TextsThatLeaveNoRoomAreError5) {
  // 52 characters and the code make 55, a dot count of -1; 200 are first cut to 54 and then make
  // 57, a count of -3.
  for (std::size_t length : {52u, 53u, 54u, 55u, 200u}) {
    std::string text(length, 'x');
    EXPECT_EQ(ErrorRaisedBy([&] { DotFill(text, 54); }), kIllegalFunctionCall) << length;
    EXPECT_EQ(text.substr(text.size() - 3), "{C8") << "the variable is extended first";
    EXPECT_LE(text.size(), 57u) << "a longer text is cut to the width first";
  }
}

TEST(Pad, CountsAndErrors) {
  EXPECT_EQ(PadSpaces(0), "");
  EXPECT_EQ(PadSpaces(3), "   ");
  EXPECT_EQ(PadChars(0, '.'), "");
  EXPECT_EQ(PadChars(4, '.'), "....");
  // A code above 127 must come out as the same byte, even where char is signed.
  EXPECT_EQ(PadChars(2, 0xCD), "\xCD\xCD");
  EXPECT_EQ(ErrorRaisedBy([] { PadSpaces(-1); }), kNegativeSpaceCount);
  EXPECT_EQ(ErrorRaisedBy([] { PadChars(-1, '.'); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([] { PadChars(1, 256); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorRaisedBy([] { PadChars(1, -1); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace listgen
