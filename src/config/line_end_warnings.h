#ifndef LISTGEN_CONFIG_LINE_END_WARNINGS_H_
#define LISTGEN_CONFIG_LINE_END_WARNINGS_H_

#include <string>
#include <string_view>

#include "foundation/diagnostics.h"
#include "foundation/line_ends.h"

namespace listgen {

/// `path` as one word for a POSIX shell: as it is when it holds only
/// letters, digits and "._/-+,:@", else in single quotes. Control bytes
/// are to be made printable first: the error stream shows no raw ones.
std::string ShellQuoted(const std::string& path);

/// The command that gives a file, named `what` on the error stream and
/// `host_path` on the host, CR LF line ends: one CR before each LF, also
/// where a line ends in CR LF already.
std::string CrLfCommand(const std::string& what, const std::string& host_path);

/// Warns when a file, named `what` on the error stream ("CATDIR CATS.LST")
/// and `host_path` on the host, holds line feeds but no carriage return, and
/// says how to convert it.
void WarnOfLineEnds(Diagnostics& diagnostics, const std::string& what, const LineEnds& ends,
                    const std::string& host_path);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_LINE_END_WARNINGS_H_
