#ifndef LISTGEN_CATALOGUE_LISTING_COLUMNS_H_
#define LISTGEN_CATALOGUE_LISTING_COLUMNS_H_

// The columns of a listing line that the scan and its checks read, counted
// from 1 as a sysop counts them. Plain data only: the hot loop's builds
// include this header too.

#include <cstddef>

namespace listgen {

/// The file name: columns 1 to 12.
inline constexpr std::size_t kNameLastColumn = 12;
/// The size: columns 13 to 21.
inline constexpr std::size_t kSizeFirstColumn = 13;
inline constexpr std::size_t kSizeLastColumn = 21;
inline constexpr std::size_t kSizeWidth = kSizeLastColumn - kSizeFirstColumn + 1;
/// The column right after the size, a blank on a good line.
inline constexpr std::size_t kColumnAfterSize = 22;

/// The characters at a line's end that hold its category code.
inline constexpr std::size_t kCodeLength = 3;

/// The offset of a column's character from the start of the line. Taken at
/// compile time only, so that no build of the hot loop holds a copy of it.
consteval std::size_t OffsetOf(std::size_t column) { return column - 1; }

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_COLUMNS_H_
