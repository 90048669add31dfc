#ifndef LISTGEN_RUN_TITLE_SCREEN_H_
#define LISTGEN_RUN_TITLE_SCREEN_H_

#include "model/run_state.h"

namespace listgen {

/// The 78-column title box on rows 1 to 3, bright white on cyan.
void ShowTitleBox(RunState& state);

/// The four settings lines: label, dot leader, value from column 52.
void ShowSettingsReport(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_RUN_TITLE_SCREEN_H_
