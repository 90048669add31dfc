/*
 * Turns exceptions into something shown on the console and a number returned to the caller, at two
 * levels. ErrorTrap handles failures below kFirstFatalErrorNumber with a full error screen and
 * lets the others pass, so it needs a handler such as WithLastResort around it. WithLastResort
 * stops every Failure, whatever its number, and adds a single line to the screen instead of
 * clearing it.
 */
#include "errors/error_trap.h"

#include <map>
#include <exception>
#include <new>

#include "errors/failure.h"
#include "run/number_text.h"

namespace listgen {
namespace {

// Built on the first call and kept for the rest of the run. The views point at string literals, so
// they stay valid.
const std::map<int, std::string_view>& MessageTable() {
  static const std::map<int, std::string_view> table = {
      {5, "ILLEGAL FUNCTION CALL"},
      {6, "OVERFLOW"},
      {7, "OUT OF MEMORY"},
      {9, "SEGMENT OR STACK EXPIRED"},
      {11, "DIVIDE BY 0"},
      {14, "OUT OF VARIABLE SPACE"},
      {24, "DEVICE TIMEOUT"},
      {25, "DEVICE FAULT"},
      {27, "NO PAPER"},
      {52, "IMPROPER FILE LOGIC"},
      {53, "FILE NOT ACCESSABLE"},
      {54, "BAD FILE MODE"},
      {55, "FILE IS OPEN"},
      {57, "DEVICE I/O"},
      {58, "FILE EXISTS"},
      {61, "DISK IS FULL"},
      {62, "UNEXPECTED END OF FILE"},
      {64, "BAD FILE NAME"},
      {67, "TOO MANY FILES OPEN"},
      {68, "DEVICE UNNAVAILABLE"},
      {70, "FILE LOCK"},
      {71, "DISK IS NOT READY"},
      {72, "DISK MEDIA ERROR"},
      {73, "ADVANCED FEATURE UNNAVAILABLE"},
      {74, "RENAME ACROSS DISKS"},
      {75, "BAD PATH/FILE"},
      {76, "PATH NOT FOUND"},
  };
  return table;
}

// Returns the failure's number, which becomes the result of the trapped part.
int Report(Console& console, const Failure& failure) {
  console.SetColour(7, 0);
  console.Clear();
  ShowError(console, ErrorMessageFor(failure.number(), failure.location()),
            NumberText(failure.number()));
  return failure.number();
}

void ShowLastResort(Console& console, int number, std::uint32_t location) {
  console.SetColour(7, 0);
  console.EndLine();
  std::string line = "Error" + NumberText(number);
  // Location 0 stands for no known place and is left out of the line.
  if (location != 0) line += " at pgm-ctr:" + NumberText(location);
  console.Print(line);
}

}  // namespace

// A number without an entry still gives a usable text: the place of the failure takes the
// message's position on the error line.
std::string ErrorMessageFor(int number, std::uint32_t location) {
  const auto& table = MessageTable();
  if (auto entry = table.find(number); entry != table.end()) return std::string(entry->second);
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

int ErrorTrap(Console& console, const std::function<int()>& armed_part) {
  try {
    return armed_part();
  } catch (const Failure& failure) {
    // Rethrows the same exception object, so its number and location reach the outer handler
    // unchanged.
    if (failure.number() >= kFirstFatalErrorNumber) throw;
    return Report(console, failure);
  } catch (const std::bad_alloc&) {
    // A bad_alloc carries neither number nor place, so a Failure is made up for it; the location
    // is that of this handler, not of the failed allocation. This catch must stand before the one
    // for std::exception, its base class, or it would be reported as an internal error.
    return Report(console, Failure(kOutOfMemory, LocationOf(std::source_location::current())));
  } catch (const std::exception&) {
    // Nothing else should arrive here; if it does, it is reported, not a crash.
    return Report(console, Failure(kInternalError, LocationOf(std::source_location::current())));
  }
}

// The number returned is either the run's own result or that of the failure which ended it.
int WithLastResort(Console& console, const std::function<int()>& run) {
  try {
    return run();
  } catch (const Failure& failure) {
    ShowLastResort(console, failure.number(), failure.location());
    return failure.number();
  } catch (const std::bad_alloc&) {
    ShowLastResort(console, kOutOfMemory, LocationOf(std::source_location::current()));
    return kOutOfMemory;
  } catch (const std::exception&) {
    ShowLastResort(console, kInternalError, LocationOf(std::source_location::current()));
    return kInternalError;
  }
}

}  // namespace listgen
