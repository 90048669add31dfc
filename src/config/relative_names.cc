/*
 * Detects a setting whose file is missing from the current directory but present next to the
 * configuration file, and warns with both directories named. The lookups go through the run's file
 * system, and the setting itself is left as it is.
 */
#include "config/relative_names.h"

#include "foundation/text.h"

namespace listgen {
namespace {

/// Not empty and starting neither at a root nor at a drive.
bool IsRelative(std::string_view name) {
  // A drive counts even without a root behind it, so "C:CATS.LST" is not relative.
  const bool rooted = name.starts_with('\\') || name.starts_with('/');
  const bool drive = name.size() >= 2 && name[1] == ':';
  return !name.empty() && !rooted && !drive;
}

}  // namespace

std::string ConfigurationDirectory(std::string_view config_file_name) {
  return std::string(PathDirectory(config_file_name));
}

void WarnOfNameBesideConfiguration(RunState& state, SettingKey key) {
  const Settings& settings = state.settings;
  const std::string& value = settings[key];
  const std::string directory = ConfigurationDirectory(settings.ConfigFileName);
  // An empty directory means the configuration file was named without one, so there is no second
  // place to look. A Locate result without identity stands for no file.
  if (directory.empty() || !IsRelative(value) || state.files.Locate(value).identity) return;
  // The directory keeps its closing separator, so plain joining works: "BBS/" and "CATS.LST" give
  // "BBS/CATS.LST".
  if (!state.files.Locate(directory + value).identity) return;
  const std::string unused = settings.WORKDIR.empty() ? "" : " (WORKDIR changes nothing)";
  state.diagnostics.Warn(SettingLabel(settings, key) + ": no such file in the current directory, " +
                         state.files.CurrentDirectory() +
                         ", but one beside the configuration file, in " +
                         state.files.Locate(settings.ConfigFileName).directory +
                         ": names are taken from the current directory" + unused +
                         "; run from there or give full names");
}

}  // namespace listgen
