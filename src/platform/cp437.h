#ifndef LISTGEN_PLATFORM_CP437_H_
#define LISTGEN_PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace listgen {

/// Appends the UTF-8 form of the code page 437 glyph for `byte`. Control bytes
/// come out as their printable glyphs (0x01 as U+263A and so on), 0x00 as a
/// space, so no byte ever reaches a terminal as a control code.
void AppendGlyph(std::string& out, unsigned char byte);

/// The UTF-8 form of a whole code page 437 text.
std::string GlyphsOf(std::string_view cp437_text);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_CP437_H_
