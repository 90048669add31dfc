#ifndef LISTGEN_CATALOGUE_LISTING_LINE_H_
#define LISTGEN_CATALOGUE_LISTING_LINE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue/line_kernel.h"
#include "catalogue/listing_columns.h"
#include "foundation/line_rules.h"

namespace listgen {

/// The bytes the listing is read in at once.
inline constexpr std::size_t kListingBlockSize = std::size_t{128} * 1024;
/// The characters of a line's start that the checks look at, at most: more
/// than any listing line of a board holds.
inline constexpr std::size_t kStartKept = std::size_t{64} * 1024;
/// The characters of a line's end that the checks look at, at most.
inline constexpr std::size_t kTailKept = 64;

/// What the scan and its checks use of a listing line, whatever its length.
struct ListingLine {
  /// From its first character on: all of it when it is in memory, else its
  /// first kStartKept characters (all of a shorter line).
  std::string_view start;
  std::string_view tail;  ///< its last kTailKept characters, all of a shorter line
  std::uint64_t length = 0;
  bool line_feed = false;    ///< an LF stands in it
  bool tab_in_head = false;  ///< a tab stands in columns 1 to 21

  /// Columns 1 to 21, or fewer when the line is shorter.
  std::string_view head() const { return start.substr(0, kSizeLastColumn); }
  /// The last 3 characters, the whole line when it is shorter.
  std::string_view ending() const {
    return tail.substr(tail.size() - std::min(tail.size(), kCodeLength));
  }
  /// Columns 13 to 21, as far as the line has them.
  std::string_view SizeField() const {
    const std::string_view columns = head();
    if (columns.size() < kSizeFirstColumn) return {};
    return columns.substr(OffsetOf(kSizeFirstColumn), kSizeWidth);
  }
};

/// True when `bytes` hold `byte`. An empty view may have no data at all,
/// which memchr must not be given.
inline bool Holds(std::string_view bytes, char byte) {
  return !bytes.empty() && std::memchr(bytes.data(), byte, bytes.size()) != nullptr;
}

/// The line from `begin` to `end`, both in memory. It is looked at for an LF
/// and for a tab in its head only as far as `may_hold` (kMayHoldTab,
/// kMayHoldLineFeed) says it may hold them.
inline ListingLine WholeLine(const char* begin, const char* end,
                             unsigned may_hold = kMayHoldTab | kMayHoldLineFeed) {
  const auto length = static_cast<std::size_t>(end - begin);
  const std::size_t tail = std::min(length, kTailKept);
  const std::string_view line(begin, length);
  return ListingLine{line, std::string_view(end - tail, tail), length,
                     (may_hold & kMayHoldLineFeed) != 0 && Holds(line, kLineFeed),
                     (may_hold & kMayHoldTab) != 0 && Holds(line.substr(0, kSizeLastColumn), '\t')};
}

/// A line that runs over from one block into the next, kept piece by piece
/// as the scan and its checks use it: its start, its tail, its length and
/// whether it holds an LF. The one holder of such a line.
class LineAcrossBlocks {
 public:
  bool active() const { return active_; }
  /// Appends the next piece of the line.
  void Append(std::string_view piece);
  /// The line as kept so far; good until it changes.
  ListingLine View() const;
  /// Ends the line; the memory of its start is kept for the next one.
  void Clear();

 private:
  bool active_ = false;
  std::string start_;  ///< its first kStartKept characters at most
  std::array<char, kTailKept> tail_{};
  std::uint64_t length_ = 0;
  bool line_feed_ = false;
};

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
