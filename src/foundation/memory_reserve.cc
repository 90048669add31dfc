#include "foundation/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace listgen {
namespace {

/// Room enough for any exception the program raises and its unwinding.
constexpr std::size_t kRoomToRaise = 1024;

void* reserve = nullptr;

void ReleaseReserve() {
  std::free(reserve);
  reserve = nullptr;
}

/// The new-handler: the failed allocation raises std::bad_alloc, which
/// the reserve released makes room for.
void OnAllocationFailure() {
  ReleaseReserve();
  throw std::bad_alloc();
}

}  // namespace

bool HoldMemoryReserve() {
  reserve = std::malloc(kMemoryReserve);
  if (reserve == nullptr) return false;
  std::set_new_handler(OnAllocationFailure);
  return true;
}

void KeepRoomToRaise() {
  if (reserve == nullptr) return;
  void* room = std::malloc(kRoomToRaise);
  if (room == nullptr) ReleaseReserve();
  std::free(room);
}

}  // namespace listgen
