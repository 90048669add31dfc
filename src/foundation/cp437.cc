#include "foundation/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace listgen {
namespace {

// Unicode code points of code page 437 bytes 0x00-0x1F.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Unicode code points of code page 437 bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

/// The character of a name byte: only the upper half differs from ASCII.
constexpr char16_t NameCharacterOf(unsigned char byte) {
  return byte >= 0x80 ? kHighGlyphs[byte - 0x80u] : byte;
}

/// What GlyphOf answers, at compile time for the table below.
constexpr char16_t GlyphCodeOf(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return u'\u2302';
  return NameCharacterOf(byte);
}

/// The UTF-8 form of a code point of the Basic Multilingual Plane, as the
/// code page's characters all are: at most three bytes.
struct GlyphUtf8 {
  char bytes[3] = {};
  std::uint8_t length = 0;
};

constexpr GlyphUtf8 Utf8Of(std::uint32_t code) {
  GlyphUtf8 glyph;
  if (code < 0x80) {
    glyph.bytes[0] = static_cast<char>(code);
    glyph.length = 1;
  } else if (code < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    glyph.length = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    glyph.length = 3;
  }
  return glyph;
}

/// Every byte's glyph in UTF-8, made when the program is built: the screen
/// and the transcript convert each character they show.
constexpr std::array<GlyphUtf8, 256> kGlyphsUtf8 = [] {
  std::array<GlyphUtf8, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    glyphs[static_cast<std::size_t>(byte)] = Utf8Of(GlyphCodeOf(static_cast<unsigned char>(byte)));
  }
  return glyphs;
}();

/// The code point of the sequence of two or three bytes at `text[at]`,
/// moving `at` past it; 0 for anything else, which no name character is.
std::uint32_t NextBmpCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  std::uint32_t code = lead & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < (length == 2 ? 0x80u : 0x800u)) return 0;  // an overlong form
  at += length;
  return code;
}

}  // namespace

char16_t GlyphOf(unsigned char byte) { return GlyphCodeOf(byte); }

void AppendGlyph(std::string& out, unsigned char byte) {
  const GlyphUtf8& glyph = kGlyphsUtf8[byte];
  out.append(glyph.bytes, glyph.length);
}

void AppendGlyphs(std::string& out, std::string_view bytes) {
  // Room for the longest form of each byte, cut back to what was written.
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * sizeof(GlyphUtf8::bytes));
  char* to = out.data() + start;
  for (char c : bytes) {
    const GlyphUtf8& glyph = kGlyphsUtf8[static_cast<unsigned char>(c)];
    std::copy_n(glyph.bytes, sizeof glyph.bytes, to);
    to += glyph.length;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::u16string NameToUtf16(std::string_view cp437_name) {
  std::u16string wide;
  for (char c : cp437_name) wide.push_back(NameCharacterOf(static_cast<unsigned char>(c)));
  return wide;
}

std::string NameFromUtf16(std::u16string_view name) {
  std::string text;
  for (char16_t c : name) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
      continue;
    }
    const auto* found = std::find(kHighGlyphs.begin(), kHighGlyphs.end(), c);
    text.push_back(
        found == kHighGlyphs.end() ? '?' : static_cast<char>(0x80 + (found - kHighGlyphs.begin())));
  }
  return text;
}

std::string NameToUtf8(std::string_view cp437_name) {
  std::string utf8;
  for (char c : cp437_name) {
    const GlyphUtf8 character = Utf8Of(NameCharacterOf(static_cast<unsigned char>(c)));
    utf8.append(character.bytes, character.length);
  }
  return utf8;
}

std::string NameFromUtf8(std::string_view utf8_name) {
  std::string text;
  for (std::size_t at = 0; at < utf8_name.size();) {
    if (static_cast<unsigned char>(utf8_name[at]) < 0x80) {
      text.push_back(utf8_name[at++]);
      continue;
    }
    const std::uint32_t code = NextBmpCodePoint(utf8_name, at);
    const auto* found = std::find(kHighGlyphs.begin(), kHighGlyphs.end(), code);
    if (code == 0 || found == kHighGlyphs.end()) return {};
    text.push_back(static_cast<char>(0x80 + (found - kHighGlyphs.begin())));
  }
  return text;
}

}  // namespace listgen
