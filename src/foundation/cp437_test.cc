#include "foundation/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace listgen {
namespace {

TEST(Cp437Names, ConvertToUtf16AndBack) {
  struct Case {
    const char* cp437;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"C:\\RBBS\\CATS.LST", u"C:\\RBBS\\CATS.LST"},
      {"K\x8eTS.LST", u"K\u00C4TS.LST"},                  // Ä
      {"\x81\x94\xe1\xff", u"\u00FC\u00F6\u00DF\u00A0"},  // ü ö ß and the no-break space
      {"A\x01\x7f", u"A\x01\x7f"},                        // controls stay controls in a name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameToUtf16(c.cp437), c.utf16) << c.cp437;
    EXPECT_EQ(NameFromUtf16(c.utf16), c.cp437) << c.cp437;
  }
}

TEST(Cp437Names, ACharacterTheCodePageLacksComesBackAsAQuestionMark) {
  EXPECT_EQ(NameFromUtf16(u"\u20AC.TXT"), "?.TXT");  // the euro sign
}

TEST(Cp437Glyphs, ControlBytesShowAsGlyphs) {
  EXPECT_EQ(GlyphOf(0x01), u'\u263A');
  EXPECT_EQ(GlyphOf(0x00), u' ');
  EXPECT_EQ(GlyphOf(0x7F), u'\u2302');
  EXPECT_EQ(GlyphOf(0xDB), u'\u2588');
  EXPECT_EQ(GlyphOf('A'), u'A');
}

TEST(Cp437Glyphs, TextComesOutInUtf8GlyphByGlyph) {
  // One, two and three bytes of UTF-8, side by side.
  std::string shown = "[";
  AppendGlyphs(shown, std::string("A\x81\xdb\x01\x00z", 6));
  EXPECT_EQ(shown, "[A\u00FC\u2588\u263A z");

  std::string every_byte;
  std::string one_by_one;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
    AppendGlyph(one_by_one, static_cast<unsigned char>(byte));
  }
  std::string at_once;
  AppendGlyphs(at_once, every_byte);
  EXPECT_EQ(at_once, one_by_one);
}

}  // namespace
}  // namespace listgen
