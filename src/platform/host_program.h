#ifndef LISTGEN_PLATFORM_HOST_PROGRAM_H_
#define LISTGEN_PLATFORM_HOST_PROGRAM_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_system.h"

namespace listgen {

/// The command line as code page 437 texts, the program's name first.
std::vector<std::string> CommandLine(int argc, char** argv);

/// The file system of the host the program runs on.
std::unique_ptr<FileSystem> MakeHostFileSystem();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_HOST_PROGRAM_H_
