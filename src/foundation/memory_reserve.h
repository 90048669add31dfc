#ifndef LISTGEN_FOUNDATION_MEMORY_RESERVE_H_
#define LISTGEN_FOUNDATION_MEMORY_RESERVE_H_

#include <cstddef>

namespace listgen {

/// Memory held back from the start of the run, so that a run that runs out
/// of memory can still raise the exception that says so and show its error
/// report: raising needs memory of its own, which the C++ runtime takes
/// from the heap, or from a pool of its own when it got one at its start.
inline constexpr std::size_t kMemoryReserve = std::size_t{64} * 1024;

/// Takes the reserve and makes a failed allocation release it and raise
/// std::bad_alloc. False when not even the reserve could be had: the run
/// must then end without allocating.
[[nodiscard]] bool HoldMemoryReserve();

/// Releases the reserve when the heap has no room left for an exception,
/// which the caller is about to raise.
void KeepRoomToRaise();

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_MEMORY_RESERVE_H_
