#ifndef LISTGEN_PLATFORM_HOST_PROGRAM_H_
#define LISTGEN_PLATFORM_HOST_PROGRAM_H_

#include <string>
#include <vector>

namespace listgen {

/// The command line as code page 437 texts, the program's name first.
std::vector<std::string> CommandLine(int argc, char** argv);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_HOST_PROGRAM_H_
