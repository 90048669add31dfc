#ifndef LISTGEN_RUN_USAGE_H_
#define LISTGEN_RUN_USAGE_H_

#include <optional>
#include <string>
#include <vector>

#include "foundation/vector_code.h"

namespace listgen {

/// The usage for a command line of exactly "--help" or "-h", the version for
/// one of exactly "--version" with the instruction set of the scan's hot
/// loop, each ending in a line end; nothing for any other, which names a
/// configuration file as always.
std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments,
                                               VectorCode vector_code);

/// When a bulletin shown by "--preview" is coloured, as "--color=" asks.
enum class ColourChoice { kAuto, kAlways, kNever };

/// What a command line asks of a run: the options that lead it, and the
/// command line that is left for the configuration file's name.
struct RunRequest {
  bool check = false;      ///< "--check": a dry run, which writes no file
  bool strict = false;     ///< "--strict": warnings about the inputs keep the old bulletin
  bool uncounted = false;  ///< "--uncounted": list the lines that credited no category
  bool preview = false;    ///< "--preview": show the bulletin as callers see it
  ColourChoice colour = ColourChoice::kAuto;  ///< "--color=auto|always|never"
  /// The command line without the options, the program's name first.
  std::vector<std::string> arguments;
};

/// The request of `arguments`. Options count only when they lead the
/// command line, each at most once, and at most one word follows them.
/// Any other command line asks for a plain run and names the configuration
/// file by the whole tail, as always.
RunRequest RequestOf(const std::vector<std::string>& arguments);

}  // namespace listgen

#endif  // LISTGEN_RUN_USAGE_H_
