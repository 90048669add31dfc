/*
 * Notes where each field of the category list lies, then finds the first line that departs from
 * the layout of the rest. Add and AddUnread append to one vector in reading order; FirstBreak
 * groups it by line, weighs lines of one field against lines of three, and words the first line
 * that disagrees. Record starts and fields that look like listing lines are noted as they arrive,
 * so asking for them later needs no search.
 */
#include "catalogue/list_layout.h"

#include <algorithm>
#include <iterator>

#include "catalogue/listing_line.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

constexpr std::size_t kFieldsPerRecord = 3;

/// True when `text` reads as one whole line of an FMS listing: longer than
/// its head and its ending, with a size right-aligned in columns 13 to 21
/// and a code at its end that holds no blank and no ".".
bool ReadsAsAListingLine(std::string_view text) {
  if (text.find(kCarriageReturn) != std::string_view::npos) return false;
  const ListingLine line = WholeLine(text.data(), text.data() + text.size());
  // Below 25 characters the code would touch or overlap the size; at 25 the size ends in column
  // 21, the code starts in column 23, and column 22 belongs to neither.
  if (line.length <= kSizeLastColumn + kCodeLength) return false;
  const std::string_view size = line.SizeField();
  const std::size_t digits = size.find_first_not_of(' ');
  // Blanks may only lead: "     1000" passes, while "1000     " fails on the blank after its last
  // digit.
  if (digits == std::string_view::npos ||
      !std::all_of(size.begin() + static_cast<std::ptrdiff_t>(digits), size.end(), IsAsciiDigit)) {
    return false;
  }
  const std::string_view ending = line.ending();
  return std::none_of(ending.begin(), ending.end(), [](char c) { return c == ' ' || c == '.'; });
}

/// "1 field", "4 fields".
std::string Fields(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

}  // namespace

void ListLayout::Add(const FieldPlace& place, std::string_view text, int field) {
  if (fields_.empty()) byte_order_mark_ = text.starts_with(kByteOrderMark);
  fields_.push_back({place.line, place.quote_end, field, place.quoted, place.blank_line});
  if (field == 1) record_lines_.push_back(place.line);
  // The count goes up only for a text that matches, as && stops before it otherwise, so `first` is
  // set by the first match alone.
  if (ReadsAsAListingLine(text) && listing_lines_.count++ == 0) listing_lines_.first = place.line;
}

void ListLayout::AddUnread(const FieldPlace& place, int field) {
  if (place.blank_line || place.quoted) Add(place, {}, field);
}

std::uint64_t ListLayout::RecordLine(std::int64_t record) const {
  // Record 0 would wrap to a huge index, which at() answers by throwing.
  return record_lines_.at(static_cast<std::size_t>(record - 1));
}

std::vector<ListLayout::Line> ListLayout::Lines() const {
  std::vector<Line> lines;
  for (auto field = fields_.begin(); field != fields_.end();) {
    // Only neighbours are grouped, so fields must have been added in line order. The iterators
    // point into `fields_` and do not outlive a further Add.
    const auto end = std::find_if(field, fields_.end(),
                                  [&](const Field& later) { return later.line != field->line; });
    lines.push_back({field->line, field, end});
    field = end;
  }
  return lines;
}

std::string ListLayout::Which(const Line& line, std::size_t per_line) {
  for (auto field = line.first; field != line.end; ++field) {
    if (!field->quoted || field->quote_end == line.number) continue;
    if (field->quote_end == 0) return "opens a quote that is not closed";
    return "opens a quote that only line " + std::to_string(field->quote_end) + " closes";
  }
  const auto count = static_cast<std::size_t>(line.end - line.first);
  if (per_line == 1) {
    return count == 1 ? "" : "holds " + Fields(count) + ", where the other lines hold one each";
  }
  if (line.first->blank_line) return "is blank, and a blank line reads as one field";
  // A line may hold several whole records: fields numbered 1 2 3 1 2 3 pass, while 1 2 3 1 ends
  // inside a record and breaks.
  if (static_cast<std::size_t>(std::prev(line.end)->number) == kFieldsPerRecord) return {};
  if (count < kFieldsPerRecord) return "holds only " + Fields(count) + " of a record's 3";
  return "holds " + Fields(count) + ", not 3 (a description that holds a comma needs quotes)";
}

std::optional<ListBreak> ListLayout::FirstBreak() const {
  const std::vector<Line> lines = Lines();
  std::size_t ones = 0;
  std::size_t threes = 0;
  for (const Line& line : lines) {
    const auto count = static_cast<std::size_t>(line.end - line.first);
    ones += count == 1 ? 1 : 0;
    threes += count == kFieldsPerRecord ? 1 : 0;
  }
  // A tie, or an empty list, counts as whole records per line.
  const std::size_t per_line = ones > threes ? 1 : kFieldsPerRecord;
  for (const Line& line : lines) {
    if (std::string which = Which(line, per_line); !which.empty()) {
      return ListBreak{line.number, std::move(which)};
    }
  }
  return std::nullopt;
}

}  // namespace listgen
