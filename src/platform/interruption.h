#ifndef LISTGEN_PLATFORM_INTERRUPTION_H_
#define LISTGEN_PLATFORM_INTERRUPTION_H_

#include <cstddef>
#include <string_view>

namespace listgen {

/// Makes the termination signals (interrupt, terminate, hang-up, quit) end
/// the run cleanly: the temporary bulletin is removed, the bytes drawn but not
/// yet written and then `restore` (copied; at most 63 bytes) are written to
/// `terminal` as far as it takes them without waiting, and the run ends by
/// the same signal. A signal ignored when the
/// run starts stays ignored. The file size limit signal is ignored, so a write
/// beyond the limit fails instead. Everything a signal does is prepared here.
void ArmInterruption(int terminal, std::string_view restore);

/// Writes all of `bytes` to `fd` with nothing in between that could fail for
/// want of memory; a failed write is dropped.
void WriteUnbuffered(int fd, std::string_view bytes);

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

#endif  // LISTGEN_PLATFORM_INTERRUPTION_H_
