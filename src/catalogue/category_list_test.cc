#include "catalogue/category_list.h"

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;
using testing::MemoryInputFile;

/// Every field the reader gives before the data ends.
std::vector<std::string> Fields(const std::string& data) {
  MemoryInputFile file(data, 3);  // small chunks: fields cross buffer fills
  TextReader reader(file, 4);
  std::vector<std::string> fields;
  while (!reader.AtEndOfData()) fields.push_back(ReadField(reader));
  return fields;
}

TEST(ReadField, FieldRules) {
  using Fields_ = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string data;
    Fields_ fields;
  };
  // clang-format off
  const Case cases[] = {
      {"commas and CR LF", "12,UTL,Utilities\r\n", {"12", "UTL", "Utilities"}},
      {"leading spaces go, trailing stay", "  12 ,UTL", {"12 ", "UTL"}},
      {"tabs and LFs dropped inside", "U\tT\nL,x", {"UTL", "x"}},
      {"tab before a field is not skipped", "\tA", {"A"}},
      {"CR alone ends a field", "A\rB\rC", {"A", "B", "C"}},
      {"CR takes one LF only", "A\r\n\nB", {"A", "B"}},
      {"quoted field keeps commas and line ends", "\"a, b\r\nc\",next", {"a, b\r\nc", "next"}},
      {"after a quote blanks go, then the comma", "\"a\" \t\n,b", {"a", "b"}},
      {"after a quote a CR LF ends it", "\"a\"\r\nb", {"a", "b"}},
      {"after a quote another byte starts the next field", "\"a\"b,c", {"a", "b", "c"}},
      {"unclosed quote runs to the physical end", "\"abc\x1A" "def", {"abc\x1A" "def"}},
      {"end mark ends the data", "A,B\x1A,C,D", {"A", "B"}},
      {"empty line is an empty field", "A\r\n\r\nB", {"A", "", "B"}},
      {"line of spaces is an empty field", "A\r\n   \r\nB", {"A", "", "B"}},
      {"quote inside an unquoted field stays", "ab\"c,d", {"ab\"c", "d"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Fields(c.data), c.fields);
  }
}

TEST(ReadField, NoDataLeftIsError62) {
  // clang-format off
  for (std::string data : {"", "   ", "\x1A", "  \x1A" "more"}) {
    // clang-format on
    MemoryInputFile file(data);
    TextReader reader(file);
    EXPECT_EQ(ErrorRaisedBy([&] { ReadField(reader); }), kInputPastEnd) << data;
  }
}

TEST(ReadField, FieldBeyondTheTextLimitIsError14) {
  MemoryInputFile file(std::string(kMaxTextLength + 1, 'x'));
  TextReader reader(file);
  EXPECT_EQ(ErrorRaisedBy([&] { ReadField(reader); }), kOutOfStringSpace);
}

class CategoryListTest : public testing::MemoryPhaseTest {
 protected:
  /// Reads `list` as the category list; the error number raised, or 0.
  int Read(const std::string& list) {
    files_.Add("CATS.LST", list);
    state_.settings.CATDIR = "CATS.LST";
    return ErrorRaisedBy([&] { ReadCategoryList(state_); });
  }
};

