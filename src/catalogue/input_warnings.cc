#include "catalogue/input_warnings.h"

#include <algorithm>
#include <memory>
#include <string>

#include "catalogue/category_list_warnings.h"
#include "catalogue/fms_scan.h"
#include "catalogue/listing_review.h"
#include "catalogue/parallel_scan.h"
#include "config/line_end_warnings.h"
#include "foundation/failure.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

constexpr std::size_t kCodeLength = 3;
/// The codes a warning names before it only counts the rest.
constexpr std::size_t kCodesNamed = 5;

std::string Lines(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

/// "1 counted line holds", "2 counted lines hold".
std::string CountedLinesHold(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " counted line holds" : " counted lines hold");
}

/// The categories that `found` has lines for, with their number of lines,
/// the first few by name.
std::string CategoriesWith(const RunState& state, const std::vector<LinesFound>& found) {
  std::string named;
  std::size_t count = 0;
  for (std::size_t slot = 1; slot < found.size(); ++slot) {
    if (found[slot].count == 0) continue;
    if (++count > kCodesNamed) continue;
    std::string name = CategoryNamed(state, static_cast<std::int64_t>(slot));
    name.insert(name.size() - 1, ", " + Lines(found[slot].count));
    named += (named.empty() ? "" : ", ") + name;
  }
  if (count > kCodesNamed) {
    named += " and " + std::to_string(count - kCodesNamed) + " more categories";
  }
  return named;
}

/// Warns about counted lines whose sizes are read as 0 or wrongly.
void WarnOfSizes(RunState& state, const ListingReview& review, const std::string& what) {
  if (const LinesFound& all = review.all_size_elsewhere; all.count != 0) {
    state.diagnostics.Warn(what + ": " + CountedLinesHold(all.count) +
                           " no digit in columns 13 to 21, where the size is read, but a number "
                           "elsewhere (the first: line " +
                           std::to_string(all.first) + "), so they add no bytes: " +
                           CategoriesWith(state, review.size_elsewhere) +
                           "; put each size right-aligned in columns 13 to 21");
  }
  if (const LinesFound& all = review.all_tab_before_size_end; all.count != 0) {
    state.diagnostics.Warn(what + ": " + CountedLinesHold(all.count) +
                           " a tab before column 22 (the first: line " + std::to_string(all.first) +
                           "), so their sizes are not read from the columns they seem to "
                           "stand in: " +
                           CategoriesWith(state, review.tab_before_size_end) +
                           "; write these lines with spaces, not tabs, the size in columns 13 "
                           "to 21");
  }
}

/// Warns about categories with no file whose code the listing's lines end
/// in but for letter case and blanks: one line for all of them, which names
/// the first few.
void WarnOfNearMisses(RunState& state, const ListingReview& review) {
  const std::string list = SettingLabel(state.settings, SettingKey::kCatDir);
  const std::string listing = Printable(state.settings.FMSDIR);
  std::vector<std::int64_t> slots;
  LinesFound all;
  for (std::size_t slot = 1; slot < review.near_misses.size(); ++slot) {
    const LinesFound& lines = review.near_misses[slot];
    if (lines.count == 0) continue;
    slots.push_back(static_cast<std::int64_t>(slot));
    all.first = all.count == 0 ? lines.first : std::min(all.first, lines.first);
    all.count += lines.count;
  }
  if (slots.empty()) return;
  // Appended, not added up: GCC 12 takes "\"" + text + "\"" for an overlapping copy.
  const auto quoted = [](const std::string& text) {
    return std::string("\"").append(Printable(text)).append("\"");
  };
  const auto ending = [&](std::int64_t slot) {
    return "ending in " + quoted(review.near_miss_ending[static_cast<std::size_t>(slot)]);
  };
  const auto code = [&](std::int64_t slot) { return quoted(state.table[slot].CategoryCode); };
  const std::string advice = std::string("; make the ") + (slots.size() == 1 ? "code" : "codes") +
                             " and the line endings agree byte for byte";
  if (slots.size() == 1) {
    state.diagnostics.Warn(list + ": " + CategoryNamed(state, slots[0]) + " has the code " +
                           code(slots[0]) + ", which no line of " + listing + " ends in, but " +
                           Lines(all.count) + (all.count == 1 ? " ends" : " end") +
                           " in it but for letter case or blanks (the first: line " +
                           std::to_string(all.first) + ", " + ending(slots[0]) + ")" + advice);
    return;
  }
  std::string named;
  for (std::size_t i = 0; i < std::min(slots.size(), kCodesNamed); ++i) {
    const LinesFound& lines = review.near_misses[static_cast<std::size_t>(slots[i])];
    named += std::string(named.empty() ? "" : "; ") + CategoryNamed(state, slots[i]) + " " +
             code(slots[i]) + ", " + Lines(lines.count) + " from line " +
             std::to_string(lines.first) + " " + ending(slots[i]);
  }
  if (slots.size() > kCodesNamed) {
    named += "; and " + std::to_string(slots.size() - kCodesNamed) + " more categories";
  }
  state.diagnostics.Warn(list + ": " + std::to_string(slots.size()) +
                         " categories have codes that no line of " + listing + " ends in, but " +
                         Lines(all.count) +
                         " end in them but for letter case or blanks (the "
                         "first: line " +
                         std::to_string(all.first) + "): " + named + advice);
}

