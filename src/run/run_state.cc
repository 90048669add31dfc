#include "run/run_state.h"

#include "errors/failure.h"

namespace listgen {

Category& CategoryTable::operator[](std::int64_t slot) {
  if (slot < 0 || slot > kLastSlot) Raise(kSubscriptOutOfRange);
  return slots_[static_cast<std::size_t>(slot)];
}

const Category& CategoryTable::operator[](std::int64_t slot) const {
  if (slot < 0 || slot > kLastSlot) Raise(kSubscriptOutOfRange);
  return slots_[static_cast<std::size_t>(slot)];
}

}  // namespace listgen
