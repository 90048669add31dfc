#include "bulletin/bulletin_preview.h"

#include <string>

#include "foundation/failure.h"
#include "foundation/line_rules.h"
#include "model/unchanged_input.h"

namespace listgen {
namespace {

/// The length of a brace code.
constexpr std::size_t kCodeLength = 3;

/// The colour that "{C" and `digit` set, or -1 when `digit` is no
/// upper-case hex digit.
int ColourOfDigit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

/// Shows one line, without its line end, from the colour `colour` on;
/// `colour` is left as the line's last colour code set it.
void ShowLine(std::string_view line, int& colour, StyledOutput& out) {
  std::size_t text_start = 0;
  auto show_text_before = [&](std::size_t at) {
    if (at > text_start) out.Show(line.substr(text_start, at - text_start), colour, false);
  };
  for (std::size_t at = line.find('{'); at != std::string_view::npos; at = line.find('{', at)) {
    const std::string_view code = line.substr(at, kCodeLength);
    const int set = code.size() == kCodeLength && code[1] == 'C' ? ColourOfDigit(code[2]) : -1;
    const bool marked = code == "{CN" || code == "{RC";
    if (set < 0 && !marked) {
      ++at;
      continue;
    }
    show_text_before(at);
    if (marked) out.Show(code, colour, true);
    if (set >= 0) colour = set;
    at += kCodeLength;
    text_start = at;
  }
  show_text_before(line.size());
}

}  // namespace

void ShowBulletin(std::string_view bytes, StyledOutput& out) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* line_start = begin;
  int colour = kPreviewStartColour;
  bool line_feed_may_follow = false;
  const char* mark = ForEachLineBreak(begin, end, [&](const char* line_break) {
    ShowLine(std::string_view(line_start, static_cast<std::size_t>(line_break - line_start)),
             colour, out);
    out.EndLine();
    line_start = StartAfterBreak(line_break + 1, end, line_feed_may_follow);
    return true;
  });
  const char* data_end = mark != nullptr ? mark : end;
  if (line_start < data_end) {
    ShowLine(std::string_view(line_start, static_cast<std::size_t>(data_end - line_start)), colour,
             out);
    out.EndLine();
  }
  out.Finish();
}

void PreviewBulletin(RunState& state, StyledOutput& out) {
  std::string bytes;
  // The bulletin is an output: it is read under the strict link rule of the
  // configuration, not the looser one of the board's inputs.
  ReadUnchanged(state, state.settings.OUTPUTFILE, ReadAs::kConfiguration, [&](InputFile& file) {
    bytes.clear();
    char buffer[8192];
    while (const std::size_t got = file.Read(buffer, sizeof buffer)) {
      if (bytes.size() + got > kLargestPreview) {
        Raise(kOutOfStringSpace,
              "it is larger than 1 MiB, which --preview does not show: no bulletin is so large");
      }
      bytes.append(buffer, got);
    }
  });
  state.input.reset();
  ShowBulletin(bytes, out);
}

}  // namespace listgen
