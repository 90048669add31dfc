/*
 * Cuts the category list into fields and stores them, three a record, in the numbered slots of the
 * run's table. ReadCategoryList gets the file through ReadUnchanged, whose callback hands a
 * TextReader to ReadRecords; that takes three fields a record from one FieldReader and notes each
 * field's place in the layout. Nothing ties a record to a line, so a field too many or too few
 * shifts those after it. The layout outlives the reading, so the warnings afterwards can name the
 * line where that began.
 */
#include "catalogue/category_list.h"

#include <algorithm>
#include <string>

#include "catalogue/category_list_warnings.h"
#include "foundation/console.h"
#include "foundation/failure.h"
#include "foundation/number_text.h"
#include "model/unchanged_input.h"

namespace listgen {
namespace {

constexpr int kQuote = '"';

}  // namespace

void FieldReader::TakeLineBreak() {
  reader_.SkipLineBreak();
  ++line_;
  at_line_start_ = true;
}

// An LF goes like a blank here, so a list with LF line ends still reads right when its
// descriptions are quoted. A byte other than a comma or CR stays for the next field: "a"b gives a,
// then b.
void FieldReader::EndQuoted() {
  for (int next = reader_.Peek(); next == ' ' || next == '\t' || next == kLineFeed;
       next = reader_.Peek()) {
    reader_.Skip();
  }
  at_line_start_ = reader_.Peek() == kCarriageReturn;
  if (reader_.Peek() == ',') {
    reader_.Skip();
  } else if (at_line_start_) {
    TakeLineBreak();
  }
}

std::string FieldReader::ReadQuoted(FieldPlace& place) {
  std::string field;
  place.quoted = true;
  reader_.Skip();  // the opening quote
  reader_.AppendUntil(field, [](int c) { return c == kQuote; });
  line_ += static_cast<std::uint64_t>(std::count(field.begin(), field.end(), kCarriageReturn));
  at_line_start_ = false;
  if (reader_.Peek() == kQuote) {
    place.quote_end = line_;
    reader_.Skip();
    EndQuoted();
  }
  return field;
}

std::string FieldReader::ReadPlain() {
  std::string field;
  for (;;) {
    reader_.AppendUntil(field, [](int c) {
      return c == ',' || c == kCarriageReturn || c == kEndOfFileMark || c == '\t' || c == kLineFeed;
    });
    const int next = reader_.Peek();
    if (next < 0 || next == kEndOfFileMark) break;
    if (next == kCarriageReturn) {
      TakeLineBreak();
      break;
    }
    reader_.Skip();
    if (next == ',') {
      at_line_start_ = false;
      break;
    }
    // a tab or an LF is left out of the field
  }
  return field;
}

std::string FieldReader::Read(FieldPlace& place) {
  place = FieldPlace{.line = line_, .starts_line = at_line_start_};
  bool blanks = false;
  // Only spaces go here, so a tab before a quote makes the field a plain one that keeps its
  // quotes.
  for (; reader_.Peek() == ' '; blanks = true) reader_.Skip();
  if (reader_.AtEndOfData()) {
    place.blank_line = place.starts_line && blanks;
    Raise(kInputPastEnd);
  }
  if (reader_.Peek() == kQuote) return ReadQuoted(place);
  std::string field = ReadPlain();
  // Blanks up to a line end or the end of the data: the line held nothing else.
  place.blank_line =
      place.starts_line && field.find_first_not_of(' ') == std::string::npos && at_line_start_;
  return field;
}

std::string ReadField(TextReader& reader) {
  FieldPlace place;
  return FieldReader(reader).Read(place);
}

namespace {

/// Reads every record of the list into the table, and notes in `layout`
/// where each field stood.
void ReadRecords(RunState& state, TextReader& reader, ListLayout& layout) {
  Subject& subject = state.diagnostics.subject;
  FieldReader fields(reader);
  // The field being read, for a failure to name.
  auto field = [&](int number) {
    subject.field = number;
    FieldPlace place;
    try {
      std::string text = fields.Read(place);
      layout.Add(place, text, number);
      return text;
    } catch (const Failure&) {
      layout.AddUnread(place, number);
      throw;
    }
  };
  while (!reader.AtEndOfData()) {
    // Counted before its fields are read, so a record cut short by the end of the data is in the
    // count.
    subject.record = ++state.CategoryCount;
    std::string dir_number = field(1);
    std::string code = field(2);
    std::string description = field(3);
    if (code.find(',') != std::string::npos) continue;  // counted, slot left empty
    // Looked up only after the comma check: a 401st record that is skipped passes, one to be
    // stored raises 9.
    Category& slot = state.table[state.CategoryCount];
    slot.CategoryCode = std::move(code);
    slot.DirNumber = std::move(dir_number);
    slot.Description = std::move(description);
  }
  subject.record = 0;
}

}  // namespace

void ReadCategoryList(RunState& state) {
  // What the reading that counted met of line ends and fields, however it
  // ended.
  ListReading reading;
  try {
    ReadUnchanged(state, state.settings.CATDIR, ReadAs::kBoardInput, [&](InputFile& file) {
      // Each pass starts afresh, so nothing of an earlier one stays in table, count or layout.
      state.table.Clear();
      state.CategoryCount = 0;
      reading = ListReading();
      TextReader reader(file);
      auto keep_line_ends = [&] {
        reading.line_ends = reader.line_ends();
        reading.lines_by_line_feed = reader.lines_by_line_feed();
      };
      try {
        ReadRecords(state, reader, reading.layout);
      } catch (const Failure&) {
        keep_line_ends();
        throw;
      }
      keep_line_ends();
    });
  } catch (const Failure& failure) {
    if (!IsChangeWhileRead(failure)) WarnOfFailedList(state, reading, failure.number());
    throw;
  }
  WarnOfList(state, reading);
  ShowReportLine(state.console, "Number of Categories to process ",
                 NumberText(static_cast<double>(state.CategoryCount)).substr(1));
  // Let go only after the warnings, which ask the open file for its host path.
  state.input.reset();
}

}  // namespace listgen
