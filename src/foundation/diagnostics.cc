#include "foundation/diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/cp437.h"
#include "foundation/error_table.h"

namespace listgen {

void Diagnostics::Warn(std::string text) {
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) {
    warnings_.push_back(std::move(text));
  }
}

std::vector<std::string> Diagnostics::Lines() const {
  std::vector<std::string> lines;
  for (const std::string& warning : warnings_) lines.push_back("listgen: warning: " + warning);
  if (!failure_.empty()) lines.push_back("listgen: " + failure_);
  return lines;
}

std::string_view LastResortLine(int number, std::span<char, kLastResortLineRoom> room) {
  std::size_t used = 0;
  auto put = [&](std::string_view text) {
    const std::size_t size = std::min(text.size(), room.size() - 1 - used);
    std::memcpy(room.data() + used, text.data(), size);
    used += size;
  };
  char digits[16];
  const char* digits_end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  const ErrorEntry* entry = FindError(number);
  put("listgen: ");
  if (entry != nullptr) {
    put(entry->meaning);
    put(": ");
  }
  put("error ");
  put(std::string_view(digits, static_cast<std::size_t>(digits_end - digits)));
  if (entry != nullptr && !entry->message.empty()) {
    put(" (");
    put(entry->message);
    put(")");
  }
  room[used++] = '\n';
  return {room.data(), used};
}

namespace {

/// " (HOST PATH)" when the host names the file otherwise than `value`
/// spells it, "\\" read as "/"; else nothing.
std::string HostPathNote(std::string_view value, std::string_view host_path) {
  std::string spelt(value);
  std::replace(spelt.begin(), spelt.end(), '\\', '/');
  if (host_path.empty() || host_path == spelt) return {};
  return " (" + PrintableHostText(host_path) + ")";
}

}  // namespace

std::string NameOf(std::string_view setting, std::string_view value, std::string_view host_path) {
  const std::string note = HostPathNote(value, host_path);
  if (setting.empty()) return Printable(value) + note;
  if (value.empty()) return std::string(setting) + " is empty";
  return std::string(setting) + " " + Printable(value) + note;
}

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
      AppendEscaped(shown, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace listgen
