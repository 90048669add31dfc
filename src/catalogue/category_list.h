#ifndef LISTGEN_CATALOGUE_CATEGORY_LIST_H_
#define LISTGEN_CATALOGUE_CATEGORY_LIST_H_

#include <cstdint>
#include <string>

#include "foundation/text_reader.h"
#include "model/run_state.h"

namespace listgen {

/// Where a field of the category list stood on its lines: what the list's
/// layout is judged by.
struct FieldPlace {
  std::uint64_t line = 0;       ///< the line it starts on, from 1
  bool starts_line = false;     ///< only blanks stand before it on its line
  bool quoted = false;          ///< it opens with a quote
  std::uint64_t quote_end = 0;  ///< the line of its closing quote; 0 for none yet
  bool blank_line = false;      ///< its line holds nothing but blanks
};

/// Reads the fields of the category list one after the other, as ReadField
/// does, and keeps count of the lines they stand on. A line ends at a CR,
/// also inside a quoted field.
class FieldReader {
 public:
  explicit FieldReader(TextReader& reader) : reader_(reader) {}

  /// The next field. `place` says where it stood, and holds as much as was
  /// known when a failure is raised.
  std::string Read(FieldPlace& place);

 private:
  std::string ReadQuoted(FieldPlace& place);
  std::string ReadPlain();
  /// After the closing quote: blanks go, then a comma or a line end is taken.
  void EndQuoted();
  /// Consumes the CR that Peek showed, with the LF it takes.
  void TakeLineBreak();

  TextReader& reader_;
  std::uint64_t line_ = 1;
  bool at_line_start_ = true;
};

/// Reads one comma- or line-separated field of the category list. Raises 62
/// when no data is left, 14 for a field longer than the program holds.
std::string ReadField(TextReader& reader);

/// Closes the configuration file, reads the category list into slots 1 to
/// CategoryCount (three fields a record) and prints the count line.
void ReadCategoryList(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_CATEGORY_LIST_H_
