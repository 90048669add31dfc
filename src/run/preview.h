#ifndef LISTGEN_RUN_PREVIEW_H_
#define LISTGEN_RUN_PREVIEW_H_

#include "foundation/styled_output.h"
#include "model/run_state.h"
#include "run/usage.h"

namespace listgen {

/// Whether "--preview" shows colours: as `choice` says, and for "auto" as
/// `output_takes_colour` says of standard output.
bool PreviewInColour(ColourChoice choice, bool output_takes_colour);

/// The run that "--preview" asks for, shown on `out` once it succeeds: the
/// bulletin that OUTPUTFILE names, read after the configuration file; with
/// "--check" the bulletin that the dry run would write, after the whole run.
/// The platform's console should draw nowhere, as `out` is where the
/// preview goes. Failures and warnings go to the platform's error stream as
/// a run's do, and so does a warning when `out` could not all be written.
/// Returns the exit status: 0 when the preview was shown, else the run's.
int RunPreview(const RunRequest& request, const Platform& platform, StyledOutput& out);

}  // namespace listgen

#endif  // LISTGEN_RUN_PREVIEW_H_
