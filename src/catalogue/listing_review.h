#ifndef LISTGEN_CATALOGUE_LISTING_REVIEW_H_
#define LISTGEN_CATALOGUE_LISTING_REVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/vector_code.h"
#include "model/run_state.h"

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

/// Listings up to this size are always looked at whole; a larger one only
/// when a sample of it shows one of the traits, so that the look costs a
/// large listing next to nothing where it has none.
inline constexpr std::uint64_t kWholeReviewLimit = 16u << 20;

/// Looks at every line of `file` (or, beyond kWholeReviewLimit, first at a
/// sample) against slots 1 to `bound` of `table`, as the scan credited them:
/// a line ending in "." counts nowhere, any other one for the slots whose
/// code equals its last three characters. The file counts of the scan tell
/// the slots with no file.
/// The common lines go through the hot loop built for `vector_code`.
ListingReview ReviewListing(InputFile& file, const CategoryTable& table, std::int64_t bound,
                            VectorCode vector_code = VectorCode::kBaseline);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_REVIEW_H_
