#include "catalogue/input_warnings.h"

#include <algorithm>
#include <string>

#include "catalogue/category_list_warnings.h"
#include "catalogue/listing_checks.h"
#include "config/line_end_warnings.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// The codes a warning names before it only counts the rest.
constexpr std::size_t kCodesNamed = 5;

std::string Lines(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

/// The categories that `found` has lines for, with their number of lines
/// and, with `codes`, their code, the first few by name.
std::string CategoriesWith(const RunState& state, const std::vector<LinesFound>& found,
                           bool codes) {
  std::string named;
  std::size_t count = 0;
  for (std::size_t slot = 1; slot < found.size(); ++slot) {
    if (found[slot].count == 0) continue;
    if (++count > kCodesNamed) continue;
    const auto at = static_cast<std::int64_t>(slot);
    std::string name = CategoryNamed(state, at);
    const std::string code =
        codes ? ", code \"" + Printable(state.table[at].CategoryCode) + "\"" : std::string();
    name.insert(name.size() - 1, code + ", " + Lines(found[slot].count));
    named += (named.empty() ? "" : ", ") + name;
  }
  if (count > kCodesNamed) {
    named += " and " + std::to_string(count - kCodesNamed) + " more categories";
  }
  return named;
}

/// "1 counted line holds", "2 counted lines hold", for `noun` and `verb`.
std::string LinesThat(std::uint64_t count, const ListingCheckRow& row) {
  const bool one = count == 1;
  return std::to_string(count) + " " + row.noun + (one ? " " : "s ") + row.verb + (one ? "s" : "");
}

/// The warning of one check that found lines.
std::string CheckWarning(const RunState& state, const ListingSummary& listing,
                         const std::string& what, const ListingCheckRow& row,
                         const CheckFound& found) {
  std::string warning = what + ": " + LinesThat(found.all.count, row) + " " + row.trouble +
                        " (the first: line " + std::to_string(found.all.first) +
                        (found.example.empty() ? "" : ", " + found.example) + "), " +
                        row.consequence;
  const std::string categories =
      CategoriesWith(state, found.by_slot, row.counted_for == CountedFor::kNearCode);
  if (!categories.empty()) warning += ": " + categories;
  warning += std::string("; ") + row.advice;
  if (row.command != nullptr) warning += row.command(what, listing.host_path);
  return warning;
}

/// Warns about what the checks of the listing's lines found, one line per
/// check. LFs in a listing without a CR have their warning of their own.
void WarnOfChecks(RunState& state, const ListingSummary& listing, const std::string& what) {
  for (std::size_t check = 0; check < kListingCheckCount; ++check) {
    const auto which = static_cast<ListingCheck>(check);
    const CheckFound& found = listing.checks[which];
    if (found.all.count == 0) continue;
    if (which == ListingCheck::kLineFeedInLine && listing.line_ends.LineFeedsOnly()) continue;
    state.diagnostics.Warn(CheckWarning(state, listing, what, RowOf(which), found));
  }
}

/// Warns about a listing that holds no line: empty, or an end-of-file mark
/// first. True when it did, as nothing else can be said of such a listing.
bool WarnOfEmptyListing(RunState& state, const ListingSummary& listing, const std::string& what) {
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
void WarnOfNothingMatched(RunState& state, const ListingSummary& listing, const std::string& what) {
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

void WarnOfListing(RunState& state, const ListingSummary& listing) {
  const std::string what = SettingLabel(state.settings, SettingKey::kFmsDir);
  WarnOfLineEnds(state.diagnostics, what, listing.line_ends, listing.host_path);
  if (WarnOfEmptyListing(state, listing, what)) return;
  WarnOfNothingMatched(state, listing, what);
  WarnOfChecks(state, listing, what);
}

}  // namespace listgen
