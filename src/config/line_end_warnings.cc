#include "config/line_end_warnings.h"

#include <algorithm>

#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {

std::string ShellQuoted(const std::string& path) {
  // An empty path is not plain: unquoted it would vanish from the command instead of being an
  // empty word.
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) ||
           std::string_view("._/-+,:@").find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes the text, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CrLfCommand(const std::string& what, const std::string& host_path) {
  // "\r*" takes the CR a line may have already, so a file that mixes CR LF
  // and LF lines ends up with one CR before each LF, never two.
  return "sed -i 's/\\r*$/\\r/' " +
         ShellQuoted(host_path.empty() ? what : PrintableHostText(host_path));
}

void WarnOfLineEnds(Diagnostics& diagnostics, const std::string& what, const LineEnds& ends,
                    const std::string& host_path) {
  if (!ends.LineFeedsOnly()) return;
  diagnostics.Warn(what +
                   ": its lines end in LF alone, so it reads as one single line; convert it "
                   "to CR LF with: " +
                   CrLfCommand(what, host_path));
}

}  // namespace listgen
