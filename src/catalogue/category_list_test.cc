/*
 * Checks the reading of the category list from single fields up to the warnings a whole list
 * brings. Fields and Places run raw bytes through a TextReader in small pieces, to test how fields
 * are cut and where they stood. The CategoryListTest fixture instead stores a list as a file in
 * memory, runs ReadCategoryList on it and leaves table, count, diagnostics and console to be
 * looked at. Most tests loop over a table of cases on one shared state, so they reset what would
 * otherwise carry over from one case to the next.
 */
#include "catalogue/category_list.h"

#include <gtest/gtest.h>

#include "catalogue/input_warnings.h"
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

// The cases differ mostly in which separator is consumed and when. In "a" \t\n,b the blanks and
// one comma go with the quoted field; were the comma left, an empty field would come before b. In
// A\r\n\nB the CR takes the first LF, and the second is dropped inside the next field, so no empty
// field appears. An unquoted field stops at the end mark, while an open quote runs past it.
TEST(ReadField, FieldRules) {
  using Fields_ = std::vector<std::string>;
  struct Case {
    const char* what;
    // Literals are split after \x1A where a hex digit follows, since the escape would otherwise
    // take in the letters of "def" as well.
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

// Spaces are skipped before the check for data, so a text of spaces fails like an empty one, and
// so do spaces before an end mark, whatever follows it. An empty list never gets this far, as
// ReadRecords asks AtEndOfData before it starts a record.
TEST(ReadField, NoDataLeftIsError62) {
  // clang-format off
  for (std::string data : {"", "   ", "\x1A", "  \x1A" "more"}) {
    // clang-format on
    MemoryInputFile file(data);
    TextReader reader(file);
    EXPECT_EQ(ErrorRaisedBy([&] { ReadField(reader); }), kInputPastEnd) << data;
  }
}

// One character over the limit, with no separator. FieldReader has no length check of its own, so
// this shows that the failure comes through from the reader's appending.
TEST(ReadField, FieldBeyondTheTextLimitIsError14) {
  MemoryInputFile file(std::string(kMaxTextLength + 1, 'x'));
  TextReader reader(file);
  EXPECT_EQ(ErrorRaisedBy([&] { ReadField(reader); }), kOutOfStringSpace);
}

// GoogleTest builds a new fixture for each test, not for each case: the state lives on through a
// test's loop.
class CategoryListTest : public testing::MemoryPhaseTest {
 protected:
  /// Reads `list` as the category list; the error number raised, or 0.
  int Read(const std::string& list) {
    // The expected warnings spell this name out as "CATDIR CATS.LST", so a change here must be
    // made in those texts too.
    files_.Add("CATS.LST", list);
    state_.settings.CATDIR = "CATS.LST";
    return ErrorRaisedBy([&] { ReadCategoryList(state_); });
  }
};

// Commas and line ends separate fields alike: the second list holds nine fields on four lines and
// gives three records. In the last, the empty line becomes the directory number of record 2, and 2
// and B move one place on. With 3 + 1 + 2 fields the list still ends on a whole record, so no
// error is raised.
TEST_F(CategoryListTest, RecordsGoToSlotsFromOne) {
  struct Slot {
    std::string dir_number, code, description;
    // EXPECT_EQ on the two vectors needs this comparison.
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
    // Stops the test on an error, as the count would then take in a record that was never stored.
    ASSERT_EQ(Read(c.list), 0);
    std::vector<Slot> slots;
    // Runs to the count, so a skipped record shows up as an empty slot instead of being passed
    // over.
    for (std::int64_t slot = 1; slot <= state_.CategoryCount; ++slot) {
      const Category& category = state_.table[slot];
      slots.push_back({category.DirNumber, category.CategoryCode, category.Description});
    }
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(state_.table[0].CategoryCode, "") << "slot 0 is never used";
    EXPECT_EQ(state_.input, nullptr) << "no file left open";
  }
}

// The count takes in the record at which the reading failed. After 1,A,B and an empty line, that
// line is field 1 of record 2; no data is left for field 2, so 62 is raised with a count of 2. The
// table takes 400 records: the 401st raises 9 when its slot is looked up, but with a comma in its
// code it is skipped before that and only counted.
TEST_F(CategoryListTest, EndsAndErrors) {
  struct Case {
    const char* what;
    std::string list;
    int error;
    std::int64_t count;
  };
  std::string list400, list401, list401_skipped;
  // The remainder changes nothing up to 400, so the directory numbers are 1 to 400.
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
    // A value no reading gives, so the expected 0 for an empty file must have been set by the
    // reading itself.
    state_.CategoryCount = -1;
    EXPECT_EQ(Read(c.list), c.error);
    EXPECT_EQ(state_.CategoryCount, c.count);
  }
}

// Four LF lines of plain fields run together as 1, A, One2, B, Two3, C, Three4, D, Four: nine
// fields, so three records and no error. Two such lines give five fields and fail. With quoted
// descriptions the LF goes after the closing quote, so every record is read and no warning is due.
// Of the UTF-8 cases, C2 82 is left out because a second byte below A0 after C2 may be two code
// page 437 characters, while C2 A9 counts.
TEST_F(CategoryListTest, WarnsWhereLineFeedsOrUtf8LoseWhatTheListMeant) {
  const std::string lf_hint = "convert it to CR LF with: sed -i 's/\\r*$/\\r/' 'CATDIR CATS.LST'";
  // The command names the label and not a path, which is what WarnOfUtf8Descriptions falls back on
  // when the file has an empty host path.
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
    // Warnings add up in the diagnostics, so those of the case before must go.
    state_.diagnostics = Diagnostics();
    // The error number is ignored here: one of the lists fails, and its warning is due all the
    // same.
    Read(c.list);
    const std::vector<std::string> lines = state_.diagnostics.Lines();
    if (c.warning.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>());
    } else {
      ASSERT_FALSE(lines.empty());
      // The first line is enough, as WarnOfList and WarnOfFailedList give the LF warning, and
      // WarnOfList the UTF-8 one, before those on layout and shared codes.
      EXPECT_EQ(lines.front(), "listgen: warning: " + c.warning);
    }
  }
}

