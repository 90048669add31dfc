#include "foundation/number_text.h"

#include <cmath>
#include <cstdio>

namespace listgen {

std::string WholeDigits(double value) {
  char digits[400];  // the largest double has 309 digits
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  return digits;
}

std::string NumberText(double value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += WholeDigits(value);
  return text;
}

}  // namespace listgen
