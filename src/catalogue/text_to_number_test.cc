/*
 * Checks TextToNumber against a table of texts with known values and against texts too large for a
 * double, then checks that SizeFieldToNumber gives the same numbers as TextToNumber.
 */
#include "catalogue/text_to_number.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace listgen {
namespace {

TEST(TextToNumber, Grammar) {
  struct Case {
    const char* text;
    double value;
  };
  // Many rows show where reading stops: "1.2.3" ends at the second point and gives 1.2, and
  // "&B102" ends at the 2 and gives binary 10, which is 2. "25D-1" is 25 x 0.1 = 2.5.
  const Case cases[] = {
      {"", 0},
      {"    12345", 12345},
      {" \t\n42", 42},
      {"12 34", 12},
      {"1,234", 1},
      {"abc", 0},
      {"-17", -17},
      {"+5", 5},
      {"-", 0},
      {".", 0},
      {"1.5", 1.5},
      {".25", 0.25},
      {"1.2.3", 1.2},
      {"1.5E3", 1500},
      {"1.5e+3", 1500},
      {"25D-1", 2.5},
      {"2d2", 200},
      {"7E", 7},
      {"7E+", 7},
      {"7Ex", 7},
      {"&H10", 16},
      {"&hff", 255},
      {"&HFFFF", -1},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&H10000", 0},
      {"&O17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&B101", 5},
      {"&B102", 2},
      {"&", 0},
      {"&H", 0},
      {"&X1", 0},
      {"  &H1F", 31},
      {"1e-400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(TextToNumber, BeyondTheRangeOfANumberIsOverflow) {
  EXPECT_EQ(testing::ErrorRaisedBy([] { TextToNumber("1E400"); }), kOverflow);
  EXPECT_EQ(testing::ErrorRaisedBy([] { TextToNumber("-9D999"); }), kOverflow);
}

TEST(SizeFieldToNumber, AgreesWithTheFullGrammar) {
  // Mixes plain spaces and digits with forms that need the full grammar, such as a sign, a tab or
  // an exponent. TextToNumber supplies the expected values, so a new field needs none.
  const char* fields[] = {"",          "         ", "    12345", "999999999", "123456789",
                          "  1,234  ", "   12 34 ", " -12", "1.5", "&HFF", "\t  77",
                          "000000012", "1E5", "  12abc", "        0"};
  for (const char* field : fields) {
    EXPECT_DOUBLE_EQ(SizeFieldToNumber(field), TextToNumber(field)) << field;
  }
}

}  // namespace
}  // namespace listgen
