/*
 * Counts the bits set in the process affinity mask, falling back to the system's processor count.
 */
#include "platform/processors.h"

#include <windows.h>

#include <bit>
#include <cstdint>

namespace listgen {

unsigned UsableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The call can succeed with a zero mask when threads span several processor groups.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace listgen
