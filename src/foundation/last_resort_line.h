#ifndef LISTGEN_FOUNDATION_LAST_RESORT_LINE_H_
#define LISTGEN_FOUNDATION_LAST_RESORT_LINE_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace listgen {

/// Room for any line LastResortLine makes.
inline constexpr std::size_t kLastResortLineRoom = 160;

/// The error stream's line, line end included, for a failure that only the
/// last-resort line could show: "listgen: MEANING: error N (MESSAGE)", or
/// "listgen: error N" for a number outside the table. Made in `room`
/// without allocating, as memory may be what ran out.
std::string_view LastResortLine(int number, std::span<char, kLastResortLineRoom> room);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_LAST_RESORT_LINE_H_
