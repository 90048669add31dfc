#ifndef LISTGEN_PLATFORM_WILDCARD_H_
#define LISTGEN_PLATFORM_WILDCARD_H_

#include <string_view>

namespace listgen {

/// True when `name` matches `pattern`: "?" stands for one character, "*" for
/// any run of characters, every other character for itself. Both texts are
/// compared as given; callers fold case first.
bool WildcardMatch(std::string_view pattern, std::string_view name);

/// True when `text` holds "*" or "?".
bool HasWildcard(std::string_view text);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_WILDCARD_H_
