#ifndef LISTGEN_PLATFORM_PATH_LIMIT_H_
#define LISTGEN_PLATFORM_PATH_LIMIT_H_

#include <cstddef>

namespace listgen {

/// The longest path, in characters, that the host's file calls take: 4,095
/// on Linux (PATH_MAX less its NUL), 32,766 on Windows, whose wide calls take
/// paths of any such length in their "\\?\" form.
std::size_t LongestHostPath();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_PATH_LIMIT_H_
