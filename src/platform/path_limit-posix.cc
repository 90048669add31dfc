/*
 * Takes the limit from PATH_MAX, which counts the terminating NUL.
 */
#include "platform/path_limit.h"

#include <limits.h>

namespace listgen {

std::size_t LongestHostPath() { return PATH_MAX - 1; }

}  // namespace listgen
