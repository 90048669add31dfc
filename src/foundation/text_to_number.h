#ifndef LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_
#define LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/eight_digits.h"

namespace listgen {

/// The number a text starts with. Leading spaces, tabs and line feeds are
/// skipped; then an optional sign, digits with at most one decimal point and
/// an optional exponent (E, e, D or d, a sign, digits). "&H", "&O", "&Q",
/// "&B" and "&" with digits give a signed 16-bit constant (0 when it does not
/// fit). Reading stops at the first character that does not fit; a text
/// without digits gives 0. A value beyond the range of a double raises 6.
double TextToNumber(std::string_view text);

/// Reads the common form of a size field, 9 characters of spaces then
/// digits, without a general conversion; false for every other form.
inline bool ReadPlainSizeField(std::string_view field, std::uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    return field.size() == 9 && internal::SpacesThenDigitsOfNine(field.data(), value);
  }
  return false;
}

/// Whole numbers of a smaller magnitude add up to the same sum in any order.
inline constexpr double kExactLimit = 9007199254740992.0;  // 2^53

/// A size read from a listing line.
struct SizeValue {
  double value = 0;
  /// A whole number of magnitude below 2^53 (negative ones included).
  bool exact = true;
};

/// TextToNumber of any text, in particular a size field, with its exactness.
/// Whole numbers in every spelling (separators that end the number,
/// exponents, "&" constants) are read without the general conversion.
SizeValue ReadSizeValue(std::string_view text);

/// TextToNumber of a size field: the one conversion the scan, its tests and
/// its fuzz target use. The common plain form is read inline.
inline SizeValue SizeFieldToNumber(std::string_view field) {
  std::uint64_t plain;
  if (ReadPlainSizeField(field, plain)) return {static_cast<double>(plain), true};
  if (field.empty()) return {};  // a line too short to have a size
  return ReadSizeValue(field);
}

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_
