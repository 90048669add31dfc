#include "foundation/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace listgen {
namespace {

/// Room enough for any exception the program raises and its unwinding.
constexpr std::size_t kRoomToRaise = 1024;

/// Shared by every thread: several may fail to allocate at once, and the
/// one that takes the reserve out of it is the only one that frees it.
std::atomic<void*> reserve{nullptr};

void ReleaseReserve() { std::free(reserve.exchange(nullptr)); }

/// The new-handler: the failed allocation raises std::bad_alloc, which
/// the reserve released makes room for.
void OnAllocationFailure() {
  ReleaseReserve();
  throw std::bad_alloc();
}

}  // namespace

bool HoldMemoryReserve() {
  void* held = std::malloc(kMemoryReserve);
  if (held == nullptr) return false;
  std::free(reserve.exchange(held));
  std::set_new_handler(OnAllocationFailure);
  return true;
}

void KeepRoomToRaise() {
  if (reserve.load() == nullptr) return;
  void* room = std::malloc(kRoomToRaise);
  if (room == nullptr) ReleaseReserve();
  std::free(room);
}

}  // namespace listgen
