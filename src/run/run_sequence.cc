#include "run/run_sequence.h"

#include "bulletin/bulletin_writer.h"
#include "catalogue/category_list.h"
#include "catalogue/fms_scan.h"
#include "config/configuration.h"
#include "config/entry_check.h"
#include "errors/error_trap.h"
#include "run/number_text.h"
#include "run/title_screen.h"

namespace listgen {
namespace {

void ShowClosingLines(RunState& state) {
  state.console.PrintLine(" Total Files..." + NumberText(state.TotalFiles));
  state.console.SetColour(7, 0);
  state.console.PrintLine("Bye...");
}

int RunPhases(RunState& state) {
  ReadConfiguration(state);
  if (!CheckEntries(state)) return kExitMissingEntry;
  ShowTitleBox(state);
  ShowSettingsReport(state);
  ReadCategoryList(state);
  ScanFmsListing(state);
  WriteBulletin(state);
  ShowClosingLines(state);
  return 0;
}

}  // namespace

int RunListgen(const std::vector<std::string>& arguments, const Platform& platform) {
  Console& console = platform.console;
  int status = WithLastResort(console, [&] {
    RunState state(platform);
    console.Clear();
    state.settings.ConfigFileName = SettleConfigFileName(CommandTail(arguments));
    // Returning destroys the state, which closes every file still open.
    return ErrorTrap(console, [&] { return RunPhases(state); });
  });
  console.Finish();
  return status;
}

}  // namespace listgen
