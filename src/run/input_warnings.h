#ifndef LISTGEN_RUN_INPUT_WARNINGS_H_
#define LISTGEN_RUN_INPUT_WARNINGS_H_

#include "foundation/run_state.h"

namespace listgen {

/// Warns about a category list that gives no category, and about category
/// codes that are not 3 characters long: no line that ends in a code of the
/// usual 3 characters can match them.
void NoteCategoryCodes(RunState& state);

/// Warns about a listing with LF line ends only, about one that holds no
/// line (empty, or an end-of-file mark first), with its size, and about one
/// whose lines (other than those skipped) matched no category at all, with
/// its counts and the line endings met most often.
void NoteListing(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_RUN_INPUT_WARNINGS_H_
