// The text and path helpers on any text: UpperCase keeps the length and
// leaves nothing to fold, TrimSpaces removes exactly the outer spaces,
// FindLast agrees with counting every position, and SplitPath leaves its
// argument alone and cuts the upper-cased path into pieces that give it back.

#include <algorithm>

#include "foundation/text.h"
#include "fuzz_support.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

constexpr std::string_view kFoldedLetters = "\x87\x81\x82\x84\x86\x94\xA4";

bool IsFoldable(char c) {
  return (c >= 'a' && c <= 'z') || kFoldedLetters.find(c) != std::string_view::npos;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void CheckUpperCase(std::string_view text) {
  const std::string upper = UpperCase(text);
  Require(upper.size() == text.size(), "UpperCase changes the length");
  Require(std::none_of(upper.begin(), upper.end(), IsFoldable), "UpperCase leaves a small letter");
  for (std::size_t i = 0; i < text.size(); ++i) {
    Require(IsFoldable(text[i]) || upper[i] == text[i],
            "UpperCase changes a character without a capital");
  }
}

void CheckTrimSpaces(std::string_view text) {
  std::string trimmed(text);
  TrimSpaces(trimmed);
  Require(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '),
          "TrimSpaces leaves an outer space");
  const std::size_t lead = text.find_first_not_of(' ');
  if (lead == std::string_view::npos) {
    Require(trimmed.empty(), "TrimSpaces keeps something of a text of spaces");
    return;
  }
  const std::size_t trail = text.size() - 1 - text.find_last_not_of(' ');
  Require(trimmed == text.substr(lead, text.size() - lead - trail),
          "TrimSpaces removes more than the outer spaces");
}

void CheckFindLast(std::string_view text, std::string_view pattern) {
  int last = 0;
  int count = 0;
  for (std::size_t start = 0; start + pattern.size() <= text.size(); ++start) {
    if (start == text.size()) break;  // an empty pattern is not found past the end
    if (text.compare(start, pattern.size(), pattern) != 0) continue;
    ++count;
    last = static_cast<int>(start) + 1;
  }
  int position = -1;
  int found = -1;
  FindLast(text, pattern, position, found);
  Require(position == last && found == count, "FindLast differs from counting every position");
}

/// SplitPath gives back the upper-cased path: the directory, the separator
/// it dropped when the path has two or more, the name, then the dot and the
/// extension (or a lone final dot).
void CheckSplitPath(std::string_view argument) {
  const std::string path(argument);
  std::string directory;
  std::string name;
  std::string extension;
  SplitPath(path, directory, name, extension);
  Require(path == argument, "SplitPath changes its argument");

  const std::string upper = UpperCase(path);
  for (const std::string* part : {&directory, &name, &extension}) {
    Require(UpperCase(*part) == *part, "SplitPath gives a part that is not upper-cased");
  }
  Require(std::none_of(name.begin(), name.end(), IsSeparator) &&
              std::none_of(extension.begin(), extension.end(), IsSeparator),
          "a name or extension holds a separator");
  Require(name.find('.') == std::string::npos, "a name holds a dot");

  const auto separators = std::count_if(upper.begin(), upper.end(), IsSeparator);
  Require(upper.starts_with(directory), "the directory is not the start of the path");
  std::string_view rest = std::string_view(upper).substr(directory.size());
  if (separators > 1) {
    Require(!rest.empty() && IsSeparator(rest.front()), "the dropped character is no separator");
    rest.remove_prefix(1);
  } else if (separators == 1) {
    Require(IsSeparator(directory.back()), "a single separator is not kept");
  } else if (upper.size() >= 2 && upper[1] == ':') {
    Require(directory == upper.substr(0, 2), "a drive is not the directory");
  } else {
    Require(directory.empty(), "a directory without separator or drive");
  }
  Require(rest.starts_with(name), "the name does not follow the directory");
  rest.remove_prefix(name.size());
  if (extension.empty()) {
    Require(rest.empty() || rest == ".", "something besides a dot follows an empty extension");
  } else {
    Require(rest.size() == extension.size() + 1 && rest.front() == '.' && rest.ends_with(extension),
            "the extension is not the rest of the path");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string pattern = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  CheckUpperCase(text);
  CheckTrimSpaces(text);
  CheckFindLast(text, pattern);
  CheckFindLast(text, "\\");
  CheckSplitPath(text);
  CheckSplitPath(pattern);
  return 0;
}
