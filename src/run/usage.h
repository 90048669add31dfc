#ifndef LISTGEN_RUN_USAGE_H_
#define LISTGEN_RUN_USAGE_H_

#include <optional>
#include <string>
#include <vector>

#include "foundation/vector_code.h"

namespace listgen {

/// The usage for a command line of exactly "--help", the version for one of
/// exactly "--version" with the instruction set of the scan's hot loop,
/// each ending in a line end; nothing for any other, which names a
/// configuration file as always.
std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments,
                                               VectorCode vector_code);

/// The command line of the run that "--check [CONFIG-FILE]" asks to try
/// (the same without "--check"); nothing for any other command line.
std::optional<std::vector<std::string>> CheckAskedFor(const std::vector<std::string>& arguments);

}  // namespace listgen

#endif  // LISTGEN_RUN_USAGE_H_
