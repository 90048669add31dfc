#ifndef LISTGEN_MODEL_UNCHANGED_INPUT_H_
#define LISTGEN_MODEL_UNCHANGED_INPUT_H_

#include <chrono>
#include <functional>
#include <string>

#include "foundation/failure.h"
#include "foundation/file_system.h"
#include "foundation/source_location.h"
#include "model/run_state.h"

namespace listgen {

/// How often an input is read before the run gives up on a file that keeps
/// changing, and how long it waits before the second and the third reading.
inline constexpr int kReadAttempts = 3;
inline constexpr std::chrono::milliseconds kWaitsBeforeAttempts[kReadAttempts - 1] = {
    std::chrono::milliseconds(100), std::chrono::milliseconds(400)};

/// How long an input must have gone unchanged before it is read. One write()
/// sets a file's times once, at its start, so a writer held off the processor
/// midway leaves the file looking unchanged, at a size that is not its last
/// or with new bytes before old ones. A file changed more recently is read
/// once it has gone unchanged that long: by then the write is taken as over.
inline constexpr std::chrono::seconds kQuietTime{1};

/// Raises error 57: a read met its file shorter than it was when opened, so
/// that what was read of it is void.
[[noreturn]] void RaiseChangedWhileRead(SourceLocation where = SourceLocation::current());

/// True for the failure that RaiseChangedWhileRead raises.
bool IsChangeWhileRead(const Failure& failure);

/// What the run reads a file as, which decides the symbolic links that lead to it.
enum class ReadAs {
  kConfiguration,  ///< opened as FileSystem::OpenForReading opens it
  kBoardInput,     ///< the category list or the listing: FileSystem::OpenInputForReading
};

/// Opens `path`, read `as` what it is, as the run's input (file number 1, left open), names its
/// host path for the error stream, and hands it to `read`, which reads it whole and may raise. A
/// file changed within kQuietTime is first waited for until it has gone unchanged that long. The
/// reading counts when the file's identity and state are the same after it as before the wait,
/// and its size the one the open saw. Otherwise the file is opened and read again after a wait, so
/// `read` must begin by clearing what it fills. A failure of `read` on a file that did not change
/// ends the run as it is. An empty file, as a file is for a moment when it is cut to nothing to be
/// written anew, counts only at the last reading. After kReadAttempts readings of a changing file
/// it raises error 57. Returns the state the reading that counted was made on.
FileState ReadUnchanged(RunState& state, const std::string& path, ReadAs as,
                        const std::function<void(InputFile&)>& read);

}  // namespace listgen

#endif  // LISTGEN_MODEL_UNCHANGED_INPUT_H_
