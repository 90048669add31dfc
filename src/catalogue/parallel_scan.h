#ifndef LISTGEN_CATALOGUE_PARALLEL_SCAN_H_
#define LISTGEN_CATALOGUE_PARALLEL_SCAN_H_

#include <cstdint>

#include "catalogue/fms_scan.h"
#include "foundation/file_system.h"
#include "model/run_state.h"

namespace listgen {

/// Counts every line of `file` for slots 1 to `bound` of `table`, writes the
/// counts there and what else the lines held into `summary`. A large regular
/// file is read in stretches by several threads at once; the counts are
/// those of one pass in every case, failures included.
void CountListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options = {}, ListingSummary* summary = nullptr);

/// Looks at the lines of `file` again for what the counts of slots 1 to
/// `bound` of `table` hide, as ReviewListing does. A listing read at
/// offsets that it looks at whole is counted again in stretches on
/// threads, as `options` say, and reviewed while it is. The sample that
/// the scan made of it, when given, decides whether it is looked at whole,
/// so that it is not read again for that.
ListingReview ReviewListingAgain(InputFile& file, const CategoryTable& table, std::int64_t bound,
                                 const ScanOptions& options, const ListingReview* sample = nullptr);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_PARALLEL_SCAN_H_
