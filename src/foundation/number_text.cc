#include "foundation/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace listgen {

std::string WholeDigits(double value) {
  const double magnitude = std::fabs(value);
  // A whole number below 2^64 is exact as an integer, whose digits come
  // many times faster than the formatter's.
  if (magnitude < 0x1p64 && magnitude == std::floor(magnitude)) {
    char digits[20];
    char* end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(magnitude)).ptr;
    return std::string(digits, end);
  }
  char digits[400];  // the largest double has 309 digits
  std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  return digits;
}

std::string NumberText(double value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += WholeDigits(value);
  return text;
}

}  // namespace listgen
