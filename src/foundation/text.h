#ifndef LISTGEN_FOUNDATION_TEXT_H_
#define LISTGEN_FOUNDATION_TEXT_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace listgen {

/// The longest text the program holds (a configuration line, a category
/// field); a longer one raises error 14.
inline constexpr std::size_t kMaxTextLength = 65536;

/// True for the ASCII letters A-Z and a-z.
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
/// True for the digits 0-9.
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

/// The pieces one after another, made in one allocation.
std::string Joined(std::initializer_list<std::string_view> pieces);

/// Capitals for a-z and the seven code page 437 letters that have them.
std::string UpperCase(std::string_view text);
/// The capital of one character, as UpperCase gives it.
char UpperCaseOf(char c);

/// Removes spaces (only 0x20) at both ends of `text`.
void TrimSpaces(std::string& text);

/// Position (from 1; 0 if none) of the last occurrence of `pattern` in
/// `text`, and how many positions it occurs at, overlapping ones included.
void FindLast(std::string_view text, std::string_view pattern, int& position, int& count);

/// The part of `path` before its name, as written: up to and with the last
/// "\\" or "/", else a leading drive ("C:"), else nothing.
std::string_view PathDirectory(std::string_view path);

/// Splits an upper-cased copy of `path` into directory, name and extension.
void SplitPath(std::string_view path, std::string& directory, std::string& name,
               std::string& extension);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_TEXT_H_
