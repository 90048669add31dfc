#ifndef LISTGEN_CATALOGUE_UNCOUNTED_LINES_H_
#define LISTGEN_CATALOGUE_UNCOUNTED_LINES_H_

#include <cstdint>

#include "foundation/file_system.h"
#include "foundation/output_stream.h"
#include "model/run_state.h"

namespace listgen {

/// Writes to `out` every line of `file` that credits none of slots 1 to
/// `bound` of `table`, one per line: its number, a tab, the reason, a tab
/// and the line in UTF-8, its bytes read as code page 437. The reasons:
/// skipped (it ends in "."), no code matches its ending, a near miss of a
/// code (which one, and why), and the end-of-file mark or after it. Then one
/// line for each reason with its number of lines. The lines are cut and
/// classed as the scan cuts and classes them, in one pass.
void ListUncountedLines(InputFile& file, const CategoryTable& table, std::int64_t bound,
                        OutputStream& out);

/// ListUncountedLines for the run's listing, read in order, to `out`.
void ListUncountedLines(RunState& state, OutputStream& out);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_UNCOUNTED_LINES_H_
