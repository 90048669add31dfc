#include "model/category_table.h"

#include "foundation/failure.h"

namespace listgen {

void CategoryTable::RaiseOutOfRange(std::source_location where) {
  Raise(kSubscriptOutOfRange, where);
}

}  // namespace listgen
