/*
 * Raises the category table's subscript failure with the source location handed in.
 */
#include "run/run_state.h"

#include "errors/failure.h"

namespace listgen {

void CategoryTable::RaiseOutOfRange(std::source_location where) {
  Raise(kSubscriptOutOfRange, where);
}

}  // namespace listgen
