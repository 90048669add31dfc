/*
 * Changes case, trims, joins and searches code page 437 text, and splits paths. Positions count
 * from 1, with 0 for absent, so Search converts to and from the library's indices from 0.
 * SplitPath upper-cases the path first and cuts its three results from that copy.
 */
#include "foundation/text.h"

namespace listgen {
namespace {

// Takes an unsigned value because a signed char could not equal the case labels from 0x80 up;
// UpperCaseOf converts on the way in and out.
unsigned char UpperOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - ('a' - 'A'));
  switch (c) {
    case 0x87: return 0x80;  // c cedilla
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a umlaut
    case 0x86: return 0x8F;  // a ring
    case 0x94: return 0x99;  // o umlaut
    case 0xA4: return 0xA5;  // n tilde
    default: return c;
  }
}

/// Position from 1 of `pattern` in `text` at or after `start`; 0 when absent.
/// An empty pattern is found at `start` while that lies within the text.
int Search(std::string_view text, std::string_view pattern, std::size_t start) {
  if (start > text.size()) return 0;
  std::size_t found = text.find(pattern, start - 1);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

}  // namespace

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

char UpperCaseOf(char c) { return static_cast<char>(UpperOf(static_cast<unsigned char>(c))); }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseOf(c);
  return upper;
}

void TrimSpaces(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The tail goes before the head, so that `first` still points at the same character.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

void FindLast(std::string_view text, std::string_view pattern, int& position, int& count) {
  position = Search(text, pattern, 1);
  count = position > 0 ? 1 : 0;
  // Each search resumes one position further on, not past the whole match, which is what counts
  // overlaps: "AA" in "AAA" gives position 2 and count 2.
  int next = Search(text, pattern, static_cast<std::size_t>(position) + 1);
  while (next > 0) {
    ++count;
    position = next;
    next = Search(text, pattern, static_cast<std::size_t>(position) + 1);
  }
}

std::string_view PathDirectory(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

void SplitPath(std::string_view path, std::string& directory, std::string& name,
               std::string& extension) {
  const std::string upper = UpperCase(path);
  directory.clear();
  name.clear();
  extension.clear();
  if (upper.empty()) return;

  // Both separators count; the counts below treat "/" exactly as "\".
  std::string separators = upper;
  for (char& c : separators) {
    if (c == '/') c = '\\';
  }
  int last_separator = 0;
  int separator_count = 0;
  FindLast(separators, "\\", last_separator, separator_count);

  const int length = static_cast<int>(upper.size());
  directory = PathDirectory(upper);
  const int name_start = static_cast<int>(directory.size()) + 1;

  // The added "." makes the search succeed even without an extension; `dot` is then length + 1.
  // The first dot of the name counts, so A.B.C gives the extension B.C, while the dot that ends
  // "A." starts none.
  const int dot = Search(upper + ".", ".", static_cast<std::size_t>(name_start));
  if (dot < length) extension = upper.substr(static_cast<std::size_t>(dot - 1));
  if (name_start <= length) {
    name = upper.substr(static_cast<std::size_t>(name_start - 1),
                        static_cast<std::size_t>(dot - name_start));
  }
  if (separator_count > 1) directory.pop_back();
  if (!extension.empty()) extension.erase(0, 1);
}

}  // namespace listgen
