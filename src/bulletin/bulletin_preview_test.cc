/*
 * Checks ShowBulletin on byte strings and PreviewBulletin on files held in memory, both through a
 * record that turns the output into one text. In the expected texts "<9:cd>" is plain text in
 * colour 9, "[A:{CN]" a marked code in colour A, a newline an ended line and "$" the finish. The
 * colours are hex digits.
 */
#include "bulletin/bulletin_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "styled_record.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;
using testing::StyledRecord;

std::string Shown(std::string_view bulletin) {
  StyledRecord record;
  ShowBulletin(bulletin, record);
  return record.shown;
}

// In "{X{C{CG{{C9y{" a brace that opens no code moves the search on by one character only, so the
// "{C9" at offset 8 is found right behind the stray brace at 7. The last case gives its lengths, 4
// and 10, because a zero byte would otherwise end the literal.
TEST(ShowBulletin, ColoursCodesAndLines) {
  struct Case {
    const char* what;
    std::string bulletin;
    std::string shown;
  };
  // clang-format off
  const Case cases[] = {
      {"light grey until the first code", "ab{C9cd\r\n", "<7:ab><9:cd>\n$"},
      {"a colour holds on the next lines", "{CD\xC9\r\nx\r\n", "<D:\xC9>\n<D:x>\n$"},
      {"every hex digit", "{C0a{C5b{CAc{CFd", "<0:a><5:b><A:c><F:d>\n$"},
      {"codes in a row show nothing between them", "{C9{CE{CBx", "<B:x>\n$"},
      {"{CN and {RC marked in the colour of their place", "{CAFor: {CN {CEx{RC\r\n",
       "<A:For: >[A:{CN]<A: ><E:x>[E:{RC]\n$"},
      {"a lower-case digit is text", "{Cax{c9", "<7:{Cax{c9>\n$"},
      {"other braces are text", "{X{C{CG{{C9y{", "<7:{X{C{CG{><9:y{>\n$"},
      {"a code cut by the line end is text", "{C\r\n9x", "<7:{C>\n<7:9x>\n$"},
      {"a code at the very end", "ab{C", "<7:ab{C>\n$"},
      {"a line end at the end adds no line", "a\r\nb\r\n", "<7:a>\n<7:b>\n$"},
      {"the last line without a line end", "a\r\nb", "<7:a>\n<7:b>\n$"},
      {"a CR alone ends a line", "a\rb\r", "<7:a>\n<7:b>\n$"},
      {"a lone LF is a glyph, one after a CR is taken", "a\nb\r\n\nc",
       "<7:a\nb>\n<7:\nc>\n$"},
      {"empty lines", "\r\n\r\n", "\n\n$"},
      {"the end-of-file mark ends the data", "a\r\nb\x1A{CN\r\n", "<7:a>\n<7:b>\n$"},
      {"an empty bulletin", "", "$"},
      {"every other byte is text", std::string("\x00\x07\x1B\xFF", 4),
       std::string("<7:\x00\x07\x1B\xFF>\n$", 10)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(c.bulletin), c.shown);
  }
}

class PreviewBulletinTest : public testing::MemoryPhaseTest {
 protected:
  PreviewBulletinTest() { state_.settings.OUTPUTFILE = "BULLETIN.TXT"; }
  StyledRecord record_;
};

TEST_F(PreviewBulletinTest, ShowsTheFileAndClosesIt) {
  // Reads of at most 3 bytes part the CR from its LF; the lines are cut only once all bytes are
  // gathered.
  files_.Add("BULLETIN.TXT", "{CEhello\r\n", 3);
  PreviewBulletin(state_, record_);
  EXPECT_EQ(record_.shown, "<E:hello>\n$");
  EXPECT_EQ(state_.input, nullptr);
}

TEST_F(PreviewBulletinTest, AMissingFileIsError53AndShowsNothing) {
  EXPECT_EQ(ErrorRaisedBy([&] { PreviewBulletin(state_, record_); }), kFileNotFound);
  // Reading fails before ShowBulletin starts, so not even the "$" is recorded.
  EXPECT_EQ(record_.shown, "");
}

TEST_F(PreviewBulletinTest, AFileOverTheLargestPreviewIsError14) {
  // Exactly 1048576 bytes still pass, as only a sum above the limit raises; one byte more is
  // refused.
  files_.Add("BULLETIN.TXT", std::string(kLargestPreview, 'x'), 65536);
  EXPECT_EQ(ErrorRaisedBy([&] { PreviewBulletin(state_, record_); }), 0);
  // Without this the first preview's text would fail the last check.
  record_.shown.clear();
  files_.Add("BULLETIN.TXT", std::string(kLargestPreview + 1, 'x'), 65536);
  EXPECT_EQ(ErrorRaisedBy([&] { PreviewBulletin(state_, record_); }), kOutOfStringSpace);
  EXPECT_EQ(record_.shown, "");
}

}  // namespace
}  // namespace listgen
