// A sysop's likely mistakes on whole runs in memory: what the run refuses,
// what it says on the error stream, and the dry run that tries a board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "mistake_boards.h"
#include "tried_board.h"

namespace listgen {
namespace {

using testing::BoardConfiguration;
using testing::CategoryLines;
using testing::CrLfLines;
using testing::FiguresByTheRules;
using testing::FiguresIn;
using testing::kGoodCategories;
using testing::ListedCategory;
using testing::ListingLine;
using testing::TriedBoard;
using testing::TrimmedRow;
using testing::WithoutLocations;

/// `line` with its size moved one column to the right.
std::string Shifted(std::string line) { return line.insert(12, " "); }

// Each row points OUTPUTFILE at a file the same run reads: the configuration, the category list or
// the listing. The run has to notice this before it opens the bulletin for writing, as replacing
// that file would destroy its own input.
TEST(Mistakes, ABulletinThatIsAnInputEndsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* output;
    // The words by which the error line refers to the input. CATS.LST and FMS.LST are named
    // together with the key that sets them, while the configuration file has no key and is
    // described instead.
    std::string named;
  };
  const Case cases[] = {
      {"BOARD.CFG", "the configuration file BOARD.CFG"},
      {"CATS.LST", "CATDIR CATS.LST"},
      {"FMS.LST", "FMSDIR FMS.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // The third line is the only one that varies. The two input keys keep their usual values, so
    // the clash with OUTPUTFILE is the sole mistake in each row.
    TriedBoard board(
        CrLfLines({"CATDIR CATS.LST", "FMSDIR FMS.LST", std::string("OUTPUTFILE ") + c.output}));
    // Taken before the run, so that the comparison below also catches a file that was emptied or
    // rewritten, which the status alone would not show.
    const auto before = board.Contents();
    EXPECT_EQ(board.Run(), 55);
    EXPECT_EQ(board.Contents(), before);
    // The screen carries only the short error text. The explanation with the file names goes to
    // the error stream, checked next.
    EXPECT_EQ(TrimmedRow(board.console, 1), " ERROR 55, FILE IS OPEN");
    // The whole list is compared, not just its last line, so an extra warning ahead of the error
    // would fail the row too.
    EXPECT_EQ(board.errors.lines,
              std::vector<std::string>{"listgen: OUTPUTFILE " + std::string(c.output) +
                                       ": it is the same file as " + c.named +
                                       ", which the bulletin would replace; name a file of its "
                                       "own: error 55 (FILE IS OPEN)"});
  }
}

// Each board is run twice, first with --check and then for real, and the two runs must agree on
// status, on three screen rows and on the error stream. The dry run must also leave the files as
// they were. This holds for runs that succeed as well as for those that fail.
TEST(Mistakes, TheDryRunEndsAsTheRunWouldAndChangesNoFile) {
  struct Case {
    const char* what;
    // Held by value, so each row owns its files, screen and error stream, and what one row's real
    // run writes cannot reach another row.
    TriedBoard board;
    int status;
  };
  // The array is not const, since running a board changes it and the last row still gets its
  // warning below. The failing rows stop at different points: a listing that does not exist (53),
  // a record "1,UTL" with two of its three fields (62), a description of 52 characters (5), and a
  // bulletin that is also the listing (55).
  Case cases[] = {
      {"a good board", TriedBoard(), 0},
      {"a missing listing", TriedBoard(BoardConfiguration({"FMSDIR NONE.LST"})), 53},
      {"a record short of fields", TriedBoard(BoardConfiguration(), "1,UTL\r\n"), 62},
      {"a description too long", TriedBoard(BoardConfiguration(), "1,UTL," + std::string(52, 'D')),
       5},
      {"the listing as the bulletin", TriedBoard(BoardConfiguration({"OUTPUTFILE FMS.LST"})), 55},
      {"a warning of the host's file system", TriedBoard(), 0},
  };
  // Index 5 is the last row, the one described as a warning of the file system. A row inserted
  // before it moves that row, and this index has to move with it.
  cases[5].board.files.warnings = {"FMSDIR: two names match FMS.LST"};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = c.board.Contents();
    // The dry run has to come first. The real run may replace the bulletin, and the dry run would
    // then be tried on a board other than the one set up in the table.
    EXPECT_EQ(c.board.Run({"--check", "BOARD.CFG"}), c.status);
    EXPECT_EQ(c.board.Contents(), before);
    // Copied now, because the real run below draws on the same console and would overwrite these
    // rows.
    const std::vector<std::string> checked_screen = {TrimmedRow(c.board.console, 1),
                                                     TrimmedRow(c.board.console, 11),
                                                     TrimmedRow(c.board.console, 13)};
    // A copy for the same reason. The final comparison also relies on Run starting with an empty
    // error stream: if lines piled up, a row with one error line would hold two after the second
    // run and fail.
    const std::vector<std::string> checked_errors = c.board.errors.lines;
    // Searches for each warning rather than comparing the whole stream, so the order among other
    // lines does not matter here. A row without warnings passes through the loop with nothing to
    // check.
    for (const std::string& warning : c.board.files.warnings) {
      EXPECT_NE(
          std::find(checked_errors.begin(), checked_errors.end(), "listgen: warning: " + warning),
          checked_errors.end());
    }
    // The same board with the same configuration name but without --check, so any difference from
    // here on comes from the option alone.
    EXPECT_EQ(c.board.Run({"BOARD.CFG"}), c.status);
    EXPECT_EQ(checked_screen, (std::vector<std::string>{TrimmedRow(c.board.console, 1),
                                                        TrimmedRow(c.board.console, 11),
                                                        TrimmedRow(c.board.console, 13)}));
    EXPECT_EQ(checked_errors, c.board.errors.lines);
  }
}

// Tells by the bulletin whether a command line was taken as a dry run: a real run replaces the old
// bulletin, a dry run leaves it. One board serves all the rows, so its bulletin is put back before
// each of them.
TEST(Mistakes, OnlyCheckAloneOrWithOneNameIsTheDryRun) {
  TriedBoard board;
  // Any other command tail names the configuration file, as ever.
  for (const char* name : {"LISTGEN.CFG", "BOARD.CFG --check", "--check BOARD.CFG X"}) {
    // Files that bear the whole command tail as their name, such as "BOARD.CFG --check". Without
    // them, a tail read as a file name would end in a missing file, the old bulletin would stay,
    // and the run would look like a dry run.
    board.files.Add(name, BoardConfiguration());
  }
  struct Case {
    std::vector<std::string> arguments;
    // Whether the bulletin is expected to differ from the old one after the run.
    bool written;
  };
  // --check counts only when it comes first and has at most one name after it. With the name in
  // front, or with a further word X behind, the tail is one long file name and the run writes.
  const Case cases[] = {
      {{"--check"}, false},
      {{"--check", "BOARD.CFG"}, false},
      {{"--check", "A.B"}, false},  // shorter than 5: LISTGEN.CFG, as ever
      {{"BOARD.CFG", "--check"}, true},
      {{"--check", "BOARD.CFG", "X"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    // An earlier row may have replaced the bulletin, so without this a later dry run would find
    // new text there and seem to have written it.
    board.files.Add("BULLETIN.TXT", TriedBoard::kOldBulletin);
    board.Run(c.arguments);
    // Compares content, not the status, which this test ignores. A bulletin that had vanished
    // would also count as written, since a missing value differs from the old text.
    EXPECT_EQ(board.files.Contents("BULLETIN.TXT") != TriedBoard::kOldBulletin, c.written);
  }
}

// A read failure has to say where it happened: the record and field for the category list, the
// line number for the configuration. For the list it also names the line where the records first
// went wrong, which can lie before the place where reading stopped.
TEST(Mistakes, AFailureToReadNamesTheLineOrTheRecord) {
  struct Case {
    const char* what;
    TriedBoard board;
    // The last line expected on the error stream. Lines before it are not compared.
    std::string line;
  };
  // In the first row "1,UTL,U" fills record 1, and "2,GAM" leaves record 2 with 2 of its 3 fields
  // when the data ends. The two rows with 70000 characters exceed the limit of 65536 once in a
  // quoted field and once in a configuration line. Both end in error 14, but the messages count
  // differently, one by record and field, the other by line.
  Case cases[] = {
      {"a record of two fields", TriedBoard(BoardConfiguration(), "1,UTL,U\r\n2,GAM\r\n"),
       "listgen: CATDIR CATS.LST: the file ends inside record 2, which has 2 of its 3 fields; the "
       "records first fall out of step on line 2, which holds only 2 fields of a record's 3: "
       "error 62 (UNEXPECTED END OF FILE)"},
      {"a last line of blanks", TriedBoard(BoardConfiguration(), "1,UTL,U\r\n   "),
       "listgen: CATDIR CATS.LST: the file ends inside record 2, which has 0 of its 3 fields; the "
       "records first fall out of step on line 2, which is blank, and a blank line reads as one "
       "field: error 62 (UNEXPECTED END OF FILE)"},
      {"a field too long",
       TriedBoard(BoardConfiguration(), "1,UTL,U\r\n2,GAM,\"" + std::string(70000, 'x')),
       "listgen: CATDIR CATS.LST: field 3 of record 2 is longer than 65536 characters; the "
       "records first fall out of step on line 2, which opens a quote that is not closed: error "
       "14 (OUT OF VARIABLE SPACE)"},
      {"a configuration line too long",
       TriedBoard(CrLfLines({"CATDIR CATS.LST", "WORKDIR " + std::string(70000, 'x')})),
       "listgen: BOARD.CFG: line 2 is longer than 65536 characters: error 14 (OUT OF VARIABLE "
       "SPACE)"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.board.Run();
    // Ends the test when nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(c.board.errors.lines.empty());
    EXPECT_EQ(c.board.errors.lines.back(), c.line);
  }
}

// Runs one board per row of a table, each with a single kind of mistake in an otherwise good
// board. The row must give the exact status and error stream. A run that ends well must also print
// the figures worked out separately from the same input, so a warning may explain odd totals but
// not change them.
TEST(Mistakes, EachMistakeIsNamedAndTheFiguresAreThoseOfTheRules) {
  const std::string w = "listgen: warning: ";
  const std::string fms = w + "FMSDIR FMS.LST: ";
  // Kept as separate lines beside the joined text, so that the helpers below can change one line
  // by its number before joining.
  const std::vector<std::string> good_lines = CategoryLines(kGoodCategories);
  const std::string good_list = CrLfLines(good_lines);
  const std::vector<std::string> good_listing_lines = testing::GoodListingLines();
  const std::string good_listing = CrLfLines(good_listing_lines);
  // Takes the line number as the messages print it, counted from 1. It returns a copy, so a row
  // may call replace() on the result without touching the good listing.
  auto listing_line = [&](std::size_t line) { return good_listing_lines[line - 1]; };
  // The good listing with lines replaced, each by its number.
  auto listing_with = [&](const std::vector<std::pair<std::size_t, std::string>>& changes) {
    std::vector<std::string> lines = good_listing_lines;
    // Replaces and never inserts, so the other lines keep the numbers that the expected messages
    // quote. A text may itself hold an LF, and it still counts as one line here, since the lines
    // are joined with CR LF.
    for (const auto& [line, text] : changes) lines[line - 1] = text;
    return CrLfLines(lines);
  };
  // The blank goes in at index 12, which is column 13, and pushes the size from columns 13 to 21
  // into columns 14 to 22. A size of 1000 then has its last 0 in column 22, so the nine columns
  // that are read hold 100.
  const std::string every_size_shifted = CrLfLines(
      testing::GoodListingLines([](const std::string& name, double size, const std::string& code) {
        return Shifted(ListingLine(name, size, code));
      }));
  // With `instead` the text takes the place of the given line. Otherwise it is inserted before
  // that line and takes its number, and the lines after it move down by one.
  auto list_with = [&](std::size_t line, const std::string& text, bool instead) {
    std::vector<std::string> lines = good_lines;
    if (instead) {
      lines[line - 1] = text;
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line - 1), text);
    }
    return CrLfLines(lines);
  };
  // The thirteenth category repeats the code of category 2, so a listing line that ends in UTL
  // counts for both.
  std::vector<ListedCategory> shared = kGoodCategories;
  shared.push_back({"13", "UTL", "More Utilities"});
  std::vector<ListedCategory> lower_case = kGoodCategories;
  for (ListedCategory& c : lower_case) {
    // Works for the capitals A to Z only, such as 'G' to 'g'. A digit or blank in a code would
    // turn into some other character, so the good codes have to stay pure capitals for this row.
    for (char& letter : c.code) letter = static_cast<char>(letter - 'A' + 'a');
  }
  // One row of the table. `read_as` is separate from `list` because the figures are worked out
  // from categories already split into fields, not from the file's text. Rows that end in an error
  // leave it empty, as they have no bulletin to compare.
  struct Mistake {
    const char* what;
    std::string config;
    std::string list;
    std::vector<ListedCategory> read_as;  // the list as the rules read it, for a written bulletin
    std::string listing;
    int status;
    std::vector<std::string> errors;  // the whole error stream
  };
  // clang-format off
  const Mistake mistakes[] = {
      {"a good board", BoardConfiguration(), good_list, kGoodCategories, good_listing, 0, {}},
      {"a byte order mark before the configuration's first key",
       "\xEF\xBB\xBF" + BoardConfiguration(), good_list, {}, good_listing, 53,
       {w + "BOARD.CFG line 1: starts with a UTF-8 byte order mark, which hides the key CATDIR, "
            "so the line sets nothing; save the file without the mark",
        "listgen: CATDIR is empty: no CATDIR line in BOARD.CFG (a key must start its line)"}},
      {"FILEDIR typed for FMSDIR",
       CrLfLines({"CATDIR CATS.LST", "FILEDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"}), good_list, {},
       good_listing, 53,
       {w + "BOARD.CFG line 2: \"FILEDIR\" sets nothing, as it is no key; the nearest key is "
            "FMSDIR",
        "listgen: FMSDIR is empty: no FMSDIR line in BOARD.CFG (a key must start its line)"}},
      {"a byte order mark at the category list's start", BoardConfiguration(),
       "\xEF\xBB\xBF" + good_list, {}, good_listing, 15,
       {w + "CATDIR CATS.LST: line 1 starts with a UTF-8 byte order mark, which becomes part of "
            "the first directory number; save the file without the mark",
        "listgen: category 1 (Games and Puzzles): directory number \"\u2229\u2557\u25101\" is "
        "longer than 3 characters (CATDIR CATS.LST: the file starts with a UTF-8 byte order "
        "mark; remove it): error 15 (AT PGM-CTR n)"}},
      {"one code given to two categories", BoardConfiguration(), CrLfLines(CategoryLines(shared)),
       shared, good_listing, 0,
       {w + "CATDIR CATS.LST: 1 code is given to more than one category (the first again: line "
            "13): \"UTL\" to category 2 (Utilities) and category 13 (More Utilities); each of "
            "these categories counts the code's files, so Total Files counts them more than once"}},
      {"an empty line at line 11 of the category list", BoardConfiguration(),
       list_with(11, "", false), {}, good_listing, 62,
       {"listgen: CATDIR CATS.LST: the file ends inside record 13, which has 1 of its 3 fields; "
        "the records first fall out of step on line 11, which is blank, and a blank line reads "
        "as one field: error 62 (UNEXPECTED END OF FILE)"}},
      {"an unclosed quote on line 7", BoardConfiguration(),
       list_with(7, "7,PRG,\"Programming Tools", true), {}, good_listing, 62,
       {"listgen: CATDIR CATS.LST: the file ends inside record 12, which has 1 of its 3 fields; "
        "the records first fall out of step on line 7, which opens a quote that only line 8 "
        "closes: error 62 (UNEXPECTED END OF FILE)"}},
      {"a description with a comma but no quotes", BoardConfiguration(),
       list_with(4, "4,BUS,Business, Finance", true), {}, good_listing, 62,
       {"listgen: CATDIR CATS.LST: the file ends inside record 13, which has 1 of its 3 fields; "
        "the records first fall out of step on line 4, which holds 4 fields, not 3 (a "
        "description that holds a comma needs quotes): error 62 (UNEXPECTED END OF FILE)"}},
      {"CATDIR and FMSDIR swapped",
       CrLfLines({"CATDIR FMS.LST", "FMSDIR CATS.LST", "OUTPUTFILE BULLETIN.TXT"}), good_list, {},
       good_listing, 62,
       {w + "CATDIR FMS.LST: 26 lines look like lines of an FMS listing, with a size in columns "
            "13 to 21 and a code at the end (the first: line 3); CATDIR and FMSDIR may be "
            "swapped in BOARD.CFG",
        "listgen: CATDIR FMS.LST: the file ends inside record 17, which has 2 of its 3 fields: "
        "error 62 (UNEXPECTED END OF FILE)"}},
      {"the whole code list in lower case", BoardConfiguration(),
       CrLfLines(CategoryLines(lower_case)), lower_case, good_listing, 0,
       {w + "FMSDIR FMS.LST: none of its lines matched a category code (50 lines, 11 skipped, 0 "
            "matched); the endings met most often: \"\" (12 lines), \"BUS\" (4 lines), \"SND\" "
            "(4 lines), \"COM\" (3 lines), \"HAM\" (3 lines)",
        w + "FMSDIR FMS.LST: 26 lines end in a category code but for letter case or blanks (the "
            "first: line 3, ending in \"GAM\"), so they count for no category: category 1 (Games "
            "and Puzzles, code \"gam\", 1 line), category 2 (Utilities, code \"utl\", 2 lines), "
            "category 3 (Communications, code \"com\", 3 lines), category 4 (Business, Finance, "
            "code \"bus\", 4 lines), category 5 (Graphics and Paint, code \"gra\", 1 line) and 6 "
            "more categories; make the code and the line endings agree byte for byte"}},
      {"an empty category list", BoardConfiguration(), "", {}, good_listing, 0,
       {w + "CATDIR CATS.LST: holds no category, so the bulletin lists none",
        w + "FMSDIR FMS.LST: none of its lines matched a category code (50 lines, 11 skipped, 0 "
            "matched); the endings met most often: \"\" (12 lines), \"BUS\" (4 lines), \"SND\" "
            "(4 lines), \"COM\" (3 lines), \"HAM\" (3 lines)"}},
      {"an empty listing", BoardConfiguration(), good_list, kGoodCategories, "", 0,
       {w + "FMSDIR FMS.LST: is empty (0 bytes), so the bulletin lists no file"}},
      {"two lines appended by an editor that writes LF", BoardConfiguration(), good_list,
       kGoodCategories,
       good_listing + ListingLine("GAM1.ZIP", 1500, "GAM") + "\n" +
           ListingLine("GAM2.ZIP", 1600, "GAM") + "\n", 0,
       {fms + "1 line holds an LF that ends no line, in a listing of CR LF lines (the first: "
            "line 51), so each runs on into the lines after it, and only its last part counts; "
            "give every line CR LF with: sed -i 's/\\r*$/\\r/' 'FMSDIR FMS.LST'"}},
      {"one line with an LF end before a line of its category", BoardConfiguration(), good_list,
       kGoodCategories,
       listing_with({{8, ListingLine("UTL2.ZIP", 2100, "UTL") + "\n" + listing_line(8)}}), 0,
       {fms + "1 line holds an LF that ends no line, in a listing of CR LF lines (the first: "
            "line 8), so each runs on into the lines after it, and only its last part counts; "
            "give every line CR LF with: sed -i 's/\\r*$/\\r/' 'FMSDIR FMS.LST'"}},
      {"a blank after the code on two of a category's three lines", BoardConfiguration(),
       good_list, kGoodCategories,
       listing_with({{12, listing_line(12) + " "}, {13, listing_line(13) + " "}}), 0,
       {fms + "2 lines end in a category code but for letter case or blanks (the first: line 12, "
            "ending in \"COM \"), so they count for no category: category 3 (Communications, "
            "code \"COM\", 2 lines); make the code and the line endings agree byte for byte"}},
      {"one line of a category with its code in lower case", BoardConfiguration(), good_list,
       kGoodCategories, listing_with({{18, ListingLine("BUS2.ZIP", 4074, "bus")}}), 0,
       {fms + "1 line ends in a category code but for letter case or blanks (the first: line 18, "
            "ending in \"bus\"), so they count for no category: category 4 (Business, Finance, "
            "code \"BUS\", 1 line); make the code and the line endings agree byte for byte"}},
      {"every size shifted one column to the right", BoardConfiguration(), good_list,
       kGoodCategories, every_size_shifted, 0,
       {fms + "26 counted lines hold a digit in column 22, right after the size (the first: line "
            "3, columns 13 to 22 \"      1000\"), so the size is cut off after column 21: "
            "category 1 (Games and Puzzles, 1 line), category 2 (Utilities, 2 lines), category 3 "
            "(Communications, 3 lines), category 4 (Business, Finance, 4 lines), category 5 "
            "(Graphics and Paint, 1 line) and 6 more categories; put each size "
            "right-aligned in columns 13 to 21, a blank in column 22"}},
      {"one size shifted one column to the right", BoardConfiguration(), good_list,
       kGoodCategories, listing_with({{21, Shifted(listing_line(21))}}), 0,
       {fms + "1 counted line holds a digit in column 22, right after the size (the first: line "
            "21, columns 13 to 22 \"      5000\"), so the size is cut off after column 21: "
            "category 5 (Graphics and Paint, 1 line); put each size "
            "right-aligned in columns 13 to 21, a blank in column 22"}},
      {"a size written with thousands commas", BoardConfiguration(), good_list, kGoodCategories,
       listing_with({{21, listing_line(21).replace(12, 9, "1,234,567")}}), 0,
       {fms + "1 counted line holds a comma between digits in columns 13 to 21 (the first: line "
            "21, columns 13 to 21 \"1,234,567\"), so only the digits before the first comma "
            "count as the size: category 5 (Graphics and Paint, 1 line); write each size with "
            "digits only, right-aligned in columns 13 to 21"}},
      {"a byte order mark before the listing's first file", BoardConfiguration(), good_list,
       kGoodCategories, "\xEF\xBB\xBF" + good_listing.substr(good_listing.find("GAM0")), 0,
       {fms + "1 line starts with a UTF-8 byte order mark (the first: line 1), so the mark stands "
            "in columns 1 to 3 and the size is read 3 columns too far left; save the listing "
            "without the mark",
        fms + "1 counted line holds a digit in column 22, right after the size (the first: line "
            "1, columns 13 to 22 \"        10\"), so the size is cut off after column 21: "
            "category 1 (Games and Puzzles, 1 line); put each size "
            "right-aligned in columns 13 to 21, a blank in column 22"}},
      {"a tab before column 22", BoardConfiguration(), good_list, kGoodCategories,
       listing_with({{13, "COM2.ZIP\t3074\t03-01-95 A file for the board COM"}}), 0,
       {fms + "1 counted line holds a tab before column 22 (the first: line 13), so their sizes "
            "are not read from the columns they seem to stand in: category 3 (Communications, 1 "
            "line); write these lines with spaces, not tabs, the size in columns 13 to 21"}},
      {"a size outside its columns", BoardConfiguration(), good_list, kGoodCategories,
       listing_with({{21, "GRA0.ZIP     new file, 5000 bytes, for the board GRA"}}), 0,
       {fms + "1 counted line holds no digit in columns 13 to 21, where the size is read, but a "
            "number elsewhere (the first: line 21), so they add no bytes: category 5 (Graphics "
            "and Paint, 1 line); put each size right-aligned in columns 13 to 21"}},
  };
  // clang-format on
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.what);
    // A new board for each row, so neither files nor error lines carry over from the row before.
    TriedBoard board(m.config, m.list, m.listing);
    const auto before = board.Contents();
    EXPECT_EQ(board.Run(), m.status);
    // Both the number and the order of the lines count. The good board expects an empty list,
    // which shows that a correct board draws no warning.
    EXPECT_EQ(WithoutLocations(board.errors.lines), m.errors);
    if (m.status != 0) {
      EXPECT_EQ(board.Contents(), before) << "the old bulletin stays, byte for byte";
      // No bulletin was written, so there are no figures to compare. The file on the board is
      // still the old one.
      continue;
    }
    // The expected figures come from the row's categories and listing, not from the run. A missing
    // bulletin is read as empty text, which avoids reading an absent value.
    EXPECT_EQ(FiguresIn(board.files.Contents("BULLETIN.TXT").value_or("")),
              FiguresByTheRules(m.read_as, m.listing));
  }
}

}  // namespace
}  // namespace listgen
