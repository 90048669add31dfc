#ifndef LISTGEN_MODEL_CATEGORY_TABLE_H_
#define LISTGEN_MODEL_CATEGORY_TABLE_H_

#include <array>
#include <cstdint>
#include <string>

#include "foundation/source_location.h"

namespace listgen {

/// One slot of the category table.
struct Category {
  std::string DirNumber;
  std::string CategoryCode;
  std::string Description;    ///< dot-filled in place by the bulletin writer
  std::string ByteTotalText;  ///< ByteTotal with thousands separators
  std::string FileCountText;  ///< FileCount with thousands separators
  double LastFileSize = 0;
  double ByteTotal = 0;
  double FileCount = 0;
};

/// Slots 0 to 400; slot 0 is never used. Any other index raises error 9.
class CategoryTable {
 public:
  static constexpr std::int64_t kLastSlot = 400;

  Category& operator[](std::int64_t slot) {
    CheckSlot(slot);
    return slots_[static_cast<std::size_t>(slot)];
  }
  const Category& operator[](std::int64_t slot) const {
    CheckSlot(slot);
    return slots_[static_cast<std::size_t>(slot)];
  }
  /// Empties every slot in place: a whole table is too large to be made
  /// anew on the stack of a run under a tight memory limit.
  void Clear() { slots_.fill(Category()); }

 private:
  static void CheckSlot(std::int64_t slot) {
    if (slot < 0 || slot > kLastSlot) RaiseOutOfRange();
  }
  [[noreturn]] static void RaiseOutOfRange(SourceLocation where = SourceLocation::current());

  std::array<Category, kLastSlot + 1> slots_;
};

}  // namespace listgen

#endif  // LISTGEN_MODEL_CATEGORY_TABLE_H_
