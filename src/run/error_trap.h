#ifndef LISTGEN_RUN_ERROR_TRAP_H_
#define LISTGEN_RUN_ERROR_TRAP_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/console.h"
#include "foundation/failure.h"

namespace listgen {

/// The message of the table for `number`, or " AT PGM-CTR" and the
/// location's number text for a number the table does not hold.
std::string ErrorMessageFor(int number, std::uint32_t location);

/// The error line in bright white on red, the advice line from column 19, the beep.
void ShowError(Console& console, std::string_view message, std::string_view number_text);

/// Runs the armed part of a run. A failure raised in it (below 241) is
/// reported on a cleared screen, handed to `reported` and ends it; the
/// result is the exit status: what `armed_part` returned, or the error
/// number. Exhausted memory is error 7, any other unexpected exception error 51.
int ErrorTrap(Console& console, const std::function<int()>& armed_part,
              const std::function<void(const Failure&)>& reported = {});

/// Runs a whole run. A failure that the trap does not take (raised before it
/// is armed, while it reports, or numbered 241 and above) ends the run with
/// the last-resort line; the exit status is then its error number.
int WithLastResort(Console& console, const std::function<int()>& run);

}  // namespace listgen

#endif  // LISTGEN_RUN_ERROR_TRAP_H_
