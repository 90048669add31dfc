#ifndef LISTGEN_FOUNDATION_VECTOR_CODE_H_
#define LISTGEN_FOUNDATION_VECTOR_CODE_H_

#include <optional>
#include <string_view>

namespace listgen {

/// The instruction sets that the hot loop of the listing scan is built
/// for, from the one every processor of the build's kind has up. A run uses
/// the highest one its processor has.
enum class VectorCode {
  kBaseline,  ///< SSE2 on x86-64, plain code elsewhere
  kAvx2,      ///< AVX2 with BMI1, BMI2 and POPCNT
  kAvx512,    ///< AVX-512 F, BW and VBMI2
};

/// Every variant, lowest first.
inline constexpr VectorCode kVectorCodes[] = {VectorCode::kBaseline, VectorCode::kAvx2,
                                              VectorCode::kAvx512};

/// The variant's name as --version and LISTGEN_ISA spell it.
std::string_view VectorCodeName(VectorCode code);
/// The variant that `name` spells, if any.
std::optional<VectorCode> VectorCodeNamed(std::string_view name);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_VECTOR_CODE_H_
