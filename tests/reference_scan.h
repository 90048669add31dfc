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

#include "foundation/failure.h"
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

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_REFERENCE_SCAN_H_
