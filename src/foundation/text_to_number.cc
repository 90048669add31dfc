#include "foundation/text_to_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/failure.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// Value of `c` as a digit of `radix`, or -1.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsAsciiDigit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < radix ? value : -1;
}

/// The constant after "&": a signed 16-bit value, 0 when it does not fit.
double RadixConstant(std::string_view text) {
  int radix = 8;
  std::size_t i = 0;
  if (!text.empty()) {
    switch (text[0]) {
      case 'H': case 'h': radix = 16; i = 1; break;
      case 'O': case 'o': case 'Q': case 'q': radix = 8; i = 1; break;
      case 'B': case 'b': radix = 2; i = 1; break;
      default: break;
    }
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], radix);
    if (digit < 0) break;
    value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF) return 0;
  }
  return value > 0x7FFF ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
}

/// Copies the digits of a decimal number (sign, point, exponent) in a form
/// strtod reads; empty when the text holds no mantissa digit.
std::string DecimalForm(std::string_view text) {
  std::string form;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) form += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsAsciiDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    form += text[i];
  }
  if (!digits) return {};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    std::size_t first_digit = j;
    while (j < text.size() && IsAsciiDigit(text[j])) exponent += text[j++];
    if (j > first_digit) form += exponent;
  }
  return form;
}

constexpr char kBlanks[] = " \t\n";

bool IsExactWhole(double value) {
  return std::abs(value) < kExactLimit && value == std::trunc(value);
}

/// Scales a whole `mantissa` by ten to the `scale`; nullopt unless the
/// result is a whole number below 2^53.
std::optional<std::uint64_t> ScaledWhole(std::uint64_t mantissa, long scale) {
  const auto limit = static_cast<std::uint64_t>(kExactLimit);
  for (; scale > 0; --scale) {
    if (mantissa >= limit / 10) return std::nullopt;
    mantissa *= 10;
  }
  for (; scale < 0; ++scale) {
    if (mantissa % 10 != 0) return std::nullopt;
    mantissa /= 10;
  }
  if (mantissa >= limit) return std::nullopt;
  return mantissa;
}

/// The value of a decimal number read in whole numbers, when it is a whole
/// number below 2^53 (then the general conversion gives the same); nullopt
/// for a fraction, a larger value or an unusually long spelling.
std::optional<double> WholeDecimal(std::string_view text) {
  constexpr int kMostDigits = 18;  // still fits a 64-bit whole number
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t mantissa = 0;
  int digits = 0;
  long scale = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsAsciiDigit(text[i])) {
      if (++digits > kMostDigits) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (point) --scale;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return 0.0;  // not a number: 0, whatever the sign
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool negative_exponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    long exponent = 0;
    for (int exponent_digits = 0; j < text.size() && IsAsciiDigit(text[j]); ++j) {
      if (++exponent_digits > 4) return std::nullopt;
      exponent = exponent * 10 + (text[j] - '0');
    }
    scale += negative_exponent ? -exponent : exponent;
  }
  if (mantissa == 0) return negative ? -0.0 : 0.0;
  const std::optional<std::uint64_t> whole = ScaledWhole(mantissa, scale);
  if (!whole) return std::nullopt;
  const auto value = static_cast<double>(*whole);
  return negative ? -value : value;
}

}  // namespace

SizeValue ReadSizeValue(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  if (text.front() == '&') return {RadixConstant(text.substr(1)), true};
  if (const std::optional<double> whole = WholeDecimal(text)) return {*whole, true};
  const double value = TextToNumber(text);
  return {value, IsExactWhole(value)};
}

double TextToNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (text.front() == '&') return RadixConstant(text.substr(1));
  std::string form = DecimalForm(text);
  if (form.empty()) return 0;
  double value = std::strtod(form.c_str(), nullptr);
  if (std::isinf(value)) Raise(kOverflow);
  return value;
}

}  // namespace listgen