TEST_F(CategoryListTest, RecordsGoToSlotsFromOne) {
  struct Slot {
    std::string dir_number, code, description;
    bool operator==(const Slot&) const = default;
  };
  struct Case {
    const char* what;
    std::string list;
    std::vector<Slot> slots;  // 1 to CategoryCount
  };
  // clang-format off
  const Case cases[] = {
      {"one record a line", "12,UTL,Utilities\r\n7,GAM,\"Games, puzzles\"\r\n",
       {{"12", "UTL", "Utilities"}, {"7", "GAM", "Games, puzzles"}}},
      {"records are counted by fields, not lines", "1,A,One,2,B,Two\r\n3\r\nC\r\nThree",
       {{"1", "A", "One"}, {"2", "B", "Two"}, {"3", "C", "Three"}}},
      {"a code with a comma is counted, its slot left empty",
       "1,\"A,B\",Skipped\r\n2,UTL,Kept\r\n", {{"", "", ""}, {"2", "UTL", "Kept"}}},
      {"an empty line shifts the fields", "1,A,One\r\n\r\n2,B\r\n",
       {{"1", "A", "One"}, {"", "2", "B"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.table = CategoryTable();
    ASSERT_EQ(Read(c.list), 0);
    std::vector<Slot> slots;
    for (std::int64_t slot = 1; slot <= state_.CategoryCount; ++slot) {
      const Category& category = state_.table[slot];
      slots.push_back({category.DirNumber, category.CategoryCode, category.Description});
    }
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(state_.table[0].CategoryCode, "") << "slot 0 is never used";
    EXPECT_EQ(state_.input, nullptr) << "no file left open";
  }
}

TEST_F(CategoryListTest, EndsAndErrors) {
  struct Case {
    const char* what;
    std::string list;
    int error;
    std::int64_t count;
  };
  std::string list400, list401, list401_skipped;
  for (int i = 1; i <= 400; ++i) list400 += std::to_string(i % 1000) + ",C,D\r\n";
  list401 = list400 + "401,C,D\r\n";
  list401_skipped = list400 + "401,\"C,D\",E\r\n";
  // clang-format off
  const Case cases[] = {
      {"empty file", "", 0, 0},
      {"starts with the end mark", "\x1A" "1,A,B\r\n", 0, 0},
      {"last record without line end", "1,A,B", 0, 1},
      {"end mark after the last line end", "1,A,B\r\n\x1A", 0, 1},
      {"ends with an empty line", "1,A,B\r\n\r\n", 62, 2},
      {"ends inside a record", "1,A", 62, 1},
      {"400 records", list400, 0, 400},
      {"401 records", list401, 9, 401},
      {"401st record skipped: stored nowhere, counted", list401_skipped, 0, 401},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.CategoryCount = -1;
    EXPECT_EQ(Read(c.list), c.error);
    EXPECT_EQ(state_.CategoryCount, c.count);
  }
}

TEST_F(CategoryListTest, WarnsWhereLineFeedsOrUtf8LoseWhatTheListMeant) {
  const std::string lf_hint = "convert it to CR LF with: sed -i 's/\\r*$/\\r/' 'CATDIR CATS.LST'";
  const std::string iconv_hint =
      "which the bulletin shows as other letters; convert the list to code page 437 with: "
      "iconv -f UTF-8 -t CP437 'CATDIR CATS.LST' > 'CATDIR CATS.LST'.437 && "
      "mv 'CATDIR CATS.LST'.437 'CATDIR CATS.LST'";
  struct Case {
    const char* what;
    std::string list;
    std::string warning;  // its start, or empty for none
  };
  // clang-format off
  const Case cases[] = {
      {"LF lines, quoted descriptions: every record read", "1,A,\"One\"\n2,B,\"Two\"\n", ""},
      {"LF lines, one record short", "1,A,One\n2,B,Two\n3,C,Three\n4,D,Four\n",
       "CATDIR CATS.LST: its lines end in LF alone, which ends no field, so its fields run on "
       "across the lines (3 records from 4 lines); " + lf_hint},
      {"LF lines, failing", "1,A,One\n2,B,Two\n",
       "CATDIR CATS.LST: its lines end in LF alone, which ends no field, so its fields run on "
       "across the lines until the list ends inside a record; " + lf_hint},
      {"blank LF lines count for nothing", "1,A,\"One\"\n\n   \n2,B,\"Two\"\n", ""},
      {"CR LF lines", "1,A,One\r\n2,B,Two\r\n", ""},
      {"UTF-8 in two descriptions", "1,A,Caf\xC3\xA9\r\n2,B,\xE2\x80\x94\r\n",
       "CATDIR CATS.LST: 2 descriptions hold UTF-8 (the first: category 1, \"Caf\u251c\u2310\"), " +
       iconv_hint},
      {"code page 437 letters", "1,A,Espa\xA4ol M\x81sica \xC9\xCD\xBB\r\n", ""},
      {"a box corner before a letter is no UTF-8", "1,A,\xC2\x82\r\n", ""},
      {"UTF-8 of a sign", "1,A,\xC2\xA9 1995\r\n",
       "CATDIR CATS.LST: 1 description holds UTF-8 (the first: category 1, "
       "\"\u252c\u2310 1995\"), " + iconv_hint},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.diagnostics = Diagnostics();
    Read(c.list);
    const std::vector<std::string> lines = state_.diagnostics.Lines();
    if (c.warning.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>());
    } else {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "listgen: warning: " + c.warning);
    }
  }
}

TEST_F(CategoryListTest, CountLineInThreeColoursWithTheNumberInColumn52) {
  ASSERT_EQ(Read("1,A,B\r\n2,C,D\r\n"), 0);
  std::string row = console_.RowText(1);
  EXPECT_EQ(row.substr(0, 53), "Number of Categories to process .................: 2 ");
  EXPECT_EQ(console_.At(1, 1).foreground, 11);
  EXPECT_EQ(console_.At(1, 33).foreground, 5);
  EXPECT_EQ(console_.At(1, 52).foreground, 14);
  EXPECT_EQ(console_.row(), 2);
}

}  // namespace
}  // namespace listgen