/// What the listing's counts hide: the review the scan made, or else a
/// second look at the listing where the scan's sample, if it made one,
/// shows a trait. A listing that cannot be read a second time gets no
/// word: the scan has read it.
void WarnOfReview(RunState& state, const std::string& what) {
  ListingReview review;
  if (state.listing.review) {
    review = *state.listing.review;
  } else if (state.listing.sample && !SampleShowsATrait(*state.listing.sample, state.table)) {
    return;
  } else {
    try {
      std::unique_ptr<InputFile> file = state.files.OpenInputForReading(state.settings.FMSDIR);
      const ListingReview* sample = state.listing.sample ? &*state.listing.sample : nullptr;
      review = ReviewListingAgain(*file, state.table, state.CategoryCount, RunScanOptions(state),
                                  sample);
    } catch (const Failure&) {
      return;
    }
  }
  WarnOfSizes(state, review, what);
  WarnOfNearMisses(state, review);
}

/// Warns about a listing that holds no line: empty, or an end-of-file mark
/// first. True when it did, as nothing else can be said of such a listing.
bool WarnOfEmptyListing(RunState& state, const std::string& what) {
  const ListingSummary& listing = state.listing;
  if (listing.lines != 0) return false;
  state.diagnostics.Warn(
      what +
      (listing.bytes == 0 ? std::string(": is empty (0 bytes)")
                          : ": holds no line, as its first byte is the end-of-file mark (0x1A) and "
                            "none of its " +
                                std::to_string(listing.bytes) + " bytes is read") +
      ", so the bulletin lists no file");
  return true;
}

/// Warns about a listing whose lines, but those skipped, matched no category
/// at all, with its counts and the line endings met most often.
void WarnOfNothingMatched(RunState& state, const std::string& what) {
  const ListingSummary& listing = state.listing;
  if (listing.matched != 0 || listing.lines == listing.skipped) return;
  std::string endings;
  for (const auto& [code, lines] : listing.unmatched_codes) {
    endings += std::string(endings.empty() ? "" : ", ") + "\"" + Printable(code) + "\" (" +
               Lines(lines) + ")";
  }
  state.diagnostics.Warn(what + ": none of its lines matched a category code (" +
                         Lines(listing.lines) + ", " + std::to_string(listing.skipped) +
                         " skipped, 0 matched); the endings met most often: " + endings);
}

}  // namespace

void WarnOfCategoryCodes(RunState& state) {
  const std::string what = SettingLabel(state.settings, SettingKey::kCatDir);
  if (state.CategoryCount == 0) {
    state.diagnostics.Warn(what + ": holds no category, so the bulletin lists none");
    return;
  }
  std::string named;
  std::size_t count = 0;
  const std::int64_t last = std::min(state.CategoryCount, CategoryTable::kLastSlot);
  for (std::int64_t slot = 1; slot <= last; ++slot) {
    const Category& category = state.table[slot];
    // A record whose code held a comma left its slot empty: it is no code.
    const bool left_empty =
        category.CategoryCode.empty() && category.DirNumber.empty() && category.Description.empty();
    if (category.CategoryCode.size() == kCodeLength || left_empty) continue;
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

void WarnOfListing(RunState& state) {
  const ListingSummary& listing = state.listing;
  const std::string what = SettingLabel(state.settings, SettingKey::kFmsDir);
  WarnOfLineEnds(state.diagnostics, what, listing.line_ends, listing.host_path);
  if (WarnOfEmptyListing(state, what)) return;
  WarnOfNothingMatched(state, what);
  WarnOfReview(state, what);
}

}  // namespace listgen
