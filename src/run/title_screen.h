#ifndef LISTGEN_RUN_TITLE_SCREEN_H_
#define LISTGEN_RUN_TITLE_SCREEN_H_

#include "run/run_state.h"

namespace listgen {

/// The 78-column title box on rows 1 to 3, bright white on cyan.
void ShowTitleBox(RunState& state);

/// The four settings lines: label, dot leader, value from column 52.
void ShowSettingsReport(RunState& state);

/// A label in light cyan, its leader in magenta and a value in yellow, as the
/// settings report and the category count print them; ends the line.
void ShowReportLine(Console& console, std::string_view label, std::string_view leader,
                    std::string_view value);

}  // namespace listgen

#endif  // LISTGEN_RUN_TITLE_SCREEN_H_
