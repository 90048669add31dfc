/*
 * Writes a number without decimals behind a sign column: 1246 gives " 1246", -5 gives "-5".
 */
#include "run/number_text.h"

#include <cmath>
#include <cstdio>

namespace listgen {

std::string NumberText(double value) {
  // The largest finite double has 309 digits, so nothing is cut.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  std::string text(1, value < 0 ? '-' : ' ');
  text += digits;
  return text;
}

}  // namespace listgen
