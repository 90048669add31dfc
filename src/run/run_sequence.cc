#include "run/run_sequence.h"

#include <algorithm>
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
#include "foundation/error_table.h"
#include "foundation/last_resort_line.h"
#include "foundation/number_text.h"
#include "run/dry_run.h"
#include "run/error_trap.h"
#include "run/failure_line.h"
#include "run/screen_first.h"
#include "run/title_screen.h"
#include "run/usage.h"

namespace listgen {

static_assert(std::ranges::none_of(kErrorTable, [](const ErrorEntry& entry) {
  return entry.number == kExitKeptByStrict;
}));

namespace {

void ShowClosingLines(RunState& state) {
  state.console.PrintLine(" Total Files..." + NumberText(state.TotalFiles));
  state.console.SetColour(7, 0);
  state.console.PrintLine("Bye...");
}

}  // namespace

void WorkOn(RunState& state, std::string setting, const std::string& value) {
  state.diagnostics.subject = Subject();
  state.diagnostics.subject.setting = std::move(setting);
  state.diagnostics.subject.value = value;
}

void WorkOn(RunState& state, SettingKey key) {
  WorkOn(state, std::string(KeyName(key)), state.settings[key]);
}

namespace {

/// Adds what the host's file system has warned of so far to the run's
/// warnings.
void TakeHostWarnings(RunState& state) {
  for (std::string& warning : state.files.TakeWarnings()) {
    state.diagnostics.Warn(std::move(warning));
  }
}

/// Under "--strict", when `hold` is given, just before the bulletin: when
/// the run has warned about its inputs, the rest of the run is a dry run,
/// so the old bulletin stays as it is. The host's warnings so far count as
/// well. True when it holds the bulletin back.
bool HoldBackTheBulletin(RunState& state, DryRunFileSystem* hold) {
  if (hold == nullptr) return false;
  TakeHostWarnings(state);
  if (state.diagnostics.warning_count() == 0) return false;
  hold->MakeDry();
  return true;
}

/// Why the run ends with kExitKeptByStrict, as its last line on the error
/// stream says it.
std::string KeptByStrict(RunState& state) {
  const Settings& settings = state.settings;
  const bool old_one = state.files.Locate(settings.OUTPUTFILE).identity.has_value();
  // The walks to the bulletin may have warned since: the count holds them.
  TakeHostWarnings(state);
  const std::size_t count = state.diagnostics.warning_count();
  return std::string(old_one ? "--strict kept the old bulletin, "
                             : "--strict wrote no bulletin, ") +
         SettingLabel(settings, SettingKey::kOutputFile) + ", because of the " +
         (count == 1 ? std::string("warning") : std::to_string(count) + " warnings") +
         " above about the run's inputs";
}

}  // namespace

int RunPhases(RunState& state, DryRunFileSystem* hold, OutputStream* uncounted) {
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
  const bool held_back = HoldBackTheBulletin(state, hold);
  WorkOn(state, SettingKey::kOutputFile);
  WriteBulletin(state);
  ShowClosingLines(state);
  if (!held_back) return 0;
  // Not a failure: the run is complete, but for the bulletin it kept.
  state.diagnostics.Fail(KeptByStrict(state));
  return kExitKeptByStrict;
}

namespace {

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

}  // namespace

int RunOn(const RunRequest& request, const Platform& platform, FileSystem& files,
          const std::function<int(RunState&)>& phases) {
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
        console, [&] { return phases(state); },
        [&](const Failure& failure) { state.diagnostics.Fail(FailureLine(state, failure)); });
    TakeHostWarnings(state);
    error_lines = state.diagnostics.Lines();
    lines_complete = true;
    return result;
  });
  console.Finish();
  if (std::string lost = console.WriteFailure(); !lost.empty()) {
    error_lines.insert(error_lines.begin(), StandardOutputLost("what the run showed", lost));
  }
  if (std::string lost = ListWriteFailure(request, platform); !lost.empty()) {
    error_lines.insert(error_lines.begin(),
                       StandardOutputLost("the list of the uncounted lines", lost));
  }
  if (platform.errors != nullptr) {
    for (const std::string& line : error_lines) platform.errors->WriteLine(line);
    if (!lines_complete) NameTheLastResort(*platform.errors, status);
  }
  return status;
}

std::string StandardOutputLost(std::string_view what, const std::string& lost) {
  return "listgen: warning: standard output: " + std::string(what) + " could not all be written (" +
         lost + ")";
}

int RunListgen(const std::vector<std::string>& arguments, const Platform& platform) {
  return RunAsRequested(RequestOf(arguments), platform);
}

int RunAsRequested(const RunRequest& request, const Platform& platform) {
  if (!request.check && !request.strict && !request.uncounted) {
    return RunOn(request, platform, platform.files,
                 [](RunState& state) { return RunPhases(state); });
  }
  // --uncounted is a dry run from the start, as --check is.
  const bool dry = request.check || request.uncounted;
  DryRunFileSystem dry_run(platform.files, dry ? DryRunFileSystem::DryFrom::kStart
                                               : DryRunFileSystem::DryFrom::kMakeDry);
  DryRunFileSystem* hold = request.strict ? &dry_run : nullptr;
  OutputStream* list = request.uncounted ? platform.output : nullptr;
  return RunOn(request, platform, dry_run,
               [&](RunState& state) { return RunPhases(state, hold, list); });
}

}  // namespace listgen
