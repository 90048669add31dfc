#ifndef LISTGEN_PLATFORM_INTERRUPTION_POSIX_H_
#define LISTGEN_PLATFORM_INTERRUPTION_POSIX_H_

#include <cstddef>

#include "platform/interruption.h"

// What the POSIX signal handler shares with the terminal and the replacement
// of the bulletin. Windows has no termination signals, so it has none of this.

namespace listgen {

/// The bytes the output stream holds but has not written yet, published
/// between two of its updates; `size` 0 when it holds none.
void PublishPendingOutput(const char* bytes, std::size_t size);

/// Marks the output stream as changing its bytes: a signal now writes none of them.
void WithdrawPendingOutput();

/// Holds the termination signals back while it lives; they arrive when the
/// outermost hold ends.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;
};

/// Until forgotten, a termination signal removes `name` (copied) in the
/// open directory `directory`. Call it with the signals held.
void ProtectTemporary(int directory, const char* name);
void ForgetTemporary();

/// From now on the new bulletin is (being) put in place: termination signals
/// no longer end the run. Call it with the signals held.
void ReplacementBegun();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_INTERRUPTION_POSIX_H_
