/*
 * Turns what the category list and the listing scan left in the run state into warnings for the
 * error stream. Both functions read counts and tables already filled, so each has to run after its
 * own phase: NoteCategoryCodes once the list is read, NoteListing once the scan is done. They only
 * add to state.diagnostics; neither changes the table or ends the run.
 */
#include "run/input_warnings.h"

#include <algorithm>
#include <string>

#include "config/input_notes.h"

namespace listgen {
namespace {

// Compared with size(), so it counts bytes: "UT" and "UTIL" are both reported.
constexpr std::size_t kCodeLength = 3;
/// The codes a warning names before it only counts the rest.
constexpr std::size_t kCodesNamed = 5;

std::string Lines(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

void NoteCategoryCodes(RunState& state) {
  const std::string what = NameOf("CATDIR", state.settings.CATDIR);
  if (state.CategoryCount == 0) {
    state.diagnostics.Warn(what + ": holds no category, so the bulletin lists none");
    return;
  }
  std::string named;
  std::size_t count = 0;
  // Slots count from 1. The limit keeps the loop inside the table even if CategoryCount is larger
  // than the last slot.
  const std::int64_t last = std::min(state.CategoryCount, CategoryTable::kLastSlot);
  for (std::int64_t slot = 1; slot <= last; ++slot) {
    const Category& category = state.table[slot];
    // A record whose code held a comma left its slot empty: it is no code.
    const bool left_empty = category.CategoryCode.empty() && category.DirNumber.empty() &&
                            category.Description.empty();
    // An empty code beside a directory number or a description is still reported, as "".
    if (category.CategoryCode.size() == kCodeLength || left_empty) continue;
    // The count goes up for each unusual code but only the first five are named: 7 of them give
    // five names and " and 2 more".
    if (++count <= kCodesNamed) {
      named += std::string(named.empty() ? "" : ", ") + "\"" + Printable(category.CategoryCode) +
               "\" (category " + std::to_string(slot) + ")";
    }
  }
  if (count == 0) return;
  if (count > kCodesNamed) named += " and " + std::to_string(count - kCodesNamed) + " more";
  const bool one = count == 1;
  state.diagnostics.Warn(what + ": " + std::to_string(count) +
                         (one ? " category code is" : " category codes are") +
                         " not 3 characters long, so no line ending in a 3-character code " +
                         (one ? "matches it: " : "matches them: ") + named);
}

void NoteListing(RunState& state) {
  const ListingSummary& listing = state.listing;
  const std::string what = NameOf("FMSDIR", state.settings.FMSDIR);
  // Stands before the returns below, so the line ends are looked at for a listing without lines
  // too.
  NoteLineEnds(state.diagnostics, what, listing.line_ends, listing.host_path);
  if (listing.lines == 0) {
    state.diagnostics.Warn(
        what +
        (listing.bytes == 0
             ? std::string(": is empty (0 bytes)")
             : ": holds no line, as its first byte is the end-of-file mark (0x1A) and "
               "none of its " +
                   std::to_string(listing.bytes) + " bytes is read") +
        ", so the bulletin lists no file");
    return;
  }
  // Silent when each line was skipped, since then none could have matched. With 10 lines, 4
  // skipped and 0 matched it goes on to warn.
  if (listing.matched != 0 || listing.lines == listing.skipped) return;
  std::string endings;
  // Nothing is sorted or cut here: "met most often" relies on the order and length unmatched_codes
  // already has.
  for (const auto& [code, lines] : listing.unmatched_codes) {
    endings += std::string(endings.empty() ? "" : ", ") + "\"" + Printable(code) + "\" (" +
               Lines(lines) + ")";
  }
  state.diagnostics.Warn(what + ": none of its lines matched a category code (" +
                         Lines(listing.lines) + ", " + std::to_string(listing.skipped) +
                         " skipped, 0 matched); the endings met most often: " + endings);
}

}  // namespace listgen
