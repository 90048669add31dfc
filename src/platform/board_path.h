#ifndef LISTGEN_PLATFORM_BOARD_PATH_H_
#define LISTGEN_PLATFORM_BOARD_PATH_H_

#include <optional>
#include <string>
#include <vector>

namespace listgen {

/// A board path taken apart: where it starts and its components.
struct BoardPath {
  bool absolute = false;
  /// Begins with two separators, as a Windows network path ("\\\\NAS\\BBS\\...").
  bool network = false;
  /// The drive letter, upper-cased, of a path that begins with one ("C:").
  std::optional<char> drive;
  /// The host directory that LISTGEN_DRIVE_<letter> maps the drive to, when set.
  std::optional<std::string> drive_root;
  std::vector<std::string> directories;
  std::string last;  // empty when the path ends in a separator
};

/// Refuses what no host file can be named (empty, too long, wildcards, NUL): raises 64.
void CheckBoardPath(const std::string& path);

/// As CheckBoardPath for a search pattern, which may hold "*" and "?".
void CheckBoardPattern(const std::string& pattern);

/// Splits on "\\" and "/" after an optional drive letter. A mapped drive's
/// rest, "C:\\RBBS\\X" as well as "C:X", lies inside the mapped directory,
/// whatever ".." it holds. The lengths of the components are not checked:
/// a walk checks each in its turn, so that a missing directory before a
/// name too long fails as missing.
/// SplitPath is no copy of it: that one upper-cases and gives only the
/// directory, name and extension that the entry check prints.
BoardPath SplitBoardPath(const std::string& path);

/// The host directory that LISTGEN_DRIVE_<letter> names (either case of the
/// letter selects the same variable); nullopt when it is unset or empty.
std::optional<std::string> MappedDrive(char letter);

/// The names a last component may stand for, in the order they are tried: a
/// name ending in one dot ("CATLIST.") is the host file of that very name
/// first, then the name without the dot, as the board's own system read it.
std::vector<std::string> NameCandidates(const std::string& last);

/// Raises 64 when `name`, one component of a path, is longer than the host allows.
void CheckNameLength(const std::string& name);

/// Raises 64 for the first component of `parts` longer than the host allows.
void CheckNameLengths(const BoardPath& parts);

/// A host name as the board's system reports it: one trailing dot dropped.
std::string BoardName(std::string host_name);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_BOARD_PATH_H_
