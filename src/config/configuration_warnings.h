#ifndef LISTGEN_CONFIG_CONFIGURATION_WARNINGS_H_
#define LISTGEN_CONFIG_CONFIGURATION_WARNINGS_H_

#include <string>
#include <string_view>

#include "foundation/diagnostics.h"
#include "model/settings.h"

namespace listgen {

/// An empty line, or a comment: one that begins with "*" or ";".
inline bool IsCommentLine(std::string_view line) {
  return line.empty() || line.front() == '*' || line.front() == ';';
}

/// Warns about a configuration line that looks meant to set something it
/// does not (a key after blanks, a near miss such as CAT_DIR), or that sets
/// `key` to a value holding what was not meant to be part of it (a "=" or a
/// tab after the key, a " ;" comment or a tab in the value). `where` names
/// the line: "LISTGEN.CFG line 3".
void WarnOfConfigurationLine(Diagnostics& diagnostics, const std::string& where,
                             std::string_view line, std::string_view key);

/// The key that `word` (upper case) nearly spells, as CAT_DIR or CATDR
/// spell CATDIR, or the empty text.
std::string_view NearMissKey(std::string_view word);

/// The key that `word` (upper case), the first word of a line that sets
/// nothing, was likely meant to be: a near miss, else the nearest key when
/// the word is made as keys are and is within two edits of it or ends as
/// keys do, in DIR or FILE (FILEDIR: FMSDIR). The empty text for a word
/// plainly meant as no key, such as a path, a sentence's first word or REM.
std::string_view MeantKey(std::string_view word);

/// Warns when the configuration `line`, named by `where` ("B.CFG line 1"),
/// starts with a byte order mark, and names the key it hides, if any.
void WarnOfByteOrderMark(Diagnostics& diagnostics, const std::string& where, std::string_view line);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_CONFIGURATION_WARNINGS_H_
