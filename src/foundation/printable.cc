/*
 * Turns raw bytes into text for one line of the error stream, by two routes that share
 * AppendEscaped. Printable writes bytes from 0x80 as glyphs, while PrintableHostText keeps the
 * sequences that Utf8SequenceAt accepts and escapes the bytes it rejects.
 */
#include "foundation/printable.h"

#include <cstdio>

#include "foundation/cp437.h"

namespace listgen {

namespace {

/// Appends `byte` as an escape when it is a control byte or not ASCII.
void AppendEscaped(std::string& shown, unsigned char byte) {
  if (byte == '\t') {
    shown += "\\t";
  } else if (byte == '\n') {
    shown += "\\n";
  } else if (byte == '\r') {
    shown += "\\r";
  } else if (byte < 0x20 || byte >= 0x7F) {
    // Room for four characters and the closing NUL: byte 0x1B becomes \x1B.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    shown += escape;
  } else {
    shown += static_cast<char>(byte);
  }
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The first byte is read unchecked, so `text` must not be empty; PrintableHostText calls this
  // only while bytes remain.
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
    return 0;
  }
  return length;
}

std::string Printable(std::string_view text, std::size_t longest) {
  constexpr std::string_view kEllipsis = "...";
  // Lengths are counted before escaping: with `longest` 60, a text of 61 bytes keeps 57 and gains
  // the dots, yet escapes can still make the result longer. A `longest` of 3 or less cuts nothing.
  const bool cut = text.size() > longest && longest > kEllipsis.size();
  if (cut) text = text.substr(0, longest - kEllipsis.size());
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      AppendGlyph(shown, byte);
    } else {
      AppendEscaped(shown, byte);
    }
  }
  if (cut) shown += kEllipsis;
  return shown;
}

std::string PrintableHostText(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const std::size_t sequence = Utf8SequenceAt(text);
    if (sequence > 0) {
      shown.append(text.substr(0, sequence));
      text.remove_prefix(sequence);
    } else {
      // Plain ASCII comes this way too, since its sequence length is 0, and AppendEscaped leaves
      // printable characters as they are.
      AppendEscaped(shown, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    }
  }
  return shown;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Printable(text);
  quoted += '"';
  return quoted;
}

}  // namespace listgen
