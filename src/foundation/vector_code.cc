/*
 * Turns the scan's instruction sets into names and back; the lookup compares with the names
 * VectorCodeName gives, so both directions agree.
 */
#include "foundation/vector_code.h"

namespace listgen {

std::string_view VectorCodeName(VectorCode code) {
  switch (code) {
    case VectorCode::kAvx2: return "avx2";
    case VectorCode::kAvx512: return "avx512";
    case VectorCode::kBaseline: break;
  }
#if defined(__x86_64__) || defined(_M_X64)
  return "sse2";
#else
  return "portable";
#endif
}

// The baseline answers only to its name in this build, "sse2" or "portable".
std::optional<VectorCode> VectorCodeNamed(std::string_view name) {
  for (VectorCode code : kVectorCodes) {
    if (VectorCodeName(code) == name) return code;
  }
  return std::nullopt;
}

}  // namespace listgen
