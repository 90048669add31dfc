#include "platform/vector_support.h"

#include <cstdlib>

namespace listgen {

bool ProcessorRuns(VectorCode code) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The compiler's check asks the host too whether it saves the wide
  // registers, not only the processor whether it has them.
  switch (code) {
    case VectorCode::kBaseline: return true;
    case VectorCode::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    case VectorCode::kAvx512:
      return ProcessorRuns(VectorCode::kAvx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
  }
  return false;
#else
  return code == VectorCode::kBaseline;
#endif
}

VectorCode UsableVectorCode() {
  VectorCode best = VectorCode::kBaseline;
  for (VectorCode code : kVectorCodes) {
    if (ProcessorRuns(code)) best = code;
  }
  const char* asked = std::getenv("LISTGEN_ISA");
  if (asked == nullptr) return best;
  const std::optional<VectorCode> named = VectorCodeNamed(asked);
  return named && *named < best ? *named : best;
}

}  // namespace listgen
