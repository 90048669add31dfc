#ifndef LISTGEN_CATALOGUE_LISTING_LINE_H_
#define LISTGEN_CATALOGUE_LISTING_LINE_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "catalogue/line_kernel.h"
#include "foundation/line_rules.h"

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

/// The line from `begin` to `end`, both in memory.
inline ListingLine WholeLine(const char* begin, const char* end) {
  const auto length = static_cast<std::size_t>(end - begin);
  const std::size_t ending = std::min(length, kListingEndingLength);
  return ListingLine{std::string_view(begin, std::min(length, kListingHeadLength)),
                     std::string_view(end - ending, ending), length};
}

/// Hands every line that ends at a CR in the data from `begin`, where a line
/// starts, to `end` to `on_line`, up to the first end-of-file mark, until it
/// returns false: what a LineKernel does, for any handler of lines.
template <typename OnLine>
LineRun ForEachWholeLine(const char* begin, const char* end, bool& line_feed_may_follow,
                         OnLine&& on_line) {
  LineRun run;
  run.next_line = begin;
  run.mark = ForEachLineBreak(begin, end, [&](const char* cr) {
    run.stopped = !on_line(WholeLine(run.next_line, cr));
    ++run.lines;
    run.next_line = StartAfterBreak(cr + 1, end, line_feed_may_follow);
    return !run.stopped;
  });
  return run;
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_LINE_H_
