#ifndef LISTGEN_PLATFORM_INTERRUPTION_H_
#define LISTGEN_PLATFORM_INTERRUPTION_H_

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

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_INTERRUPTION_H_
