#ifndef LISTGEN_FOUNDATION_CP437_H_
#define LISTGEN_FOUNDATION_CP437_H_

#include <string>
#include <string_view>

namespace listgen {

/// Appends the UTF-8 form of the code page 437 glyph for `byte`. Control bytes
/// come out as their printable glyphs (0x01 as U+263A and so on), 0x00 as a
/// space, so no byte ever reaches a terminal as a control code.
void AppendGlyph(std::string& out, unsigned char byte);

/// Appends the glyph of each byte of `bytes`, as AppendGlyph does.
void AppendGlyphs(std::string& out, std::string_view bytes);

/// The Unicode code point of the glyph a screen shows for `byte` (as AppendGlyph).
char16_t GlyphOf(unsigned char byte);

/// A code page 437 name in UTF-16, for the host's wide calls. Letters and
/// signs become their Unicode characters; control bytes stay control
/// characters, so that the host refuses them as it refuses them in any name.
std::u16string NameToUtf16(std::string_view cp437_name);

/// A host name back in code page 437; a character the code page lacks becomes
/// "?", which no board setting names.
std::string NameFromUtf16(std::u16string_view name);

/// A code page 437 name in UTF-8, the form most POSIX hosts give names:
/// ASCII stays, each byte from 0x80 becomes the UTF-8 of its letter or sign.
std::string NameToUtf8(std::string_view cp437_name);

/// A host name in UTF-8 back in code page 437. Empty when the name is not
/// valid UTF-8 or holds a character above ASCII that the code page lacks:
/// such a name has no code page 437 form that a setting could spell.
std::string NameFromUtf8(std::string_view utf8_name);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_CP437_H_
