/*
 * Checks that unprintable bytes become visible escapes, and that DOS text and host paths follow
 * different rules for bytes above 0x7F.
 */
#include "foundation/printable.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

TEST(Printable, ControlBytesEscapedHighBytesAsGlyphsLongTextsCut) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The limit is 60 characters: 61 become 57 and three dots, while exactly 60 stay whole. The
  // escape case passes its length, 6, because it holds a NUL.
  const Case cases[] = {
      {"CATS.LST", "CATS.LST"},
      {"A\tB\r\n", "A\\tB\\r\\n"},
      {std::string("\x1b[2J\x00\x7f", 6), "\\x1B[2J\\x00\\x7F"},
      {"M\x81SICA", "M\xC3\xBCSICA"},  // code page 437 u-umlaut
      {std::string(61, 'x'), std::string(57, 'x') + "..."},
      {std::string(60, 'y'), std::string(60, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

TEST(PrintableHostText, ValidUtf8StaysEverythingElseIsEscaped) {
  EXPECT_EQ(PrintableHostText("/srv/r\xC3\xA4t/\xE2\x82\xAC"), "/srv/r\xC3\xA4t/\xE2\x82\xAC");
  // The literal is split because "b" would otherwise be read as another hex digit of \xFF.
  EXPECT_EQ(PrintableHostText("a\xFF"
                              "b\xC3"),
            "a\\xFFb\\xC3")
      << "a stray and a cut sequence";
  EXPECT_EQ(PrintableHostText("\xC0\xAF"), "\\xC0\\xAF") << "an overlong form";
  EXPECT_EQ(PrintableHostText("\xED\xA0\x80"), "\\xED\\xA0\\x80") << "a surrogate";
  EXPECT_EQ(PrintableHostText("x\ny"), "x\\ny");
}

}  // namespace
}  // namespace listgen
