#ifndef LISTGEN_CONFIG_RELATIVE_NAMES_H_
#define LISTGEN_CONFIG_RELATIVE_NAMES_H_

#include <string>
#include <string_view>

#include "model/run_state.h"

namespace listgen {

/// The configuration file's directory as the start of a board path
/// ("/srv/bbs/", "C:\\RBBS\\", "C:"), or "" for the current directory.
std::string ConfigurationDirectory(std::string_view config_file_name);

/// Warns when `value`, the setting `key`, is a relative name that leads to
/// no file from the current directory while one stands beside the
/// configuration file: names are taken from the current directory, as a
/// scheduled run started elsewhere forgets.
void WarnOfNameBesideConfiguration(RunState& state, SettingKey key);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_RELATIVE_NAMES_H_
