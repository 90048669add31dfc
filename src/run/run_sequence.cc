#include "run/run_sequence.h"

#include <new>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "catalogue/category_list.h"
#include "catalogue/fms_scan.h"
#include "catalogue/input_warnings.h"
#include "catalogue/uncounted_lines.h"
#include "config/configuration.h"
#include "config/entry_check.h"
#include "config/relative_names.h"
#include "foundation/last_resort_line.h"
#include "foundation/number_text.h"
#include "run/dry_run.h"
#include "run/error_trap.h"
#include "run/failure_line.h"
#include "run/screen_first.h"
#include "run/title_screen.h"
#include "run/usage.h"

namespace listgen {
namespace {

void ShowClosingLines(RunState& state) {
  state.console.PrintLine(" Total Files..." + NumberText(state.TotalFiles));
  state.console.SetColour(7, 0);
  state.console.PrintLine("Bye...");
}

/// Before a phase that reads or writes a file: names the file for the error
/// stream.
void WorkOn(RunState& state, std::string setting, const std::string& value) {
  state.diagnostics.subject = Subject();
  state.diagnostics.subject.setting = std::move(setting);
  state.diagnostics.subject.value = value;
}

void WorkOn(RunState& state, SettingKey key) {
  WorkOn(state, std::string(KeyName(key)), state.settings[key]);
}

/// The phases of a run. With `uncounted`, the lines of the listing that
/// credit no category are listed after the scan, to `uncounted`.
int RunPhases(RunState& state, OutputStream* uncounted) {
  const Settings& settings = state.settings;
  WorkOn(state, "", settings.ConfigFileName);
  ReadConfiguration(state);
  if (!CheckEntries(state)) {
    WarnOfNameBesideConfiguration(state, SettingKey::kCatDir);
    WarnOfNameBesideConfiguration(state, SettingKey::kFmsDir);
    return kExitMissingEntry;
  }
  ShowTitleBox(state);
  ShowSettingsReport(state);
  WorkOn(state, SettingKey::kCatDir);
  ReadCategoryList(state);
  WarnOfCategoryCodes(state);
  WorkOn(state, SettingKey::kFmsDir);
  const ListingSummary listing = ScanFmsListing(state, RunScanOptions(state));
  WarnOfListing(state, listing);
  if (uncounted != nullptr) ListUncountedLines(state, *uncounted);
  WarnOfNameBesideConfiguration(state, SettingKey::kOutputFile);
  WorkOn(state, SettingKey::kOutputFile);
  WriteBulletin(state);
  ShowClosingLines(state);
  return 0;
}

/// Names on the error stream a failure that only the last-resort line
/// showed. Memory may have run out: then the line is left to the screen and
/// the exit status, which have told it already.
void NameTheLastResort(ErrorStream& errors, int number) {
  char room[kLastResortLineRoom];
  std::string_view line = LastResortLine(number, room);
  line.remove_suffix(1);  // the stream ends the line itself
  try {
    errors.WriteLine(line);
  } catch (const std::bad_alloc&) {
  }
}

/// Why the list of --uncounted could not all be written; empty when it was.
std::string ListWriteFailure(const RunRequest& request, const Platform& platform) {
  if (!request.uncounted || platform.output == nullptr) return {};
  platform.output->Flush();
  return platform.output->WriteFailure();
}

/// A run as `request` asks, on `files` in place of the platform's.
int RunOn(const RunRequest& request, const Platform& platform, FileSystem& files) {
  Console& console = platform.console;
  ScreenFirstFileSystem screen_first(console, files);
  std::vector<std::string> error_lines;
  bool lines_complete = false;  // false once the last resort ended the run
  int status = WithLastResort(console, [&] {
    RunState state(Platform{console, screen_first, platform.clock, platform.errors,
                            platform.processors, platform.vector_code});
    console.Clear();
    state.settings.ConfigFileName = SettleConfigFileName(CommandTail(request.arguments));
    // Returning destroys the state, which closes every file still open.
    const int result = ErrorTrap(
        console, [&] { return RunPhases(state, request.uncounted ? platform.output : nullptr); },
        [&](const Failure& failure) { state.diagnostics.Fail(FailureLine(state, failure)); });
    for (std::string& warning : state.files.TakeWarnings()) {
      state.diagnostics.Warn(std::move(warning));
    }
    error_lines = state.diagnostics.Lines();
    lines_complete = true;
    return result;
  });
  console.Finish();
  if (std::string lost = console.WriteFailure(); !lost.empty()) {
    error_lines.insert(error_lines.begin(),
                       "listgen: warning: standard output: what the run "
                       "showed could not all be written (" +
                           lost + ")");
  }
  if (std::string lost = ListWriteFailure(request, platform); !lost.empty()) {
    error_lines.insert(error_lines.begin(),
                       "listgen: warning: standard output: the list of the uncounted lines could "
                       "not all be written (" +
                           lost + ")");
  }
  if (platform.errors != nullptr) {
    for (const std::string& line : error_lines) platform.errors->WriteLine(line);
    if (!lines_complete) NameTheLastResort(*platform.errors, status);
  }
  return status;
}

}  // namespace

int RunListgen(const std::vector<std::string>& arguments, const Platform& platform) {
  const RunRequest request = RequestOf(arguments);
  if (request.check || request.uncounted) {
    DryRunFileSystem dry_run(platform.files);
    return RunOn(request, platform, dry_run);
  }
  return RunOn(request, platform, platform.files);
}

}  // namespace listgen
