/*
 * Shows a bulletin on a styled output, either the one a full dry run commits to memory or the file
 * already in place. Both paths go through RunOn, which supplies the run state, traps failures and
 * writes the error lines. The output's own write failure is looked at only after that.
 */
#include "run/preview.h"

#include <string>

#include "bulletin/bulletin_preview.h"
#include "config/configuration.h"
#include "config/relative_names.h"
#include "run/dry_run.h"
#include "run/run_sequence.h"

namespace listgen {
namespace {

/// The bulletin the dry run would write, shown once the whole run succeeds.
int PreviewOfTheRun(const RunRequest& request, const Platform& platform, StyledOutput& out) {
  // Declared before the dry run, which keeps a pointer to it and fills it when the bulletin is
  // committed.
  std::string committed;
  DryRunFileSystem dry_run(platform.files, DryRunFileSystem::DryFrom::kStart, &committed);
  return RunOn(request, platform, dry_run, [&](RunState& state) {
    const int status = RunPhases(state);
    // A missing entry returns nonzero with nothing committed; a raised failure skips this line
    // altogether.
    if (status == 0) ShowBulletin(committed, out);
    return status;
  });
}

/// The bulletin that OUTPUTFILE names, as it stands.
int PreviewOfTheFile(const RunRequest& request, const Platform& platform, StyledOutput& out) {
  return RunOn(request, platform, platform.files, [&](RunState& state) {
    WorkOn(state, "", state.settings.ConfigFileName);
    ReadConfiguration(state);
    WarnOfNameBesideConfiguration(state, SettingKey::kOutputFile);
    // Copies the setting's value for failure messages, so it has to follow ReadConfiguration.
    WorkOn(state, SettingKey::kOutputFile);
    PreviewBulletin(state, out);
    return 0;
  });
}

}  // namespace

bool PreviewInColour(ColourChoice choice, bool output_takes_colour) {
  switch (choice) {
    case ColourChoice::kAlways: return true;
    case ColourChoice::kNever: return false;
    case ColourChoice::kAuto: return output_takes_colour;
  }
  return false;
}

int RunPreview(const RunRequest& request, const Platform& platform, StyledOutput& out) {
  const int status = request.check ? PreviewOfTheRun(request, platform, out)
                                   : PreviewOfTheFile(request, platform, out);
  // A lost preview adds a warning but leaves the exit status unchanged.
  const std::string lost = out.WriteFailure();
  if (!lost.empty() && platform.errors != nullptr) {
    platform.errors->WriteLine(StandardOutputLost("the preview", lost));
  }
  return status;
}

}  // namespace listgen
