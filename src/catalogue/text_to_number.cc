/*
 * Reads the number at the start of a text and ignores whatever follows it. TextToNumber skips
 * leading blanks and then takes one of two paths: a text after "&" goes to RadixConstant, and any
 * other is cut by DecimalForm to the part that fits the grammar. Only that part reaches strtod, so
 * forms that strtod would accept by itself, such as "inf" or "0x10", never count as numbers.
 */
#include "catalogue/text_to_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "errors/failure.h"

namespace listgen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// Value of `c` as a digit of `radix`, or -1.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsDigit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  // A digit too large for the radix ends the constant as a letter would: "&18" is octal, stops at
  // the 8 and gives 1.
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
    // Checking after each digit also keeps the 32-bit value from wrapping, however long the text
    // is.
    if (value > 0xFFFF) return 0;
  }
  // The upper half stands for negative values: &HFFFF is 65535 - 65536 = -1.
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
    if (IsDigit(text[i])) {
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
    while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
    // The exponent is added only once it has a digit, so "7E+" stays 7.
    if (j > first_digit) form += exponent;
  }
  return form;
}

}  // namespace

double TextToNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (text.front() == '&') return RadixConstant(text.substr(1));
  std::string form = DecimalForm(text);
  if (form.empty()) return 0;
  double value = std::strtod(form.c_str(), nullptr);
  // The form holds no letters but "e", so infinity can only mean overflow. A value too small, such
  // as 1e-400, passes as 0.
  if (std::isinf(value)) Raise(kOverflow);
  return value;
}

}  // namespace listgen
