#include "model/unchanged_input.h"

#include <optional>

namespace listgen {
namespace {

constexpr char kChangedWhileRead[] = "the file changed while it was read";

/// True when the open saw another size than the state taken since shows:
/// a reading at offsets would stop at the size the open saw.
bool SizeMovedSinceOpened(InputFile& file, const FileState& state) {
  PositionalInput* at_offsets = file.AtOffsets();
  return at_offsets != nullptr && at_offsets->Size() != state.size;
}

/// Waits until `file`, in `state`, has gone unchanged for kQuietTime; not
/// at all when it has already.
void WaitUntilQuiet(InputFile& file, const FileState& state, Clock& clock) {
  const std::chrono::nanoseconds unchanged_for = file.UnchangedFor(state);
  if (unchanged_for >= kQuietTime) return;
  clock.Wait(std::chrono::ceil<std::chrono::milliseconds>(kQuietTime - unchanged_for));
}

/// Reads `file` once; the state it was read in when the reading counts. A
/// file changed within kQuietTime is read only once it has gone unchanged
/// that long, and counts only when the wait changed nothing: so the write
/// that changed it last is over, even one that keeps the file's size. The
/// state is taken before the wait, whether or not there is one, so that a
/// run makes the same host calls however long it waited.
std::optional<FileState> ReadOnce(InputFile& file, Clock& clock,
                                  const std::function<void(InputFile&)>& read) {
  const FileState opened = file.State();
  WaitUntilQuiet(file, opened, clock);
  const FileState before = file.SettledState();
  if (before != opened || SizeMovedSinceOpened(file, before)) return std::nullopt;
  try {
    read(file);
  } catch (const Failure& failure) {
    if (IsChangeWhileRead(failure) || file.State() != before) return std::nullopt;
    throw;
  }
  if (file.State() != before) return std::nullopt;
  return before;
}

}  // namespace

void RaiseChangedWhileRead(SourceLocation where) {
  Raise(kDeviceIoError, kChangedWhileRead, where);
}

bool IsChangeWhileRead(const Failure& failure) {
  return failure.number() == kDeviceIoError && failure.detail() == kChangedWhileRead;
}

FileState ReadUnchanged(RunState& state, const std::string& path, ReadAs as,
                        const std::function<void(InputFile&)>& read) {
  for (int attempt = 1;; ++attempt) {
    state.input.reset();
    state.input = as == ReadAs::kConfiguration ? state.files.OpenForReading(path)
                                               : state.files.OpenInputForReading(path);
    state.diagnostics.subject.host_path = state.input->HostPath();
    const std::optional<FileState> read_in = ReadOnce(*state.input, state.clock, read);
    // A file cut to nothing to be written anew is empty for a moment.
    if (read_in && (read_in->size != 0 || attempt == kReadAttempts)) return *read_in;
    if (attempt == kReadAttempts) {
      Raise(kDeviceIoError,
            std::string(kChangedWhileRead) + " (" + std::to_string(kReadAttempts) + " attempts)");
    }
    state.clock.Wait(kWaitsBeforeAttempts[attempt - 1]);
  }
}

}  // namespace listgen