/// Where each field of `data` stood, as the reader tells it.
std::vector<FieldPlace> Places(const std::string& data) {
  MemoryInputFile file(data, 3);
  TextReader reader(file, 4);
  FieldReader fields(reader);
  std::vector<FieldPlace> places;
  while (!reader.AtEndOfData()) {
    FieldPlace place;
    fields.Read(place);
    places.push_back(place);
  }
  return places;
}

TEST(FieldReader, TellsTheLineAndKindOfEachField) {
  // Mirrors FieldPlace, which has no comparison, in the order the cases list their values.
  struct Place {
    std::uint64_t line;
    bool starts_line, quoted;
    std::uint64_t quote_end;
    bool blank_line;
    bool operator==(const Place&) const = default;
  };
  struct Case {
    const char* what;
    std::string data;
    std::vector<Place> places;
  };
  // clang-format off
  const Case cases[] = {
      {"one record a line", "1,A,B\r\n2,C,D",
       {{1, true, false, 0, false}, {1, false, false, 0, false}, {1, false, false, 0, false},
        {2, true, false, 0, false}, {2, false, false, 0, false}, {2, false, false, 0, false}}},
      {"blank lines and blanks before a field", "A\r\n\r\n \t \r\n  B,",
       {{1, true, false, 0, false}, {2, true, false, 0, true}, {3, true, false, 0, true},
        {4, true, false, 0, false}}},
      {"an empty field after a comma is no blank line", "A,\r\nB",
       {{1, true, false, 0, false}, {1, false, false, 0, false}, {2, true, false, 0, false}}},
      {"quotes closed on their line, later, and never", "\"a\"\r\n\"b\r\nc\",\"d\r\n",
       {{1, true, true, 1, false}, {2, true, true, 3, false}, {3, false, true, 0, false}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Place> places;
    for (const FieldPlace& p : Places(c.data)) {
      places.push_back({p.line, p.starts_line, p.quoted, p.quote_end, p.blank_line});
    }
    EXPECT_EQ(places, c.places);
  }
}

TEST_F(CategoryListTest, NamesTheLineWhereTheRecordsFallOutOfStep) {
  // Ends the warning for a list that was read to its end; the cause of a failure goes without it.
  const std::string later = "the categories from there on are read wrongly";
  struct Case {
    const char* what;
    std::string list;
    int error;
    std::string said;  // the failure's cause, or the warning; empty for none
  };
  // clang-format off
  const Case cases[] = {
      {"one record a line", "1,A,a\r\n2,B,\"b, c\"\r\n3,C,c", 0, ""},
      {"two records on one line", "1,A,a,2,B,b\r\n3,C,c\r\n", 0, ""},
      {"one field a line", "1\r\nA\r\n\r\n2\r\nB\r\nb\r\n", 0, ""},
      {"an empty line", "1,A,a\r\n2,B,b\r\n\r\n3,C,c\r\n4,D,d\r\n", 62,
       "the records first fall out of step on line 3, which is blank, and a blank line reads "
       "as one field"},
      {"a last line of blanks", "1,A,a\r\n  ", 62,
       "the records first fall out of step on line 2, which is blank, and a blank line reads "
       "as one field"},
      {"a comma in a description", "1,A,a\r\n2,B,b, c\r\n3,C,c\r\n", 62,
       "the records first fall out of step on line 2, which holds 4 fields, not 3 (a "
       "description that holds a comma needs quotes)"},
      {"a record short of a field", "1,A,a\r\n2,B\r\n3,C,c\r\n4,D,d\r\n", 62,
       "the records first fall out of step on line 2, which holds only 2 fields of a record's 3"},
      {"a quote closed on a later line", "1,A,a\r\n2,B,\"b\r\n3,C,\"c\"\r\n", 62,
       "the records first fall out of step on line 2, which opens a quote that only line 3 "
       "closes"},
      {"a quote never closed, the rest taken in", "1,A,a\r\n2,B,\"b\r\n3,C,c\r\n", 0,
       "CATDIR CATS.LST: the records fall out of step on line 2, which opens a quote that is "
       "not closed; " + later},
      {"a comment line first", "; categories\r\n1,A,a\r\n2,B,b\r\n3,C,c\r\n", 62,
       "the records first fall out of step on line 1, which holds only 1 field of a record's 3"},
      {"one field a line, then two", "1\r\nA\r\na, b\r\n2\r\nB\r\n", 0,
       "CATDIR CATS.LST: the records fall out of step on line 3, which holds 2 fields, where "
       "the other lines hold one each; " + later},
      {"LF line ends alone: their own warning tells", "1,A,a\n2,B,b\n3,C,c\n", 62, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the subject's cause as well, which would otherwise stay from a failed case before.
    state_.diagnostics = Diagnostics();
    EXPECT_EQ(Read(c.list), c.error);
    // A failed reading puts the text into the subject's cause, to go with the error; a finished
    // one gives it as a warning line.
    if (c.error != 0) {
      EXPECT_EQ(state_.diagnostics.subject.cause, c.said);
      continue;
    }
    std::string warned;
    for (const std::string& line : state_.diagnostics.Lines()) {
      // Picks out the one warning under test, whatever others the list brings.
      if (line.find("fall out of step") != std::string::npos) warned = line;
    }
    EXPECT_EQ(warned, c.said.empty() ? "" : "listgen: warning: " + c.said);
  }
}

// Whole warning lists are compared, so their order matters too. Shared codes are listed by their
// second slot: GAM repeats in slot 3 and UTL in slot 4, so GAM comes first although UTL holds slot
// 1. The code utl differs from UTL, and the two UT are not called shared, as codes of another
// length than 3 get a warning of their own. A byte order mark is told of whether the reading fails
// or not.
TEST_F(CategoryListTest, WarnsOfWhatTheReadingCannotTell) {
  const std::string w = "listgen: warning: CATDIR CATS.LST: ";
  const std::string shared = " given to more than one category (the first again: line ";
  const std::string twice =
      "; each of these categories counts the code's files, so Total Files counts them more "
      "than once";
  // Eight lines without a comma are eight fields, so record 3 lacks its last one and 62 is raised.
  // All the fields look like listing lines, well over the quarter that WarnOfStart asks for.
  std::string listing;
  for (int i = 0; i < 8; ++i) {
    listing += "F" + std::to_string(i) + ".ZIP       " + "    12345 01-02-95 A file UTL\r\n";
  }
  struct Case {
    const char* what;
    std::string list;
    int error;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const Case cases[] = {
      {"a good list", "1,UTL,Utilities\r\n2,GAM,Games\r\n", 0, {}},
      {"a byte order mark",
       "\xEF\xBB\xBF" "1,UTL,Utilities\r\n", 0,
       {w + "line 1 starts with a UTF-8 byte order mark, which becomes part of the first "
            "directory number; save the file without the mark"}},
      {"a byte order mark, then a failure", "\xEF\xBB\xBF" "1,UTL\r\n", 62,
       {w + "line 1 starts with a UTF-8 byte order mark, which becomes part of the first "
            "directory number; save the file without the mark"}},
      {"one code twice", "1,UTL,Utilities\r\n2,GAM,Games\r\n3,UTL,More\r\n", 0,
       {w + "1 code is" + shared + "3): \"UTL\" to category 1 (Utilities) and category 3 "
            "(More)" + twice}},
      {"two codes, one of them thrice",
       "1,UTL,U\r\n2,GAM,G\r\n3,GAM,H\r\n4,UTL,V\r\n5,UTL,W\r\n6,utl,x\r\n7,UT,y\r\n8,UT,z\r\n",
       0,
       {w + "2 codes are" + shared + "3): \"GAM\" to category 2 (G) and category 3 (H); \"UTL\" "
            "to category 1 (U), category 4 (V) and category 5 (W)" + twice,
        w + "2 category codes are not 3 characters long, so no line ending in a 3-character "
            "code matches them: \"UT\" (category 7), \"UT\" (category 8)"}},
      {"a listing for a list", listing, 62,
       {w + "8 lines look like lines of an FMS listing, with a size in columns 13 to 21 and a "
            "code at the end (the first: line 1); CATDIR and FMSDIR may be swapped in "
            "LISTGEN.CFG"}},
      {"a description with a size in its columns", "1,UTL,Utilities   12345 dated UTL\r\n", 0,
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.diagnostics = Diagnostics();
    // The warning about swapped settings names this file.
    state_.settings.ConfigFileName = "LISTGEN.CFG";
    EXPECT_EQ(Read(c.list), c.error);
    // The warning on code length comes from this separate call, made after the reading, so it
    // stands last in the expected lines.
    if (c.error == 0) WarnOfCategoryCodes(state_);
    EXPECT_EQ(state_.diagnostics.Lines(), c.warnings);
  }
}

// The label with its closing space is 32 characters long, so the dots start in column 33 and their
// colour is checked there. After 17 dots, a colon and a space, the number falls in column 52.
TEST_F(CategoryListTest, CountLineInThreeColoursWithTheNumberInColumn52) {
  ASSERT_EQ(Read("1,A,B\r\n2,C,D\r\n"), 0);
  std::string row = console_.RowText(1);
  EXPECT_EQ(row.substr(0, 53), "Number of Categories to process .................: 2 ");
  EXPECT_EQ(console_.At(1, 1).foreground, 11);
  EXPECT_EQ(console_.At(1, 33).foreground, 5);
  EXPECT_EQ(console_.At(1, 52).foreground, 14);
  // The line was ended, so the next output starts on row 2.
  EXPECT_EQ(console_.row(), 2);
}

}  // namespace
}  // namespace listgen
