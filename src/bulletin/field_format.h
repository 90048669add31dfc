#ifndef LISTGEN_BULLETIN_FIELD_FORMAT_H_
#define LISTGEN_BULLETIN_FIELD_FORMAT_H_

#include <cstdint>
#include <string>

namespace listgen {

/// The value rounded (halves away from zero) with "," every three digits and
/// "-" when negative: 1234567 gives "1,234,567". Raises 6 for an infinite value.
std::string FormatThousands(double value);

/// Cuts `text` to `width` if longer, appends "{C8" to it in place, and returns
/// it followed by dots up to `width` characters. Raises 5 when the text (with
/// "{C8") leaves no room, that is for width - 2 to width characters.
std::string DotFill(std::string& text, std::int64_t width);

/// `count` spaces; a negative count raises 15.
std::string PadSpaces(std::int64_t count);

/// `count` copies of the character `code`; raises 5 for a negative count or
/// a code outside 0 to 255.
std::string PadChars(std::int64_t count, int code);

/// The length of a text, as the column arithmetic counts it.
inline std::int64_t Length(const std::string& text) {
  return static_cast<std::int64_t>(text.size());
}

}  // namespace listgen

#endif  // LISTGEN_BULLETIN_FIELD_FORMAT_H_
