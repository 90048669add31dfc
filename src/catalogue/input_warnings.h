#ifndef LISTGEN_CATALOGUE_INPUT_WARNINGS_H_
#define LISTGEN_CATALOGUE_INPUT_WARNINGS_H_

#include "catalogue/listing_summary.h"
#include "model/run_state.h"

namespace listgen {

/// Warns about a category list that gives no category, and about category
/// codes that are not 3 characters long: no line that ends in a code of the
/// usual 3 characters can match them.
void WarnOfCategoryCodes(RunState& state);

/// Warns about a listing with LF line ends only; about one that holds no
/// line (empty, or an end-of-file mark first), with its size; about one
/// whose lines (other than those skipped) matched no category at all, with
/// its counts and the line endings met most often; and, one line per check,
/// about what the checks of its lines found (listing_checks.h). `listing`
/// is what the scan saw.
void WarnOfListing(RunState& state, const ListingSummary& listing);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_INPUT_WARNINGS_H_
