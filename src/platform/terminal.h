#ifndef LISTGEN_PLATFORM_TERMINAL_H_
#define LISTGEN_PLATFORM_TERMINAL_H_

#include <memory>
#include <string_view>

#include "platform/console.h"

namespace listgen {

/// Bytes on their way to the terminal or the log.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
};

/// Shows the console on a VT/ANSI terminal: cursor placement, SGR colours
/// (none when `colour` is false), glyphs as UTF-8, attributes reset at the end.
std::unique_ptr<Display> MakeVtDisplay(OutputStream& out, bool colour);

/// Writes a plain transcript: printed texts and line ends in order, no escape
/// sequences and no bell. A clear, or a placement onto another row or back on
/// the same one, starts a new line when the current one holds text.
std::unique_ptr<Display> MakeTranscriptDisplay(OutputStream& out);

/// The program's standard output, set up as a VT screen or a transcript.
struct StandardOutput {
  std::unique_ptr<OutputStream> stream;
  std::unique_ptr<Display> display;
  int rows = Console::kDefaultRows;
};

/// Chooses the display: a VT screen on a terminal whose TERM is set and not
/// "dumb" and that holds the screen (80 columns, 4 rows at least), without
/// colour when NO_COLOR is set and not empty; else a transcript.
StandardOutput OpenStandardOutput();

/// Reopens a closed standard stream on /dev/null (so no file the run opens can
/// take its place) and ignores SIGPIPE, so a vanished reader ends no run.
void ProtectStandardStreams();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_TERMINAL_H_
