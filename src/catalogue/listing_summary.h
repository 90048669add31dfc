#ifndef LISTGEN_CATALOGUE_LISTING_SUMMARY_H_
#define LISTGEN_CATALOGUE_LISTING_SUMMARY_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/listing_checks.h"
#include "foundation/line_ends.h"

namespace listgen {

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
  /// What the checks found on every line.
  ListingChecks checks;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_SUMMARY_H_
