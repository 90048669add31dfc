/*
 * Looks up an error's row by binary search, so the table must stay in ascending order of number.
 */
#include "foundation/error_table.h"

#include <algorithm>
#include <iterator>

namespace listgen {

const ErrorEntry* FindError(int number) {
  const ErrorEntry* entry =
      std::lower_bound(std::begin(kErrorTable), std::end(kErrorTable), number,
                       [](const ErrorEntry& row, int wanted) { return row.number < wanted; });
  // A number in a gap lands on the next row, as 8 does on row 9.
  return entry != std::end(kErrorTable) && entry->number == number ? entry : nullptr;
}

}  // namespace listgen
