#ifndef LISTGEN_PLATFORM_FILE_SYSTEM_H_
#define LISTGEN_PLATFORM_FILE_SYSTEM_H_

#include <memory>

#include "foundation/file_system.h"

namespace listgen {

/// The file system of the host the program runs on.
std::unique_ptr<FileSystem> MakeHostFileSystem();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_FILE_SYSTEM_H_
