#ifndef LISTGEN_PLATFORM_PATH_FAILURES_H_
#define LISTGEN_PLATFORM_PATH_FAILURES_H_

#include <filesystem>
#include <string>

namespace listgen {

// Why a board path names no file the run can use, in the words the error
// stream gives on every host.

/// A host directory as the error stream names it: absolute, in the host's
/// own form, without "." parts or a separator at its end ("" is the current
/// directory).
std::string ShownDirectory(const std::filesystem::path& directory);

/// "file not found in DIRECTORY", the directory as ShownDirectory gives it.
std::string FileNotFoundIn(const std::string& shown_directory);

/// "directory NAME not found in DIRECTORY", the name as the setting spells it.
std::string DirectoryNotFoundIn(const std::string& component, const std::string& shown_directory);

/// That the drive letter names no drive here, and how to map it to a directory.
std::string NoSuchDrive(char letter);

/// That LISTGEN_DRIVE_<letter> names `root`, which is no directory here.
std::string MappedDriveNotFound(char letter, const std::string& root);

inline constexpr char kIsADirectory[] = "it is a directory";
inline constexpr char kWildcardInDirectory[] = "a directory name holds a wildcard";
inline constexpr char kEndsInSeparator[] = "the name ends in a directory separator";
inline constexpr char kChangedWhileOpened[] = "it changed while it was opened";

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_PATH_FAILURES_H_
