#ifndef LISTGEN_FOUNDATION_EIGHT_DIGITS_H_
#define LISTGEN_FOUNDATION_EIGHT_DIGITS_H_

// Reading a plain size field, eight bytes at once. The functions here are
// always inlined: the scan's hot loop, built once per instruction set,
// includes this header, and no copy of them built for one instruction set
// may stand in for another's.

#include <cstdint>

namespace listgen::internal {

[[gnu::always_inline]] constexpr std::uint64_t EachByte(std::uint8_t byte) {
  return 0x0101010101010101ull * byte;
}

/// Eight bytes, first in the lowest byte, read as a number when they are
/// spaces then digits (eight spaces read as 0); false for any other form.
[[gnu::always_inline]] inline bool SpacesThenDigits(std::uint64_t bytes, std::uint64_t& value) {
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

/// The nine bytes at `field` read as a number when they are spaces then at
/// least one digit; false for any other form. Little-endian hosts only.
[[gnu::always_inline]] inline bool SpacesThenDigitsOfNine(const char* field, std::uint64_t& value) {
  // Spaces then at least one digit end in a digit; what comes before it is
  // spaces then digits, any number of either.
  const unsigned last = static_cast<unsigned>(static_cast<unsigned char>(field[8])) - '0';
  if (last > 9) return false;
  std::uint64_t first_eight;
  __builtin_memcpy(&first_eight, field, sizeof first_eight);
  if (!SpacesThenDigits(first_eight, value)) return false;
  value = value * 10 + last;
  return true;
}

}  // namespace listgen::internal

#endif  // LISTGEN_FOUNDATION_EIGHT_DIGITS_H_
