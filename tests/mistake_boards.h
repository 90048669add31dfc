#ifndef LISTGEN_TESTS_MISTAKE_BOARDS_H_
#define LISTGEN_TESTS_MISTAKE_BOARDS_H_

// The good board that the table of mistakes changes one mistake at a time,
// and the figures of a bulletin: those it holds, and those the rules give.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "reference_scan.h"

namespace listgen::testing {

/// A category as the list gives it.
struct ListedCategory {
  std::string dir_number, code, description;
};

/// The categories of the good board, the last without files.
inline const std::vector<ListedCategory> kGoodCategories = {
    {"1", "GAM", "Games and Puzzles"},   {"2", "UTL", "Utilities"},
    {"3", "COM", "Communications"},      {"4", "BUS", "Business, Finance"},
    {"5", "GRA", "Graphics and Paint"},  {"6", "EDU", "Education"},
    {"7", "PRG", "Programming Tools"},   {"8", "SND", "Sound and Music"},
    {"9", "TXT", "Text Files and Docs"}, {"10", "WIN", "Windows Programs"},
    {"11", "HAM", "Amateur Radio"},      {"12", "BBS", "BBS Doors"},
};

/// The lines of a category list with one record a line, its descriptions
/// quoted, each line without its line end.
inline std::vector<std::string> CategoryLines(const std::vector<ListedCategory>& categories) {
  std::vector<std::string> lines;
  for (const ListedCategory& c : categories) {
    lines.push_back(c.dir_number + "," + c.code + ",\"" + c.description + "\"");
  }
  return lines;
}

/// Writes the listing line of one file.
using FileLineWriter = std::string (*)(const std::string& name, double size,
                                       const std::string& code);

/// The lines of a listing as a board keeps it, each without its line end:
/// a header, blank lines between the areas, and description lines that
/// continue a file's and end in ".". Every category but the last has
/// files, one of them a file of 9 digits. `file_line` writes the lines of
/// the files.
inline std::vector<std::string> GoodListingLines(FileLineWriter file_line = &ListingLine) {
  std::vector<std::string> lines = {"==== Files on the Example Board ====", ""};
  for (int slot = 0; slot + 1 < static_cast<int>(kGoodCategories.size()); ++slot) {
    const std::string& code = kGoodCategories[static_cast<std::size_t>(slot)].code;
    for (int file = 0; file <= slot % 4; ++file) {
      const double size = slot == 3 && file == 1 ? 123456789.0 : 1000.0 * (slot + 1) + 37.0 * file;
      lines.push_back(file_line(code + std::to_string(file) + ".ZIP", size, code));
      if (file == 0) lines.push_back(std::string(31, ' ') + "| and a second line of its text.");
    }
    lines.emplace_back();
  }
  return lines;
}

/// One row of the bulletin, as the board's callers read it.
struct BulletinRow {
  std::string dir_number, description;
  double files = 0, bytes = 0;
  bool operator==(const BulletinRow&) const = default;
};

/// What the bulletin says: its Total Files and its rows.
struct BulletinFigures {
  double total_files = -1;
  std::vector<BulletinRow> rows;
  bool operator==(const BulletinFigures&) const = default;
};

inline double Figure(std::string text) {
  std::erase(text, ',');
  return std::stod(text);
}

/// The figures a bulletin's bytes hold.
inline BulletinFigures FiguresIn(const std::string& bulletin) {
  static const std::regex kRow(
      R"(\{CA +([^{]*)\{CD\)\{CE (.*?)\{C8\.*\{CB([0-9,]+)\{C8\.*\{CD([0-9,]+)\{C9 )");
  static const std::regex kTotal(R"(Total Files: +([0-9]+))");
  BulletinFigures figures;
  std::smatch match;
  if (std::regex_search(bulletin, match, kTotal)) figures.total_files = Figure(match[1]);
  for (auto it = std::sregex_iterator(bulletin.begin(), bulletin.end(), kRow);
       it != std::sregex_iterator(); ++it) {
    figures.rows.push_back({(*it)[1], (*it)[2], Figure((*it)[3]), Figure((*it)[4])});
  }
  return figures;
}

/// The figures the specified rules give for `categories`, read from the
/// list in order, and `listing`: the plain scan, slot by slot.
inline BulletinFigures FiguresByTheRules(const std::vector<ListedCategory>& categories,
                                         const std::string& listing) {
  CategoryTable table;
  const auto count = static_cast<std::int64_t>(categories.size());
  for (std::int64_t slot = 1; slot <= count; ++slot) {
    const ListedCategory& listed = categories[static_cast<std::size_t>(slot - 1)];
    table[slot].CategoryCode = listed.code;
  }
  const ReferenceScan scan = ScanSlotBySlot(listing, table, count);
  BulletinFigures figures;
  figures.total_files = scan.total_files;
  for (std::int64_t slot = 1; slot <= count; ++slot) {
    if (table[slot].FileCount == 0) continue;
    const ListedCategory& listed = categories[static_cast<std::size_t>(slot - 1)];
    figures.rows.push_back(
        {listed.dir_number, listed.description, table[slot].FileCount, table[slot].ByteTotal});
  }
  return figures;
}

/// `lines` with the location of an error shown by it written as "n": a
/// location is the same on every run, but not from one build to the next.
inline std::vector<std::string> WithoutLocations(std::vector<std::string> lines) {
  static const std::regex kLocation("AT PGM-CTR [0-9]+");
  for (std::string& line : lines) line = std::regex_replace(line, kLocation, "AT PGM-CTR n");
  return lines;
}

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_MISTAKE_BOARDS_H_
