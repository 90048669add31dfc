#include "catalogue/category_list_warnings.h"

#include <algorithm>
#include <map>
#include <vector>

#include "catalogue/listing_line.h"
#include "config/line_end_warnings.h"
#include "foundation/error_table.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// The codes a warning names before it only counts the rest.
constexpr std::size_t kCodesNamed = 5;

std::string ListLabel(const RunState& state) {
  return SettingLabel(state.settings, SettingKey::kCatDir);
}

/// Warns about a list saved with LF line ends where that loses records: its
/// reading failed, or it gave fewer records than it has lines. A list whose
/// quoted descriptions take the LFs with them reads right and gets no word.
void WarnOfLineFeeds(RunState& state, const ListReading& reading, bool failed) {
  if (!reading.line_ends.LineFeedsOnly()) return;
  const auto records = static_cast<std::uint64_t>(state.CategoryCount);
  const std::uint64_t lines = reading.lines_by_line_feed;
  if (!failed && records >= lines) return;
  const std::string what = ListLabel(state);
  std::string effect = "until the list ends inside a record";
  if (!failed) {
    effect.assign("(").append(std::to_string(records)).append(" records from ");
    effect.append(std::to_string(lines)).append(" lines)");
  }
  state.diagnostics.Warn(
      what +
      ": its lines end in LF alone, which ends no field, so its fields run on "
      "across the lines " +
      effect + "; convert it to CR LF with: " + CrLfCommand(what, state.input->HostPath()));
}

/// True when `text` holds a UTF-8 sequence of three bytes or more, or one
/// of two bytes for a Latin letter or sign (U+00A0 to U+017F, "é" C3 A9):
/// text saved as UTF-8, not in code page 437. Other pairs are left out, as
/// code page 437 box drawing makes them too ("═╗" is CD BB).
bool HoldsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t length = Utf8SequenceAt(text.substr(i));
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const bool latin = length == 2 && byte(i) <= 0xC5 && (byte(i) > 0xC2 || byte(i + 1) >= 0xA0);
    if (length >= 3 || latin) return true;
  }
  return false;
}

/// Warns once when descriptions hold UTF-8, which the bulletin shows as
/// other letters, and says how to convert the list.
void WarnOfUtf8Descriptions(RunState& state) {
  std::int64_t count = 0;
  std::int64_t first = 0;
  const std::int64_t last = std::min(state.CategoryCount, CategoryTable::kLastSlot);
  for (std::int64_t slot = 1; slot <= last; ++slot) {
    if (!HoldsUtf8(state.table[slot].Description)) continue;
    if (count++ == 0) first = slot;
  }
  if (count == 0) return;
  const std::string what = ListLabel(state);
  const std::string host_path = state.input->HostPath();
  const std::string path = ShellQuoted(host_path.empty() ? what : PrintableHostText(host_path));
  state.diagnostics.Warn(
      what + ": " + std::to_string(count) +
      (count == 1 ? " description holds" : " descriptions hold") + " UTF-8 (the first: category " +
      std::to_string(first) + ", \"" + Printable(state.table[first].Description) +
      "\"), which the bulletin shows as other letters; convert the list to code page 437 "
      "with: iconv -f UTF-8 -t CP437 " +
      path + " > " + path + ".437 && mv " + path + ".437 " + path);
}

/// Warns about a byte order mark at the list's start, which the first
/// directory number takes in, and about a list whose lines read as those
/// of an FMS listing: a quarter of its fields or more.
void WarnOfStart(RunState& state, const ListLayout& layout) {
  if (layout.starts_with_byte_order_mark()) {
    state.diagnostics.Warn(ListLabel(state) +
                           ": line 1 starts with a UTF-8 byte order mark, which becomes part of "
                           "the first directory number; save the file without the mark");
  }
  const LinesWith& listing = layout.listing_lines();
  constexpr std::uint64_t kShare = 4;
  if (listing.count == 0 || listing.count * kShare < layout.fields()) return;
  state.diagnostics.Warn(
      ListLabel(state) + ": " + std::to_string(listing.count) +
      (listing.count == 1 ? " line looks" : " lines look") +
      " like lines of an FMS listing, with a size in columns 13 to 21 and a code at the end "
      "(the first: line " +
      std::to_string(listing.first) + "); CATDIR and FMSDIR may be swapped in " +
      Printable(state.settings.ConfigFileName));
}

