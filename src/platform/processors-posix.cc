/*
 * Counts the CPUs in the Linux affinity mask, falling back to the hardware thread count.
 */
#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace listgen {

unsigned UsableProcessorCount() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
  }
#endif
  // Also reached when the kernel's mask outgrows cpu_set_t; hardware_concurrency() may return 0.
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace listgen
