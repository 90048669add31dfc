#ifndef LISTGEN_CATALOGUE_LISTING_CHECKS_H_
#define LISTGEN_CATALOGUE_LISTING_CHECKS_H_

// The checks of the listing's lines: what each finds, the counts it keeps
// and what its warning says. Each line of the listing goes through every
// check once, in the scan's one pass, after the tally has counted it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/code_index.h"
#include "catalogue/listing_line.h"

namespace listgen {

/// The checks, each a mistake that the counts hide. The order is the order
/// of their warnings.
enum class ListingCheck : std::size_t {
  kByteOrderMark,     ///< the listing starts with a UTF-8 byte order mark
  kLineFeedInLine,    ///< an LF that ends no line
  kTabBeforeSizeEnd,  ///< a counted line with a tab before column 22
  kSizeElsewhere,     ///< a counted line without a digit in the size columns, with a number
  kCommaInSize,       ///< a comma between digits in the size columns of a counted line
  kDigitAfterSize,    ///< a counted line whose size runs on into column 22
  kNearMiss,          ///< an uncounted line that ends in a code but for letter case and blanks
};
inline constexpr std::size_t kListingCheckCount = 7;

/// Lines of the listing that share a trait: how many, and the first.
struct LinesFound {
  std::uint64_t count = 0;
  std::uint64_t first = 0;  ///< its line number, from 1; 0 when there is none

  void Add(std::uint64_t line) {
    if (count++ == 0) first = line;
  }
  /// Adds `later`, found after `lines_before` lines.
  void Append(const LinesFound& later, std::uint64_t lines_before) {
    if (later.count == 0) return;
    if (count == 0) first = lines_before + later.first;
    count += later.count;
  }
  bool operator==(const LinesFound&) const = default;
};

/// What one check found over the listing.
struct CheckFound {
  LinesFound all;  ///< each line once, however many slots share its code
  /// By slot, from 0 (never used), for a check whose warning names the
  /// categories; empty when it found nothing or names none.
  std::vector<LinesFound> by_slot;
  std::string example;  ///< what the first line shows, for the warning
  bool operator==(const CheckFound&) const = default;
};

/// What every check found: the checks' result, by check.
class ListingChecks {
 public:
  CheckFound& operator[](ListingCheck check) { return found_[static_cast<std::size_t>(check)]; }
  const CheckFound& operator[](ListingCheck check) const {
    return found_[static_cast<std::size_t>(check)];
  }
  bool operator==(const ListingChecks&) const = default;

 private:
  std::array<CheckFound, kListingCheckCount> found_;
};

/// What becomes of a line in the tally.
enum class LineFate {
  kSkipped,    ///< it ends in "."
  kCredited,   ///< to the slots of its code
  kUncounted,  ///< no code equals its ending
};

/// A line as the checks see it, once the tally has counted it.
struct CheckedLine {
  const ListingLine& line;
  LineFate fate;
  int code;  ///< the number of the code it was credited to, or kNoCode
  bool first_of_listing;
  const CodeIndex& index;
};

/// What a detector gives for a line that does not show its trouble.
inline constexpr int kNotShown = -2;

/// Which slots a check counts its lines for, besides all of them.
enum class CountedFor {
  kNoSlot,    ///< none: the warning names no category
  kCode,      ///< the slots of the code the line was credited to
  kNearCode,  ///< the slots of the near code the line ends in (CodeIndex::NearCodeOf)
};

/// One row of the table of checks.
struct ListingCheckRow {
  /// kNotShown, or the number the line counts under: a code or a near code
  /// as `counted_for` says, kNoCode for kNoSlot.
  int (*detect)(const CheckedLine& line);
  CountedFor counted_for;
  /// What the first line shows, for the warning; none when null.
  std::string (*example)(const ListingLine& line);
  /// The warning, for N lines: "N <noun>s <verb> <trouble> (the first: line
  /// F, <example>), <consequence>: <categories>; <advice><command>". For one
  /// line the verb takes an "s" and the noun none.
  const char* noun;
  const char* verb;
  const char* trouble;
  const char* consequence;
  const char* advice;
  /// A command that the advice ends in, for the file named `what` on the
  /// error stream and `host_path` on the host; none when null.
  std::string (*command)(const std::string& what, const std::string& host_path);
};

/// The row of `check`.
const ListingCheckRow& RowOf(ListingCheck check);

/// The checks that `line` shows, one bit per check (bit i for check i), and
/// for each of them the number its detector gave.
std::uint32_t ChecksShownBy(const CheckedLine& line, std::array<int, kListingCheckCount>& numbers);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_CHECKS_H_
