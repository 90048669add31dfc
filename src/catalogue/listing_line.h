#ifndef LISTGEN_CATALOGUE_LISTING_LINE_H_
#define LISTGEN_CATALOGUE_LISTING_LINE_H_

#include <cstddef>
#include <string_view>

namespace listgen {

/// The bytes the listing is read in at once.
inline constexpr std::size_t kListingBlockSize = std::size_t{128} * 1024;
/// The columns of a line's head that the scan reads: the name and the size.
inline constexpr std::size_t kListingHeadLength = 21;
/// The characters at a line's end that hold its category code.
inline constexpr std::size_t kListingEndingLength = 3;

/// What the scan uses of a listing line, whatever its length.
struct ListingLine {
  std::string_view head;    ///< the first 21 characters (fewer if the line is shorter)
  std::string_view ending;  ///< the last 3 characters (the whole line if shorter)
  std::size_t length = 0;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_LINE_H_