/// "the records first fall out of step on line 11, which is blank, ...",
/// or the empty text for a list laid out alike throughout. A list with LF
/// line ends alone gets none: its own warning tells why.
std::string OutOfStep(const ListReading& reading, const char* when) {
  if (reading.line_ends.LineFeedsOnly()) return {};
  const std::optional<ListBreak> broken = reading.layout.FirstBreak();
  if (!broken) return {};
  return std::string("the records ") + when + "fall out of step on line " +
         std::to_string(broken->line) + ", which " + broken->which;
}

/// The slots of every 3-character code that more than one category has, in
/// the order of their second slot.
std::vector<std::vector<std::int64_t>> SharedCodes(const RunState& state) {
  std::map<std::string, std::vector<std::int64_t>> slots_of;
  std::vector<std::vector<std::int64_t>*> shared;
  const std::int64_t last = std::min(state.CategoryCount, CategoryTable::kLastSlot);
  for (std::int64_t slot = 1; slot <= last; ++slot) {
    const std::string& code = state.table[slot].CategoryCode;
    // Codes of another length never match a line's ending: a warning of their own tells.
    if (code.size() != kCodeLength) continue;
    std::vector<std::int64_t>& slots = slots_of[code];
    slots.push_back(slot);
    if (slots.size() == 2) shared.push_back(&slots);
  }
  std::vector<std::vector<std::int64_t>> result;
  result.reserve(shared.size());
  for (const auto* slots : shared) result.push_back(*slots);
  return result;
}

/// Warns about codes that more than one category has: each of them counts
/// the code's files, so Total Files counts these files more than once.
void WarnOfSharedCodes(RunState& state, const ListLayout& layout) {
  const std::vector<std::vector<std::int64_t>> shared = SharedCodes(state);
  if (shared.empty()) return;
  std::string named;
  for (std::size_t i = 0; i < std::min(shared.size(), kCodesNamed); ++i) {
    named += std::string(named.empty() ? "" : "; ") + "\"" +
             Printable(state.table[shared[i].front()].CategoryCode) + "\" to ";
    for (std::size_t j = 0; j < shared[i].size(); ++j) {
      const char* between = j == 0 ? "" : j + 1 == shared[i].size() ? " and " : ", ";
      named += between + CategoryNamed(state, shared[i][j]);
    }
  }
  if (shared.size() > kCodesNamed) {
    named += "; and " + std::to_string(shared.size() - kCodesNamed) + " more codes";
  }
  const bool one = shared.size() == 1;
  state.diagnostics.Warn(
      ListLabel(state) + ": " + std::to_string(shared.size()) + (one ? " code is" : " codes are") +
      " given to more than one category (the first again: line " +
      std::to_string(layout.RecordLine(shared.front()[1])) + "): " + named +
      "; each of these categories counts the code's files, so Total Files counts them more "
      "than once");
}

}  // namespace

std::string CategoryNamed(const RunState& state, std::int64_t slot) {
  std::string description = state.table[slot].Description;
  TrimSpaces(description);
  return "category " + std::to_string(slot) + " (" + Printable(description) + ")";
}

void WarnOfList(RunState& state, const ListReading& reading) {
  WarnOfLineFeeds(state, reading, false);
  WarnOfUtf8Descriptions(state);
  WarnOfStart(state, reading.layout);
  if (std::string out_of_step = OutOfStep(reading, ""); !out_of_step.empty()) {
    state.diagnostics.Warn(ListLabel(state) + ": " + out_of_step +
                           "; the categories from there on are read wrongly");
  }
  WarnOfSharedCodes(state, reading.layout);
}

void WarnOfFailedList(RunState& state, const ListReading& reading, int number) {
  WarnOfLineFeeds(state, reading, true);
  WarnOfStart(state, reading.layout);
  if (number == kInputPastEnd || number == kOutOfStringSpace) {
    state.diagnostics.subject.cause = OutOfStep(reading, "first ");
  }
}

}  // namespace listgen
