// The column formatting on any value: FormatThousands writes exactly the
// rounded value in groups of three, DotFill fills to its width or raises 5
// with the caller's text cut and marked, and the fill runs are what they say.

#include <bit>
#include <cmath>
#include <cstdlib>

#include "bulletin/field_format.h"
#include "fuzz_support.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

/// Fill counts stay below this, so a run costs little memory.
constexpr std::int64_t kLargestCount = 4096;
// DotFill adds these three characters after the cut text, so they use up part of the width it has
// to fill.
constexpr std::string_view kColourCode = "{C8";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// "-" only for a negative value, then 1 to 3 digits, then groups of ","
/// and three digits, no leading zero; and the digits are the rounded value.
void CheckFormatThousands(double value) {
  std::string text;
  const int failure = ErrorRaisedBy([&] { text = FormatThousands(value); });
  RequireAllowedFailure(failure, {kOverflow}, "FormatThousands");
  // The two sides must agree both ways: NaN and the infinities have to raise 6, and a finite value
  // must not.
  Require((failure == kOverflow) == !std::isfinite(value), "error 6 for a finite value");
  if (failure != 0) return;

  const double rounded = std::round(value);
  std::string_view rest = text;
  // The rounded value decides, since -0.4 rounds to negative zero, which is not below 0 and so
  // must print without a minus.
  Require(rest.starts_with('-') == (rounded < 0), "the sign does not match the value");
  if (rounded < 0) rest.remove_prefix(1);
  std::string digits;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Commas belong where the index and the size leave the same remainder by 4. "12,345,678" has
    // 10 characters, remainder 2, so places 2 and 6 must be commas.
    const bool separator_place = i % 4 == rest.size() % 4;
    if (separator_place) {
      Require(rest[i] == ',', "a group is not separated by a comma");
    } else {
      Require(IsDigit(rest[i]), "a character other than a digit, comma or leading minus");
      digits += rest[i];
    }
  }
  // A size divisible by 4 would put the first comma at place 0, as in ",123", which the loop
  // accepts. Ruling it out also ensures that digits is not empty when front() is called below.
  Require(!rest.empty() && rest.size() % 4 != 0, "the digits do not open with a group of 1 to 3");
  Require(digits == "0" || digits.front() != '0', "a leading zero");
  Require(std::strtod(digits.c_str(), nullptr) == std::fabs(rounded),
          "the digits are not the rounded value");
}

// The text is taken by value because DotFill changes the string it is given.
void CheckDotFill(std::string text, std::int64_t width) {
  const std::string original = text;
  std::string filled;
  const int failure = ErrorRaisedBy([&] { filled = DotFill(text, width); });
  RequireAllowedFailure(failure, {kIllegalFunctionCall}, "DotFill");

  // A negative width cast to size_t would be huge and keep the whole text, so it counts as 0.
  const std::string kept =
      original.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(width, 0)));
  // This stands before the early return because the text must be cut and marked even when DotFill
  // raises.
  Require(text == kept + std::string(kColourCode), "the caller's text is not the cut text and {C8");
  // With width 8, "ABCDE" and its mark take 8 characters and need 0 dots, which succeeds; "ABCDEF"
  // takes 9, giving -1 and error 5.
  const std::int64_t dots = width - Length(text);
  Require((failure != 0) == (dots < 0), "error 5 does not match a text without room");
  if (failure != 0) return;
  Require(Length(filled) == width, "DotFill does not fill its width");
  Require(
      filled.starts_with(text) && filled.find_first_not_of('.', text.size()) == std::string::npos,
      "DotFill is not the text and dots");
}

void CheckPadSpaces(std::int64_t count) {
  std::string spaces;
  const int failure = ErrorRaisedBy([&] { spaces = PadSpaces(count); });
  RequireAllowedFailure(failure, {kNegativeSpaceCount}, "PadSpaces");
  Require((failure != 0) == (count < 0), "error 15 does not match a negative count");
  // The failure test comes first so that a negative count is not cast to a string length.
  Require(failure != 0 || spaces == std::string(static_cast<std::size_t>(count), ' '),
          "PadSpaces is not that many spaces");
}

void CheckPadChars(std::int64_t count, int code) {
  std::string run;
  const int failure = ErrorRaisedBy([&] { run = PadChars(count, code); });
  RequireAllowedFailure(failure, {kIllegalFunctionCall}, "PadChars");
  Require((failure != 0) == (count < 0 || code < 0 || code > 255),
          "error 5 does not match a bad count or code");
  Require(
      failure != 0 || run == std::string(static_cast<std::size_t>(count), static_cast<char>(code)),
      "PadChars is not that many copies");
}

double ConsumeValue(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    // Raw bits reach NaN, the infinities and magnitudes far beyond the other two cases.
    case 0: return std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    case 1: return static_cast<double>(input.ConsumeIntegral<std::int64_t>());
    default: return input.ConsumeFloatingPointInRange(-1e12, 1e12);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  CheckFormatThousands(ConsumeValue(input));
  const std::int64_t width = input.ConsumeIntegralInRange<std::int64_t>(-8, 300);
  const std::int64_t spaces = input.ConsumeIntegralInRange<std::int64_t>(-8, kLargestCount);
  const std::int64_t copies = input.ConsumeIntegralInRange<std::int64_t>(-8, kLargestCount);
  // The range passes both ends of 0 to 255, so refused codes are tried too.
  const int code = input.ConsumeIntegralInRange(-300, 600);
  CheckPadSpaces(spaces);
  CheckPadChars(copies, code);
  // The text is drawn last because it takes all the bytes that remain.
  CheckDotFill(input.ConsumeRemainingBytesAsString(), width);
  return 0;
}
