/*
 * Builds the texts that explain why a path leads nowhere, with the component or mapped root turned
 * into printable form before it goes in.
 */
#include "platform/path_failures.h"

#include <system_error>

#include "foundation/printable.h"

namespace listgen {

std::string ShownDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::path path =
      std::filesystem::absolute(directory.empty() ? "." : directory, error).lexically_normal();
  // An absolute "." normalises to the current directory with a separator at its end, which leaves
  // the file name empty; the parent path drops that separator. The root has no file name either
  // and must stay as it is.
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  const std::u8string shown = path.u8string();
  return PrintableHostText(std::string(shown.begin(), shown.end()));
}

std::string FileNotFoundIn(const std::string& shown_directory) {
  return "file not found in " + shown_directory;
}

std::string DirectoryNotFoundIn(const std::string& component, const std::string& shown_directory) {
  return "directory " + Printable(component) + " not found in " + shown_directory;
}

std::string NoSuchDrive(char letter) {
  return std::string("drive ") + letter + ": does not exist on this host (LISTGEN_DRIVE_" + letter +
         " maps it to a directory)";
}

std::string MappedDriveNotFound(char letter, const std::string& root) {
  return std::string("LISTGEN_DRIVE_") + letter + " names " + PrintableHostText(root) +
         ", which is not a directory";
}

}  // namespace listgen
