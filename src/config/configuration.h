#ifndef LISTGEN_CONFIG_CONFIGURATION_H_
#define LISTGEN_CONFIG_CONFIGURATION_H_

#include <string>
#include <string_view>
#include <vector>

#include "model/run_state.h"

namespace listgen {

inline constexpr char kDefaultConfigFileName[] = "LISTGEN.CFG";

/// The text typed after the program's name: the arguments joined by single
/// spaces, leading spaces removed (tabs stay).
std::string CommandTail(const std::vector<std::string>& arguments);

/// The command tail when it has 5 characters or more, else "LISTGEN.CFG".
std::string SettleConfigFileName(std::string_view command_tail);

/// Opens the configuration file as the run's input (left open) and fills the
/// four key settings from it, noting the likely mistakes it holds as warnings.
void ReadConfiguration(RunState& state);

/// Applies one configuration line to `settings` and returns the key it set;
/// lines that set nothing are ignored (the empty text).
std::string_view ApplyConfigurationLine(std::string_view line, Settings& settings);

/// Why the setting `key` is empty, for the error stream: no line of the
/// configuration file set it, or its last line gave no value.
std::string WhyEmpty(const RunState& state, std::string_view key);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_CONFIGURATION_H_
