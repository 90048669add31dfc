#ifndef LISTGEN_RUN_RUN_SEQUENCE_H_
#define LISTGEN_RUN_RUN_SEQUENCE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/run_state.h"
#include "run/dry_run.h"
#include "run/usage.h"

namespace listgen {

/// Exit status of a run that stopped because a configured input is missing.
inline constexpr int kExitMissingEntry = 53;

/// Exit status of a run under "--strict" that kept the old bulletin, as it
/// warned about its inputs. No error number is 3, so the status is its own.
inline constexpr int kExitKeptByStrict = 3;

/// One whole run, from the cleared screen to the closing lines, on the given
/// platform. `arguments` are the command line, the program's name first;
/// "--check [CONFIG-FILE]" makes it a dry run, which writes no file, and
/// "--strict" makes the bulletin's phase dry once the run has warned about
/// its inputs. Returns the exit status: 0 when the bulletin was written,
/// 3 when "--strict" kept the old one, 53 when the entry check found an
/// input missing, else the error number. Once the screen is complete, the
/// warnings and the failure, if any, go to the platform's error stream.
int RunListgen(const std::vector<std::string>& arguments, const Platform& platform);

/// The same run for the request that the command line gave.
int RunAsRequested(const RunRequest& request, const Platform& platform);

/// The warning that standard output lost part of `what` (the run's screen,
/// the list of --uncounted, the preview), for the host's reason `lost`.
std::string StandardOutputLost(std::string_view what, const std::string& lost);

/// Before a phase that reads or writes a file: names the file for the error
/// stream, by its setting and value (the configuration file by "" and its name).
void WorkOn(RunState& state, std::string setting, const std::string& value);
void WorkOn(RunState& state, SettingKey key);

/// The phases of a whole run, from the configuration file to the closing
/// lines. `hold`, given under "--strict", makes the bulletin's phase dry
/// when the run has warned about its inputs. With `uncounted`, the lines of
/// the listing that credit no category are listed there after the scan.
/// Returns 0 when the bulletin was written, 3 when `hold` kept the old one,
/// 53 when the entry check found an input missing.
int RunPhases(RunState& state, DryRunFileSystem* hold = nullptr, OutputStream* uncounted = nullptr);

/// A run as `request` asks, on `files` in place of the platform's: a state
/// for `phases`, which run inside the error trap on a cleared screen and
/// return the exit status. Once the screen is complete, the warnings and
/// the failure, if any, go to the platform's error stream.
int RunOn(const RunRequest& request, const Platform& platform, FileSystem& files,
          const std::function<int(RunState&)>& phases);

}  // namespace listgen

#endif  // LISTGEN_RUN_RUN_SEQUENCE_H_
