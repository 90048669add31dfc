/*
 * Rejects path texts that cannot name a single file by raising kBadFileName, and splits a path
 * into drive, directories and last component. Splitting makes none of these checks itself, so the
 * caller runs them separately. An environment variable can map a drive letter to a host directory;
 * "." and ".." among the directories are then resolved on the text alone.
 */
#include "platform/board_path.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/path_limit.h"
#include "platform/wildcard.h"

namespace listgen {
namespace {

/// The longest component a host name may have, the same on both hosts.
constexpr std::size_t kMaxComponent = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True for "README.", false for ".", ".." and "A..".
bool EndsInOneDot(const std::string& name) {
  return name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.';
}

/// Takes "." and ".." out of the directories of a mapped drive's path, as
/// the board's system did: ".." at the drive's root stays at the root, so
/// no path climbs out of the mapped directory.
void KeepInsideTheDrive(BoardPath& parts) {
  std::vector<std::string> kept;
  for (std::string& part : parts.directories) {
    if (part == "..") {
      // With "\A\..\..\B\F" the first ".." drops A, the second finds nothing to drop, and B alone
      // is left.
      if (!kept.empty()) kept.pop_back();
    } else if (part != ".") {
      kept.push_back(std::move(part));
    }
  }
  parts.directories = std::move(kept);
  // A last ".." with a directory before it may stay, as it only cancels that directory.
  if (parts.last == ".." && parts.directories.empty()) parts.last = ".";
}

}  // namespace

void CheckNameLength(const std::string& name) {
  if (name.size() > kMaxComponent) {
    Raise(kBadFileName,
          "a name in the path is longer than " + std::to_string(kMaxComponent) + " characters");
  }
}

void CheckNameLengths(const BoardPath& parts) {
  for (const std::string& part : parts.directories) CheckNameLength(part);
  CheckNameLength(parts.last);
}

void CheckBoardPath(const std::string& path) {
  if (path.empty()) Raise(kBadFileName, "the name is empty");
  if (path.size() > LongestHostPath()) {
    Raise(kBadFileName,
          "the name is longer than " + std::to_string(LongestHostPath()) + " characters");
  }
  if (HasWildcard(path)) Raise(kBadFileName, "the name holds a wildcard (* or ?)");
  if (path.find('\0') != std::string::npos) Raise(kBadFileName, "the name holds a NUL byte");
}

void CheckBoardPattern(const std::string& pattern) {
  // Each wildcard becomes one ordinary character, so the length limit still applies to the
  // pattern's own size.
  std::string plain = pattern;
  std::replace_if(
      plain.begin(), plain.end(), [](char c) { return c == '*' || c == '?'; }, 'X');
  CheckBoardPath(plain);
}

std::optional<std::string> MappedDrive(char letter) {
  const std::string variable = std::string("LISTGEN_DRIVE_") + Upper(letter);
  const char* value = std::getenv(variable.c_str());
  // A variable set to nothing counts as no mapping, like an unset one.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

BoardPath SplitBoardPath(const std::string& path) {
  BoardPath parts;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
    parts.drive = Upper(rest[0]);
    parts.drive_root = MappedDrive(rest[0]);
    rest.remove_prefix(2);
  }
  // Tested after the drive is cut off, so "C:A" is relative and "C:\A" absolute.
  parts.absolute = !rest.empty() && IsSeparator(rest.front());
  parts.network = !parts.drive && rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1]);
  std::string component;
  for (char c : rest) {
    if (!IsSeparator(c)) {
      component.push_back(c);
    } else if (!component.empty()) {
      parts.directories.push_back(std::move(component));
      // A moved-from string has unspecified content, so it is emptied before the next component.
      component.clear();
    }
  }
  // Empty when the path ends in a separator.
  parts.last = std::move(component);
  if (parts.drive_root) KeepInsideTheDrive(parts);
  return parts;
}

std::vector<std::string> NameCandidates(const std::string& last) {
  if (!EndsInOneDot(last)) return {last};
  return {last, last.substr(0, last.size() - 1)};
}

std::string BoardName(std::string host_name) {
  if (EndsInOneDot(host_name)) host_name.pop_back();
  return host_name;
}

}  // namespace listgen
