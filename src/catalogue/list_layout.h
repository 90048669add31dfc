#ifndef LISTGEN_CATALOGUE_LIST_LAYOUT_H_
#define LISTGEN_CATALOGUE_LIST_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/category_list.h"

namespace listgen {

/// The line where the category list's records first fall out of step
/// with its lines, and what that line holds.
struct ListBreak {
  std::uint64_t line = 0;
  /// What follows "line N, which": "is blank, and a blank line reads as one field".
  std::string which;
};

/// How many lines have a trait, and the first of them.
struct LinesWith {
  std::uint64_t count = 0;
  std::uint64_t first = 0;
};

/// How the fields of the category list lie on its lines, noted as they are
/// read: where its records first fall out of step, the lines that look
/// like lines of an FMS listing, the line each record starts on.
class ListLayout {
 public:
  /// Notes `text`, read at `place` as field `field` (1 to 3) of the
  /// record after those noted, or of the last one.
  void Add(const FieldPlace& place, std::string_view text, int field);
  /// Notes the field whose reading failed at `place`, where it tells of
  /// its line: a line of blanks, or a quote still open.
  void AddUnread(const FieldPlace& place, int field);

  /// The first line that breaks the layout of the others. Most lists hold
  /// one record per line: then it is a blank line, a line with a quote that
  /// the line does not close, or a line that does not end where a record
  /// ends. A list of one field per line breaks at a line with more fields
  /// or an open quote. None for a list laid out alike throughout.
  std::optional<ListBreak> FirstBreak() const;
  /// The line that record `record` (from 1, one already noted) starts on.
  std::uint64_t RecordLine(std::int64_t record) const;
  /// The fields that read as whole lines of an FMS listing: a size
  /// right-aligned in columns 13 to 21 and a code at the end.
  const LinesWith& listing_lines() const { return listing_lines_; }
  std::size_t fields() const { return fields_.size(); }
  /// True when the first field starts with a UTF-8 byte order mark.
  bool starts_with_byte_order_mark() const { return byte_order_mark_; }

 private:
  struct Field {
    std::uint64_t line;
    std::uint64_t quote_end;  ///< as in FieldPlace
    int number;               ///< 1 to 3, its place in its record
    bool quoted;
    bool blank_line;
  };
  /// The fields that start on one line.
  struct Line {
    std::uint64_t number;
    std::vector<Field>::const_iterator first, end;
  };
  /// Why `line` breaks a list whose lines hold `per_line` fields each (3
  /// for whole records, or 1), or the empty text.
  static std::string Which(const Line& line, std::size_t per_line);
  std::vector<Line> Lines() const;

  std::vector<Field> fields_;
  std::vector<std::uint64_t> record_lines_;
  LinesWith listing_lines_;
  bool byte_order_mark_ = false;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LIST_LAYOUT_H_
