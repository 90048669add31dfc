#ifndef LISTGEN_PLATFORM_MAPPED_WINDOW_H_
#define LISTGEN_PLATFORM_MAPPED_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/file_system.h"

namespace listgen {

/// Bytes `offset` to `offset + size` of the open POSIX file `fd`, mapped
/// read-only for reading in order; unmapped
/// when the window is destroyed. nullptr where the host cannot map them.
/// The bytes must lie within the file: a page past its end cannot be read,
/// and one the file loses while mapped stops the process (SIGBUS).
std::unique_ptr<MappedWindow> MapFileWindow(int fd, std::uint64_t offset, std::size_t size);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_MAPPED_WINDOW_H_
