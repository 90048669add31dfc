#include "catalogue/category_list.h"

#include <algorithm>
#include <string>

#include "config/line_end_warnings.h"
#include "foundation/console.h"
#include "foundation/failure.h"
#include "foundation/number_text.h"
#include "foundation/printable.h"
#include "model/unchanged_input.h"

namespace listgen {
namespace {

constexpr int kQuote = '"';

/// After the closing quote: blanks go, then a comma or a line end is taken.
void EndQuotedField(TextReader& reader) {
  for (int next = reader.Peek(); next == ' ' || next == '\t' || next == kLineFeed;
       next = reader.Peek()) {
    reader.Skip();
  }
  if (reader.Peek() == ',') {
    reader.Skip();
  } else if (reader.Peek() == kCarriageReturn) {
    reader.SkipLineBreak();
  }
}

std::string ReadQuotedField(TextReader& reader) {
  std::string field;
  reader.Skip();  // the opening quote
  reader.AppendUntil(field, [](int c) { return c == kQuote; });
  if (reader.Peek() == kQuote) {
    reader.Skip();
    EndQuotedField(reader);
  }
  return field;
}

std::string ReadPlainField(TextReader& reader) {
  std::string field;
  for (;;) {
    reader.AppendUntil(field, [](int c) {
      return c == ',' || c == kCarriageReturn || c == kEndOfFileMark || c == '\t' || c == kLineFeed;
    });
    const int next = reader.Peek();
    if (next < 0 || next == kEndOfFileMark) break;
    if (next == kCarriageReturn) {
      reader.SkipLineBreak();
      break;
    }
    reader.Skip();
    if (next == ',') break;  // a tab or an LF is left out of the field
  }
  return field;
}

}  // namespace

std::string ReadField(TextReader& reader) {
  while (reader.Peek() == ' ') reader.Skip();
  if (reader.AtEndOfData()) Raise(kInputPastEnd);
  return reader.Peek() == kQuote ? ReadQuotedField(reader) : ReadPlainField(reader);
}

namespace {

/// Reads every record of the list into the table.
void ReadRecords(RunState& state, TextReader& reader) {
  Subject& subject = state.diagnostics.subject;
  // The field being read, for a failure to name.
  auto field = [&](int number) {
    subject.field = number;
    return ReadField(reader);
  };
  while (!reader.AtEndOfData()) {
    subject.record = ++state.CategoryCount;
    std::string dir_number = field(1);
    std::string code = field(2);
    std::string description = field(3);
    if (code.find(',') != std::string::npos) continue;  // counted, slot left empty
    Category& slot = state.table[state.CategoryCount];
    slot.CategoryCode = std::move(code);
    slot.DirNumber = std::move(dir_number);
    slot.Description = std::move(description);
  }
  subject.record = 0;
}

/// Warns about a list saved with LF line ends where that loses records: its
/// reading failed, or it gave fewer records than it has lines. A list whose
/// quoted descriptions take the LFs with them reads right and gets no word.
void WarnOfLineFeeds(RunState& state, const LineEnds& line_ends, std::uint64_t lines, bool failed) {
  if (!line_ends.LineFeedsOnly()) return;
  const auto records = static_cast<std::uint64_t>(state.CategoryCount);
  if (!failed && records >= lines) return;
  const std::string what = SettingLabel(state.settings, SettingKey::kCatDir);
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
  const std::string what = SettingLabel(state.settings, SettingKey::kCatDir);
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

}  // namespace

void ReadCategoryList(RunState& state) {
  // What the reading that counted met of line ends, however it ended.
  LineEnds line_ends;
  std::uint64_t lines = 0;
  try {
    ReadUnchanged(state, state.settings.CATDIR, ReadAs::kBoardInput, [&](InputFile& file) {
      state.table.Clear();
      state.CategoryCount = 0;
      TextReader reader(file);
      auto keep_line_ends = [&] {
        line_ends = reader.line_ends();
        lines = reader.lines_by_line_feed();
      };
      try {
        ReadRecords(state, reader);
      } catch (const Failure&) {
        keep_line_ends();
        throw;
      }
      keep_line_ends();
    });
  } catch (const Failure& failure) {
    if (!IsChangeWhileRead(failure)) WarnOfLineFeeds(state, line_ends, lines, true);
    throw;
  }
  WarnOfLineFeeds(state, line_ends, lines, false);
  WarnOfUtf8Descriptions(state);
  ShowReportLine(state.console, "Number of Categories to process ",
                 NumberText(static_cast<double>(state.CategoryCount)).substr(1));
  state.input.reset();
}

}  // namespace listgen
