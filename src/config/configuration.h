#ifndef LISTGEN_CONFIG_CONFIGURATION_H_
#define LISTGEN_CONFIG_CONFIGURATION_H_

#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"

namespace listgen {

inline constexpr char kDefaultConfigFileName[] = "LISTGEN.CFG";

/// The text typed after the program's name: the arguments joined by single
/// spaces, leading spaces removed (tabs stay).
std::string CommandTail(const std::vector<std::string>& arguments);

/// The command tail when it has 5 characters or more, else "LISTGEN.CFG".
std::string SettleConfigFileName(std::string_view command_tail);

/// Opens the configuration file as the run's input (left open) and fills the
/// four key settings from it.
void ReadConfiguration(RunState& state);

/// Applies one configuration line to `settings`; lines that set nothing are ignored.
void ApplyConfigurationLine(std::string_view line, Settings& settings);

}  // namespace listgen

#endif  // LISTGEN_CONFIG_CONFIGURATION_H_
