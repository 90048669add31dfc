#include "catalogue/category_list.h"

#include "config/input_notes.h"
#include "foundation/failure.h"
#include "foundation/number_text.h"
#include "foundation/console.h"
#include "foundation/unchanged_input.h"

namespace listgen {
namespace {

constexpr int kQuote = '"';

void Append(std::string& field, char c) { AppendWithinLimit(field, &c, 1); }

/// After the closing quote: blanks go, then a comma or a line end is taken.
void EndQuotedField(TextReader& reader) {
  for (int next = reader.Peek(); next == ' ' || next == '\t' || next == kLineFeed;
       next = reader.Peek()) {
    reader.Skip();
  }
  if (reader.Peek() == ',') {
    reader.Skip();
  } else if (reader.Peek() == kCarriageReturn) {
    reader.Skip();
    reader.SkipLineFeed();
  }
}

std::string ReadQuotedField(TextReader& reader) {
  std::string field;
  reader.Skip();  // the opening quote
  for (int next = reader.Peek(); next >= 0 && next != kQuote; next = reader.Peek()) {
    Append(field, static_cast<char>(next));
    reader.Skip();
  }
  if (reader.Peek() == kQuote) {
    reader.Skip();
    EndQuotedField(reader);
  }
  return field;
}

std::string ReadPlainField(TextReader& reader) {
  std::string field;
  for (int next = reader.Peek(); next >= 0; next = reader.Peek()) {
    if (next == kEndOfFileMark) break;
    reader.Skip();
    if (next == ',') break;
    if (next == kCarriageReturn) {
      reader.SkipLineFeed();
      break;
    }
    if (next != '\t' && next != kLineFeed) Append(field, static_cast<char>(next));
  }
  return field;
}

}  // namespace

std::string ReadField(TextReader& reader) {
  while (reader.Peek() == ' ') reader.Skip();
  if (reader.AtEndOfData()) Raise(kInputPastEnd);
  return reader.Peek() == kQuote ? ReadQuotedField(reader) : ReadPlainField(reader);
}

void ReadCategoryList(RunState& state) {
  LineEnds line_ends;
  ReadUnchanged(state, state.settings.CATDIR, [&](InputFile& file) {
    state.table.Clear();
    state.CategoryCount = 0;
    TextReader reader(file);
    while (!reader.AtEndOfData()) {
      ++state.CategoryCount;
      std::string dir_number = ReadField(reader);
      std::string code = ReadField(reader);
      std::string description = ReadField(reader);
      if (code.find(',') != std::string::npos) continue;  // counted, slot left empty
      Category& slot = state.table[state.CategoryCount];
      slot.CategoryCode = std::move(code);
      slot.DirNumber = std::move(dir_number);
      slot.Description = std::move(description);
    }
    line_ends = reader.line_ends();
  });
  NoteLineEnds(state.diagnostics, NameOf("CATDIR", state.settings.CATDIR), line_ends,
               state.input->HostPath());
  ShowReportLine(state.console, "Number of Categories to process ", ".................: ",
                 NumberText(static_cast<double>(state.CategoryCount)).substr(1));
  state.input.reset();
}

}  // namespace listgen
