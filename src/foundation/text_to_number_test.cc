/*
 * Checks the reading of numbers from text, with TextToNumber as the yardstick for the faster
 * size-field readers. The grammar test holds texts against written-out values. The size-field
 * tests list whether a result counts as exact, or whether a field has the plain form, and take the
 * expected number from TextToNumber itself, so a mistake there shows up only in the grammar table.
 */
#include "foundation/text_to_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "test_support.h"

namespace listgen {
namespace {

TEST(TextToNumber, Grammar) {
  struct Case {
    const char* text;
    double value;
  };
  // An "&" constant is read as 16 signed bits: &H8000 is 32768 - 65536 = -32768, while &H10000
  // needs a 17th bit and gives 0. "&17" is octal, 8 + 7 = 15; "&18" stops at the 8, which is no
  // octal digit, and leaves 1.
  const Case cases[] = {
      {"", 0},        {"    12345", 12345}, {" \t\n42", 42}, {"12 34", 12},     {"1,234", 1},
      {"abc", 0},     {"-17", -17},         {"+5", 5},       {"-", 0},          {".", 0},
      {"1.5", 1.5},   {".25", 0.25},        {"1.2.3", 1.2},  {"1.5E3", 1500},   {"1.5e+3", 1500},
      {"25D-1", 2.5}, {"2d2", 200},         {"7E", 7},       {"7E+", 7},        {"7Ex", 7},
      {"&H10", 16},   {"&hff", 255},        {"&HFFFF", -1},  {"&H7FFF", 32767}, {"&H8000", -32768},
      {"&H10000", 0}, {"&O17", 15},         {"&Q17", 15},    {"&17", 15},       {"&18", 1},
      {"&B101", 5},   {"&B102", 2},         {"&", 0},        {"&H", 0},         {"&X1", 0},
      {"  &H1F", 31}, {"1e-400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(TextToNumber, BeyondTheRangeOfANumberIsOverflow) {
  EXPECT_EQ(testing::ErrorRaisedBy([] { TextToNumber("1E400"); }), kOverflow);
  EXPECT_EQ(testing::ErrorRaisedBy([] { TextToNumber("-9D999"); }), kOverflow);
}

TEST(SizeFieldToNumber, AgreesWithTheFullGrammarAndTellsWholeNumbers) {
  struct Case {
    const char* field;
    bool exact;
  };
  // Exactness is judged on the value, not the spelling: 1.5E3 is the whole number 1500, and 120d-1
  // is 12. 9E15 lies below 2^53, about 9.007E15, and 9E16 above it. 1E-400 becomes 0, which is
  // whole.
  const Case cases[] = {
      {"", true},
      {"         ", true},
      {"    12345", true},
      {"999999999", true},
      {"  1,234  ", true},
      {"   12 34 ", true},
      {" -12", true},
      {"1.5", false},
      {"&HFF", true},
      {"&HFFFF", true},
      {"\t  77", true},
      {"000000012", true},
      {"1E5", true},
      {"12E2", true},
      {"1.5E3", true},
      {"25D-1", false},
      {"120d-1", true},
      {"  12abc", true},
      {"        0", true},
      {"-0", true},
      {"-0E5", true},
      {"9E15", true},
      {"9E16", false},
      {"1E-400", true},
      {"0.5", false},
      {"5.", true},
      {"+7E+", true},
      {"-.", true},
      {"1E22", false},
      {"0E99999", true},
      {"4503599627370496", true},
  };
  for (const Case& c : cases) {
    const SizeValue size = SizeFieldToNumber(c.field);
    const double general = TextToNumber(c.field);
    // The bits are compared because 0 and -0 are equal as doubles, so a lost sign in "-0" would go
    // unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(size.value), std::bit_cast<std::uint64_t>(general))
        << c.field;
    EXPECT_EQ(size.exact, c.exact) << c.field;
  }
  EXPECT_EQ(testing::ErrorRaisedBy([] { SizeFieldToNumber("1E400"); }), kOverflow);
}

// The fast reading of a size field takes exactly the fields of nine
// characters that are spaces followed by at least one digit, and reads them
// as the full conversion does: every field over a small alphabet, and every
// byte value at every place of a plain field.
TEST(ReadPlainSizeField, TakesExactlySpacesThenDigitsAndReadsThemAsTheGrammarDoes) {
  // Nine spaces are not plain: without a digit the search gives npos.
  auto is_plain = [](const std::string& field) {
    const std::size_t digits = field.find_first_not_of(' ');
    return field.size() == 9 && digits != std::string::npos &&
           field.find_first_not_of("0123456789", digits) == std::string::npos;
  };
  auto check = [&](const std::string& field) {
    std::uint64_t value = 0;
    const bool read = ReadPlainSizeField(field, value);
    EXPECT_EQ(read, is_plain(field)) << '"' << field << '"';
    if (read) {
      EXPECT_EQ(static_cast<double>(value), TextToNumber(field)) << '"' << field << '"';
    }
  };
  // "/" and ":" are the neighbours of "0" and "9" in ASCII, where a digit range that is off by one
  // would show.
  const std::string alphabet = " 09/:-";
  std::string field(9, ' ');
  // The step shares no factor with 6, so the first seven places still take every combination.
  for (std::size_t combination = 0; combination < 10077696; combination += 7) {  // 6^9, a seventh
    // The number is spelled in base 6, lowest digit first: 7 is 1 + 1 * 6 and gives "00" followed
    // by seven spaces.
    std::size_t rest = combination;
    for (char& c : field) {
      c = alphabet[rest % alphabet.size()];
      rest /= alphabet.size();
    }
    check(field);
  }
  for (const std::string plain : {"    12345", "987654321", "        7", " 10000000"}) {
    for (std::size_t place = 0; place < plain.size(); ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = plain;
        changed[place] = static_cast<char>(byte);
        check(changed);
      }
    }
  }
  check("12345678");    // too short
  check("1234567890");  // too long
}

}  // namespace
}  // namespace listgen
