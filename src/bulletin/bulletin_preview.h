#ifndef LISTGEN_BULLETIN_BULLETIN_PREVIEW_H_
#define LISTGEN_BULLETIN_BULLETIN_PREVIEW_H_

#include <cstddef>
#include <string_view>

#include "foundation/styled_output.h"
#include "model/run_state.h"

namespace listgen {

/// The PC colour of a bulletin's text before its first colour code: light
/// grey, the colour a PC's screen starts in.
inline constexpr int kPreviewStartColour = 7;

/// The largest file that PreviewBulletin reads, 1 MiB: over twenty times
/// the largest bulletin that listgen writes (400 rows), so that a run holds
/// little memory also when OUTPUTFILE names some other large file.
inline constexpr std::size_t kLargestPreview = std::size_t{1} << 20;

/// Shows the bulletin `bytes` on `out` as the board shows it to its callers.
/// Lines are cut by the line rules of every board text file. Each code page
/// 437 byte is its glyph. "{C" and an upper-case hex digit sets that PC
/// colour from there on, also on the lines that follow. "{CN" and "{RC",
/// which the board expands, are shown as marked texts. Any other brace is
/// text.
void ShowBulletin(std::string_view bytes, StyledOutput& out);

/// Reads the bulletin that OUTPUTFILE names, as the run reads an input
/// (left open as its input), and shows it on `out` as ShowBulletin does.
/// Raises what the open raises (53 for a missing file, 70 where it may not
/// be read), and 14 for a file larger than kLargestPreview.
void PreviewBulletin(RunState& state, StyledOutput& out);

}  // namespace listgen

#endif  // LISTGEN_BULLETIN_BULLETIN_PREVIEW_H_
