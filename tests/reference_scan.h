#ifndef LISTGEN_TESTS_REFERENCE_SCAN_H_
#define LISTGEN_TESTS_REFERENCE_SCAN_H_

// The listing scan done the slow, plain way, for the unit tests and the fuzz
// targets to hold the real one against: whole lines, every slot compared in
// turn, every size added as it comes, through the table's own range check.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/listing_checks.h"
#include "catalogue/listing_summary.h"
#include "foundation/failure.h"
#include "foundation/printable.h"
#include "foundation/text.h"
#include "foundation/text_reader.h"
#include "foundation/text_to_number.h"
#include "memory_input_file.h"
#include "model/run_state.h"

namespace listgen::testing {

/// What the plain scan left.
struct ReferenceScan {
  int failure = 0;  ///< the error number it stopped at, or 0
  double total_files = 0;
  ListingSummary summary;
};

/// The lines of `listing` up to the end of its data, each whole.
inline std::vector<std::string> ReferenceListingLines(const std::string& listing) {
  std::vector<std::string> lines;
  MemoryInputFile file(listing);
  TextReader reader(file);
  while (!reader.AtEndOfData()) {
    std::string line;
    // Lines here may exceed the reader's text limit; gather them by hand.
    for (int next = reader.Peek(); next >= 0 && next != kCarriageReturn && next != kEndOfFileMark;
         next = reader.Peek()) {
      line += static_cast<char>(next);
      reader.Skip();
    }
    if (reader.Peek() == kCarriageReturn) {
      reader.SkipLineBreak();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

/// Credits every line of `listing` to slots 1 to `count` of `table` as one
/// pass does, sums TotalFiles, and notes what the listing held.
inline ReferenceScan ScanSlotBySlot(const std::string& listing, CategoryTable& table,
                                    std::int64_t count) {
  constexpr std::size_t kMostFrequent = 5;
  ReferenceScan scan;
  std::map<std::string, std::uint64_t> unmatched;
  try {
    for (const std::string& line : ReferenceListingLines(listing)) {
      ++scan.summary.lines;
      const std::string ending = line.substr(line.size() - std::min<std::size_t>(line.size(), 3));
      if (!line.empty() && line.back() == '.') {
        ++scan.summary.skipped;
        continue;
      }
      bool matched = false;
      for (std::int64_t slot = 1; slot <= count; ++slot) {
        Category& category = table[slot];
        if (category.CategoryCode != ending) continue;
        category.LastFileSize = TextToNumber(line.size() < 13 ? "" : line.substr(12, 9));
        category.ByteTotal += category.LastFileSize;
        if (std::isinf(category.ByteTotal)) Raise(kOverflow);
        category.FileCount += 1;
        matched = true;
      }
      if (matched) ++scan.summary.matched;
      if (!matched) ++unmatched[ending];
    }
    for (std::int64_t slot = 1; slot <= count; ++slot) scan.total_files += table[slot].FileCount;
  } catch (const Failure& failure) {
    scan.failure = failure.number();
  }
  const std::string data = listing.substr(0, listing.find(kEndOfFileMark));
  scan.summary.line_ends.carriage_return = data.find(kCarriageReturn) != std::string::npos;
  scan.summary.line_ends.line_feed = data.find(kLineFeed) != std::string::npos;
  std::vector<std::pair<std::string, std::uint64_t>> frequent(unmatched.begin(), unmatched.end());
  std::stable_sort(frequent.begin(), frequent.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  frequent.resize(std::min(frequent.size(), kMostFrequent));
  scan.summary.unmatched_codes = std::move(frequent);
  return scan;
}

/// What the checks find on `listing` against slots 1 to `count` of `table`,
/// worked out line by line from whole lines, as the checks are specified:
/// the table that the scan's checks must give.
class ReferenceChecks {
 public:
  ReferenceChecks(const CategoryTable& table, std::int64_t count)
      : table_(table), last_(std::min(count, CategoryTable::kLastSlot)) {}

  ListingChecks Of(const std::string& listing) {
    checks_ = ListingChecks();
    std::uint64_t number = 0;
    for (const std::string& line : ReferenceListingLines(listing)) Check(line, ++number);
    return checks_;
  }

 private:
  static bool Blank(char c) { return c == ' ' || c == '\t'; }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  /// Whether `text` holds a word of digits alone between blanks.
  static bool HoldsNumber(const std::string& text) {
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !Blank(text[i])) {
        word += text[i];
        continue;
      }
      if (!word.empty() && std::all_of(word.begin(), word.end(), Digit)) return true;
      word.clear();
    }
    return false;
  }

  static std::string Quoted(const std::string& text) { return "\"" + Printable(text) + "\""; }

  /// Notes line `number` for `check`, for `slots` (none: no slot).
  void Found(ListingCheck check, std::uint64_t number, const std::vector<std::int64_t>& slots,
             const std::string& example = "") {
    CheckFound& found = checks_[check];
    if (found.all.count == 0) found.example = example;
    found.all.Add(number);
    if (slots.empty()) return;
    found.by_slot.resize(static_cast<std::size_t>(last_) + 1);
    for (std::int64_t slot : slots) found.by_slot[static_cast<std::size_t>(slot)].Add(number);
  }

  void Check(const std::string& line, std::uint64_t number) {
    const std::string ending = line.substr(line.size() - std::min<std::size_t>(line.size(), 3));
    const bool skipped = !line.empty() && line.back() == '.';
    std::vector<std::int64_t> credited;
    for (std::int64_t slot = 1; slot <= last_ && !skipped; ++slot) {
      if (table_[slot].CategoryCode == ending) credited.push_back(slot);
    }
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
      Found(ListingCheck::kByteOrderMark, number, {});
    }
    if (line.find('\n') != std::string::npos) Found(ListingCheck::kLineFeedInLine, number, {});
    if (!credited.empty()) CheckCounted(line, number, credited);
    if (!skipped && credited.empty()) CheckUncounted(line, number);
  }

  void CheckCounted(const std::string& line, std::uint64_t number,
                    const std::vector<std::int64_t>& slots) {
    const std::string field = line.size() < 13 ? "" : line.substr(12, 9);
    if (line.substr(0, 21).find('\t') != std::string::npos) {
      Found(ListingCheck::kTabBeforeSizeEnd, number, slots);
    }
    const std::string before_code = line.substr(
        0, std::min<std::size_t>(line.size() - std::min<std::size_t>(line.size(), 3), 65536));
    if (std::none_of(field.begin(), field.end(), Digit) && HoldsNumber(before_code)) {
      Found(ListingCheck::kSizeElsewhere, number, slots);
    }
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
      if (field[i] == ',' && Digit(field[i - 1]) && Digit(field[i + 1])) {
        Found(ListingCheck::kCommaInSize, number, slots, "columns 13 to 21 " + Quoted(field));
        break;
      }
    }
    const std::size_t digits = field.find_first_not_of(' ');
    const bool plain =
        field.size() == 9 && digits != std::string::npos &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(digits), field.end(), Digit);
    if (line.size() >= 22 && Digit(line[21]) && plain) {
      Found(ListingCheck::kDigitAfterSize, number, slots,
            "columns 13 to 22 " + Quoted(line.substr(12, 10)));
    }
  }

  void CheckUncounted(const std::string& line, std::uint64_t number) {
    const std::string tail = line.substr(line.size() - std::min<std::size_t>(line.size(), 64));
    const std::size_t kept = tail.find_last_not_of(' ') + 1;  // 0 when all blank
    if (kept < 3) return;
    const std::string near = UpperCase(tail.substr(kept - 3, 3));
    std::vector<std::int64_t> slots;
    for (std::int64_t slot = 1; slot <= last_; ++slot) {
      std::string code = UpperCase(table_[slot].CategoryCode);
      TrimSpaces(code);
      if (code == near) slots.push_back(slot);
    }
    if (!slots.empty()) {
      Found(ListingCheck::kNearMiss, number, slots, "ending in " + Quoted(tail.substr(kept - 3)));
    }
  }

  const CategoryTable& table_;
  std::int64_t last_;
  ListingChecks checks_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_REFERENCE_SCAN_H_
