#ifndef LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_
#define LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/text.h"

namespace listgen {

/// The number a text starts with. Leading spaces, tabs and line feeds are
/// skipped; then an optional sign, digits with at most one decimal point and
/// an optional exponent (E, e, D or d, a sign, digits). "&H", "&O", "&Q",
/// "&B" and "&" with digits give a signed 16-bit constant (0 when it does not
/// fit). Reading stops at the first character that does not fit; a text
/// without digits gives 0. A value beyond the range of a double raises 6.
double TextToNumber(std::string_view text);

namespace internal {

constexpr std::uint64_t EachByte(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

/// Eight bytes of a size field, first in the lowest byte, read as a number
/// when they are spaces followed by digits; false for any other form.
inline bool SpacesThenDigits(std::uint64_t bytes, std::uint64_t& value) {
  // 0x01 in each byte that is a space, found exactly (no carry between bytes).
  const std::uint64_t v = bytes ^ EachByte(' ');
  const std::uint64_t low7 = EachByte(0x7F);
  const std::uint64_t spaces = ~(((v & low7) + low7) | v | low7) >> 7;
  const std::uint64_t space_run = spaces * 0xFF;
  if ((space_run & (space_run + 1)) != 0) return false;  // a space after a non-space
  const std::uint64_t digits = bytes + spaces * 0x10;    // spaces become leading zeros
  if ((digits & EachByte(0xF0)) != EachByte(0x30)) return false;
  if ((((digits & EachByte(0x0F)) + EachByte(0x06)) & EachByte(0xF0)) != 0) return false;
  // Eight digits at once: pairs, then fours, then the whole.
  std::uint64_t n = digits - EachByte('0');
  n = (n * 10) + (n >> 8);
  n = (((n & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((n >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
  value = n;
  return true;
}

}  // namespace internal

/// Reads the common form of a size field, 9 characters of spaces then
/// digits, without a general conversion; false for every other form.
inline bool ReadPlainSizeField(std::string_view field, std::uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (field.size() == 9 && IsAsciiDigit(field[8])) {
      std::uint64_t first_eight;
      std::memcpy(&first_eight, field.data(), sizeof first_eight);
      if (internal::SpacesThenDigits(first_eight, value)) {
        value = value * 10 + static_cast<std::uint64_t>(field[8] - '0');
        return true;
      }
    }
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
