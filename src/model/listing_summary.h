#ifndef LISTGEN_MODEL_LISTING_SUMMARY_H_
#define LISTGEN_MODEL_LISTING_SUMMARY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/line_ends.h"

namespace listgen {

/// Lines of the listing that share a trait: how many, and the first.
struct LinesFound {
  std::uint64_t count = 0;
  std::uint64_t first = 0;  ///< its line number, from 1; 0 when there is none

  void Add(std::uint64_t line) {
    if (count++ == 0) first = line;
  }
};

/// What a second look at the listing finds that the counts hide: lines
/// whose size the counts read as 0 or wrongly, and lines that a category
/// with no file was likely meant to get. Each is kept by slot, from 1.
struct ListingReview {
  /// Counted lines that hold no digit in columns 13 to 21, where the size
  /// is read, while a number (a word of digits) stands elsewhere on them.
  std::vector<LinesFound> size_elsewhere;
  /// Counted lines with a tab before column 22, the end of the size.
  std::vector<LinesFound> tab_before_size_end;
  /// For a slot with no file: the lines counted nowhere that end in its
  /// code but for letter case and blanks ("UTL " or "utl" for "UTL", "UTL"
  /// for "utl" or "UTL ").
  std::vector<LinesFound> near_misses;
  /// For such a slot: how the first of those lines ends, trailing blanks kept.
  std::vector<std::string> near_miss_ending;
  /// The lines of size_elsewhere and of tab_before_size_end over all slots,
  /// each line once however many slots share its code.
  LinesFound all_size_elsewhere;
  LinesFound all_tab_before_size_end;
};

/// What the scan saw of the listing beyond the counts, for the warnings on
/// the error stream; it changes nothing on the screen or in the bulletin.
struct ListingSummary {
  std::string host_path;      ///< the listing as the host names it, for messages
  std::uint64_t bytes = 0;    ///< the listing's size as it was read
  std::uint64_t lines = 0;    ///< every line read up to the end of the data
  std::uint64_t skipped = 0;  ///< lines ending in "."
  std::uint64_t matched = 0;  ///< lines credited to at least one slot
  LineEnds line_ends;         ///< the CRs and LFs met in the data
  /// Line endings that matched no category code, most frequent first, with
  /// their number of lines; at most a handful. Skipped lines are not among
  /// them. Only the first few thousand different endings are counted: when
  /// no line matched, exactly as one pass counts them; otherwise as far as
  /// the stretches of a parallel scan kept them.
  std::vector<std::pair<std::string, std::uint64_t>> unmatched_codes;
  /// The review of the lines, when the scan made it while it counted them:
  /// for a listing that is looked at whole, not for a sample of a large one.
  std::optional<ListingReview> review;
  /// The review's sample of a larger listing, when the scan made it while
  /// it counted (ReviewSample): its near misses are still of every slot.
  std::optional<ListingReview> sample;
};

}  // namespace listgen

#endif  // LISTGEN_MODEL_LISTING_SUMMARY_H_
