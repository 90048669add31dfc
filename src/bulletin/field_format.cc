#include "bulletin/field_format.h"

#include <algorithm>
#include <cmath>

#include "foundation/failure.h"
#include "foundation/number_text.h"

namespace listgen {

std::string FormatThousands(double value) {
  if (!std::isfinite(value)) Raise(kOverflow);
  const double rounded = std::round(value);  // halves go away from zero
  const std::string plain = WholeDigits(rounded);
  std::string grouped;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) grouped += ',';
    grouped += plain[i];
  }
  if (rounded < 0) grouped.insert(grouped.begin(), '-');
  return grouped;
}

std::string DotFill(std::string& text, std::int64_t width) {
  // A text longer than the field keeps only as much as fits with its colour
  // code (nothing for a negative width); the dot count then comes out
  // negative below and raises error 5, as for every text of width - 2
  // characters or more.
  if (Length(text) > width) {
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(width, 0)));
  }
  text += "{C8";
  return text + PadChars(width - Length(text), '.');
}

std::string PadSpaces(std::int64_t count) {
  if (count < 0) Raise(kNegativeSpaceCount);
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string PadChars(std::int64_t count, int code) {
  if (count < 0 || code < 0 || code > 255) Raise(kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

}  // namespace listgen
