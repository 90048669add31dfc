#ifndef LISTGEN_PLATFORM_TERMINAL_H_
#define LISTGEN_PLATFORM_TERMINAL_H_

#include <memory>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/diagnostics.h"
#include "foundation/output_stream.h"
#include "foundation/styled_output.h"

namespace listgen {

/// How long what is drawn may be held before the next line end sends it on,
/// as the display's clock tells. So the screen and a log stay live, and a run
/// writes its screen in a few writes.
inline constexpr std::chrono::milliseconds kLongestHold{50};

/// Shows the console on a VT/ANSI terminal: cursor placement, SGR colours
/// (none when `colour` is false), glyphs as UTF-8, attributes reset at the end.
std::unique_ptr<Display> MakeVtDisplay(OutputStream& out, Clock& clock, bool colour);

/// Writes a plain transcript: printed texts and line ends in order, no escape
/// sequences and no bell. A clear, or a placement onto another row or back on
/// the same one, starts a new line when the current one holds text.
std::unique_ptr<Display> MakeTranscriptDisplay(OutputStream& out, Clock& clock);

/// The rows the screen gets on a terminal or console window of this size, or
/// 0 when it is too small to draw on: narrower than the screen, or too low
/// for the settings report.
int ScreenRowsFor(int columns, int rows);

/// False when NO_COLOR is set and not empty.
bool ColourWanted();

/// The program's standard output, set up as a VT screen or a transcript.
struct StandardOutput {
  std::unique_ptr<OutputStream> stream;
  std::unique_ptr<Display> display;
  int rows = Console::kDefaultRows;
  /// What puts the terminal back as the run found it (attributes, cursor)
  /// when a signal ends the run, and then ends the last row.
  std::string_view restore;
};

/// Chooses the display: a VT screen on a terminal whose TERM is set and not
/// "dumb" and that holds the screen (80 columns, 4 rows at least), without
/// colour when NO_COLOR is set and not empty; else a transcript. `clock`
/// tells how long its output has been held.
StandardOutput OpenStandardOutput(Clock& clock);

/// Styled text in a VT terminal's colours: each text in its SGR colours on
/// black, a marked one in reverse video, the attributes reset at each line
/// end; glyphs as UTF-8 and LF line ends. What is shown is held until Finish.
std::unique_ptr<StyledOutput> MakeSgrStyledOutput(OutputStream& out);

/// Styled text as plain text for a pager or a file: the glyphs as UTF-8 and
/// LF line ends, the marked texts left out, no escape sequence.
std::unique_ptr<StyledOutput> MakePlainStyledOutput(OutputStream& out);

/// Whether standard output shows colours unless the command line says
/// otherwise: a terminal whose TERM is set and not "dumb" (on Windows a
/// console window), without NO_COLOR.
bool StandardOutputTakesColour();

/// The program's standard output, set up for styled text.
struct StyledStandardOutput {
  std::unique_ptr<OutputStream> stream;
  std::unique_ptr<StyledOutput> styled;
  /// What gives the terminal back its own colours when a signal ends the
  /// run (empty without colour), as StandardOutput's restore.
  std::string_view restore;
};

/// Styled text on standard output: in colour when `colour` says so (on a
/// Windows console through the console's own colours), else plain text.
StyledStandardOutput OpenStyledStandardOutput(bool colour);

/// The program's standard error, one write per line.
ErrorStream& StandardError();

/// Reopens a closed standard stream on /dev/null (so no file the run opens can
/// take its place) and ignores SIGPIPE, so a vanished reader ends no run.
void ProtectStandardStreams();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_TERMINAL_H_
