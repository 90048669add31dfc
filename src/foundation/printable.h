#ifndef LISTGEN_FOUNDATION_PRINTABLE_H_
#define LISTGEN_FOUNDATION_PRINTABLE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace listgen {

/// The longest value a line of the error stream shows whole.
inline constexpr std::size_t kLongestShown = 60;

/// A code page 437 text (a setting, a field of the category list) fit for
/// one line of the error stream: tabs, line ends and other control bytes
/// written as \t, \n, \r and \xNN, the bytes from 0x80 as the UTF-8 of
/// their glyphs, and a text longer than `longest` characters cut short,
/// ending in "...".
std::string Printable(std::string_view text, std::size_t longest = kLongestShown);

/// `text` in double quotes, made printable as Printable makes it.
std::string Quoted(std::string_view text);

/// The UTF-8 byte order mark that some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// The length of the valid UTF-8 sequence of 2 to 4 bytes at the start of
/// `text`, or 0.
std::size_t Utf8SequenceAt(std::string_view text);

/// A text of the host (a path, which is UTF-8 where it is valid) fit for one
/// line of the error stream: valid UTF-8 stays, control bytes and any other
/// byte are written as \t, \n, \r or \xNN.
std::string PrintableHostText(std::string_view text);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_PRINTABLE_H_
