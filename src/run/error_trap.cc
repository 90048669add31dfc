/*
 * Turns exceptions into exit statuses at two levels. ErrorTrap is meant to run inside
 * WithLastResort: it reports the failures below the fatal numbers on a cleared screen and lets the
 * others through. WithLastResort takes those, and what is raised while the trap reports, and adds
 * one line to the screen as it stands. Both sort the exception through HandleFailure.
 */
#include "run/error_trap.h"

#include <exception>
#include <new>

#include "foundation/error_table.h"
#include "foundation/failure.h"
#include "foundation/number_text.h"

namespace listgen {
namespace {

int Report(Console& console, const Failure& failure,
           const std::function<void(const Failure&)>& reported) {
  // Set before the clear, so the emptied screen does not keep the colours the run had left.
  console.SetColour(7, 0);
  console.Clear();
  ShowError(console, ErrorMessageFor(failure.number(), failure.location()),
            NumberText(failure.number()));
  if (reported) reported(failure);
  return failure.number();
}

void ShowLastResort(Console& console, int number, std::uint32_t location) {
  console.SetColour(7, 0);
  // Moves off the current row, so the line neither overwrites nor joins what was printed there.
  console.EndLine();
  std::string line = "Error" + NumberText(number);
  if (location != 0) line += " at pgm-ctr:" + NumberText(location);
  console.Print(line);
}

/// Hands `handle` the failure that the exception being handled stands for:
/// a Failure as it is, exhausted memory as error 7, any other standard
/// exception as error 51 (nothing else should arrive; if it does, it is
/// reported, not a crash). Returns what `handle` returns.
template <typename Handle>
int HandleFailure(Handle&& handle) {
  // Works only when called from a catch clause; with no exception being handled, the bare throw
  // would end the program. What `handle` raises leaves the function, since sibling clauses do not
  // catch it.
  try {
    throw;
  } catch (const Failure& failure) {
    return handle(failure);
  } catch (const std::bad_alloc&) {
    return handle(Failure(kOutOfMemory, LocationOf(SourceLocation::current())));
  } catch (const std::exception&) {
    return handle(Failure(kInternalError, LocationOf(SourceLocation::current())));
  }
}

}  // namespace

std::string ErrorMessageFor(int number, std::uint32_t location) {
  const ErrorEntry* entry = FindError(number);
  if (entry != nullptr && !entry->message.empty()) return std::string(entry->message);
  return " AT PGM-CTR" + NumberText(location);
}

void ShowError(Console& console, std::string_view message, std::string_view number_text) {
  console.SetColour(15, 4);
  console.PrintLine(" ERROR" + std::string(number_text) + ", " + std::string(message) + " ");
  console.SetColour(7, 0);
  console.Locate(std::nullopt, 19);
  console.PrintLine(" Please double check your settings and rerun...");
  console.Beep();
}

int ErrorTrap(Console& console, const std::function<int()>& armed_part,
              const std::function<void(const Failure&)>& reported) {
  try {
    return armed_part();
  } catch (const std::exception&) {
    return HandleFailure([&](const Failure& failure) {
      // Still inside the handlers, so this passes on the original exception, out of the trap.
      if (failure.number() >= kFirstFatalErrorNumber) throw;
      return Report(console, failure, reported);
    });
  }
}

int WithLastResort(Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception&) {
    return HandleFailure([&](const Failure& failure) {
      ShowLastResort(console, failure.number(), failure.location());
      return failure.number();
    });
  }
}

}  // namespace listgen
