#ifndef LISTGEN_RUN_RUN_SEQUENCE_H_
#define LISTGEN_RUN_RUN_SEQUENCE_H_

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/error_table.h"
#include "model/run_state.h"

namespace listgen {

/// Exit status of a run that stopped because a configured input is missing.
inline constexpr int kExitMissingEntry = 53;

/// Exit status of a run under "--strict" that kept the old bulletin, as it
/// warned about its inputs. No error number is 3, so the status is its own.
inline constexpr int kExitKeptByStrict = 3;
static_assert(std::ranges::none_of(kErrorTable, [](const ErrorEntry& entry) {
  return entry.number == kExitKeptByStrict;
}));

/// One whole run, from the cleared screen to the closing lines, on the given
/// platform. `arguments` are the command line, the program's name first;
/// "--check [CONFIG-FILE]" makes it a dry run, which writes no file, and
/// "--strict" makes the bulletin's phase dry once the run has warned about
/// its inputs. Returns the exit status: 0 when the bulletin was written,
/// 3 when "--strict" kept the old one, 53 when the entry check found an
/// input missing, else the error number. Once the screen is complete, the
/// warnings and the failure, if any, go to the platform's error stream.
int RunListgen(const std::vector<std::string>& arguments, const Platform& platform);

}  // namespace listgen

#endif  // LISTGEN_RUN_RUN_SEQUENCE_H_
