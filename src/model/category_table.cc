/*
 * Holds the raising of the subscript error for the table's inline slot check.
 */
#include "model/category_table.h"

#include "foundation/failure.h"

namespace listgen {

void CategoryTable::RaiseOutOfRange(SourceLocation where) { Raise(kSubscriptOutOfRange, where); }

}  // namespace listgen
