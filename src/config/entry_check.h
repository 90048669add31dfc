#ifndef LISTGEN_CONFIG_ENTRY_CHECK_H_
#define LISTGEN_CONFIG_ENTRY_CHECK_H_

#include "model/run_state.h"

namespace listgen {

/// Checks that the category list and the file listing exist, drawing the
/// progress line on row 1. Prints " No <value> Found! " for the first one
/// missing and returns false: the run then ends. Where the host cannot
/// look for a file (too many open files, an I/O error, no memory), or the
/// path leads through a symbolic link that is not followed (70), raises
/// that failure instead.
[[nodiscard]] bool CheckEntries(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_ENTRY_CHECK_H_
