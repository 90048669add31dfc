#ifndef LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_
#define LISTGEN_FOUNDATION_TEXT_TO_NUMBER_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

/// Eight bytes, first in the lowest byte, read as a number when they are
/// spaces then digits (eight spaces read as 0); false for any other form.
inline bool SpacesThenDigits(std::uint64_t bytes, std::uint64_t& value) {
  // The spaces before the first other byte are read as zeros: the bits below
  // the lowest bit in which a byte differs from a space (all of them when
  // none does) get bit 4 of every byte. A digit differs from a space in bit
  // 4 or below, so these bits stop short of the first digit's bit 4.
  const std::uint64_t non_spaces = bytes ^ EachByte(' ');
  const std::uint64_t before_first = (non_spaces & (0 - non_spaces)) - 1;
  const std::uint64_t digits = bytes | (before_first & EachByte(0x10));  // ' ' | 0x10 is '0'
  const std::uint64_t high = EachByte(0xF0);
  if (((digits & high) | (((digits + EachByte(0x06)) & high) >> 4)) != EachByte(0x33)) {
    return false;  // some byte is not a digit
  }
  // Eight digits at once: pairs, then fours, then the whole.
  std::uint64_t n = digits & EachByte(0x0F);
  n = (n * (10 * 256 + 1)) >> 8;
  n = ((n & 0x00FF00FF00FF00FFull) * (100 * 65536 + 1)) >> 16;
  value = ((n & 0x0000FFFF0000FFFFull) * (10000 * 4294967296ull + 1)) >> 32;
  return true;
}

}  // namespace internal

/// Reads the common form of a size field, 9 characters of spaces then
/// digits, without a general conversion; false for every other form.
inline bool ReadPlainSizeField(std::string_view field, std::uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (field.size() != 9) return false;
    // Spaces then at least one digit end in a digit; what comes before it is
    // spaces then digits, any number of either.
    const unsigned last = static_cast<unsigned>(static_cast<unsigned char>(field[8])) - '0';
    if (last > 9) return false;
    std::uint64_t first_eight;
    std::memcpy(&first_eight, field.data(), sizeof first_eight);
    if (!internal::SpacesThenDigits(first_eight, value)) return false;
    value = value * 10 + last;
    return true;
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
