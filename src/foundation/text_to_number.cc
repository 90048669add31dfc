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
      case 'H':
      case 'h':
        radix = 16;
        i = 1;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        radix = 8;
        i = 1;
        break;
      case 'B':
      case 'b':
        radix = 2;
        i = 1;
        break;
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

/// A decimal number as the grammar reads it from the start of a text: an
/// optional sign, digits with at most one point, and an exponent whose
/// letter (E, e, D or d) and sign count only when digits follow them.
struct DecimalSpelling {
  std::string_view sign;      ///< "+", "-" or empty
  std::string_view mantissa;  ///< the digits and the point
  bool has_digit = false;     ///< false: the text is not a number
  std::string_view exponent_sign;
  std::string_view exponent;  ///< its digits; empty when there is none
};

DecimalSpelling SpellingOf(std::string_view text) {
  DecimalSpelling spelling;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) spelling.sign = text.substr(i++, 1);
  const std::size_t mantissa = i;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsAsciiDigit(text[i])) {
      spelling.has_digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  spelling.mantissa = text.substr(mantissa, i - mantissa);
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    const std::size_t sign = j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < text.size() && IsAsciiDigit(text[j])) ++j;
    if (j > digits) {
      spelling.exponent_sign = text.substr(sign, digits - sign);
      spelling.exponent = text.substr(digits, j - digits);
    }
  }
  return spelling;
}

/// The number in a form strtod reads; empty when the text holds no
/// mantissa digit.
std::string DecimalForm(std::string_view text) {
  const DecimalSpelling spelling = SpellingOf(text);
  if (!spelling.has_digit) return {};
  std::string form(spelling.sign);
  form += spelling.mantissa;
  if (!spelling.exponent.empty()) {
    form += 'e';
    form += spelling.exponent_sign;
    form += spelling.exponent;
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
  constexpr std::size_t kMostExponentDigits = 4;
  const DecimalSpelling spelling = SpellingOf(text);
  if (!spelling.has_digit) return 0.0;  // not a number: 0, whatever the sign
  std::uint64_t mantissa = 0;
  int digits = 0;
  long scale = 0;
  bool point = false;
  for (const char c : spelling.mantissa) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (++digits > kMostDigits) return std::nullopt;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    if (point) --scale;
  }
  if (spelling.exponent.size() > kMostExponentDigits) return std::nullopt;
  long exponent = 0;
  for (const char c : spelling.exponent) exponent = exponent * 10 + (c - '0');
  scale += spelling.exponent_sign == "-" ? -exponent : exponent;
  const bool negative = spelling.sign == "-";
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
