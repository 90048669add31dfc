#ifndef LISTGEN_CATALOGUE_CATEGORY_LIST_WARNINGS_H_
#define LISTGEN_CATALOGUE_CATEGORY_LIST_WARNINGS_H_

#include <cstdint>
#include <string>

#include "catalogue/list_layout.h"
#include "foundation/line_ends.h"
#include "model/run_state.h"

namespace listgen {

/// What one reading of the category list met, however it ended.
struct ListReading {
  LineEnds line_ends;
  /// The lines that LFs end, as TextReader counts them.
  std::uint64_t lines_by_line_feed = 0;
  ListLayout layout;
};

/// Warns about a list read in full, with the input still open: LF line
/// ends that lost records, descriptions in UTF-8, a byte order mark, lines
/// of an FMS listing (CATDIR and FMSDIR swapped), records that fell out of
/// step with the lines, and codes given to more than one category.
void WarnOfList(RunState& state, const ListReading& reading);

/// Warns about a list whose reading failed with error `number`: LF line
/// ends, a byte order mark, lines of an FMS listing. For errors 62 and 14
/// the failure's line also names where the records first fell out of step.
void WarnOfFailedList(RunState& state, const ListReading& reading, int number);

/// "category 2 (Utilities)", the description as the list gave it.
std::string CategoryNamed(const RunState& state, std::int64_t slot);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_CATEGORY_LIST_WARNINGS_H_
