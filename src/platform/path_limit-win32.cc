#include "platform/path_limit.h"

namespace listgen {

// The wide calls take 32,767 characters with the NUL that ends them.
std::size_t LongestHostPath() { return 32'766; }

}  // namespace listgen
