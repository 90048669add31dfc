/*
 * Turns the command line into the name of a configuration file and that file into the run's
 * settings. CommandTail feeds SettleConfigFileName; ReadConfiguration then passes each line
 * through ApplyConfigurationLine and hands the resulting key to the warnings. The keys met are
 * kept in the diagnostics, where WhyEmpty later looks them up, so it has a true answer only after
 * the file has been read.
 */
#include "config/configuration.h"

#include <algorithm>

#include "config/configuration_warnings.h"
#include "config/line_end_warnings.h"
#include "foundation/diagnostics.h"
#include "foundation/printable.h"
#include "foundation/subject.h"
#include "model/unchanged_input.h"

#include "foundation/text.h"
#include "foundation/text_reader.h"

namespace listgen {
namespace {

/// WORKDIR alone drops a backslash that ends its value.
bool DropsTrailingBackslash(SettingKey key) { return key == SettingKey::kWorkDir; }

}  // namespace

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += arguments[i];
  }
  std::size_t first = tail.find_first_not_of(' ');
  // A tail of nothing but spaces gives npos, which substr would answer with an exception.
  return first == std::string::npos ? std::string() : tail.substr(first);
}

std::string SettleConfigFileName(std::string_view command_tail) {
  // "B.CFG" has 5 characters and is taken as typed; "A.BC" has 4 and gives way to the default.
  return command_tail.size() >= 5 ? std::string(command_tail) : kDefaultConfigFileName;
}

std::string_view ApplyConfigurationLine(std::string_view line, Settings& settings) {
  if (IsCommentLine(line)) return {};
  std::string_view set;
  // The loop does not stop at a match: if one key began another, a line could set both, and the
  // later one would be returned.
  for (SettingKey key : kSettingKeys) {
    const std::string_view name = KeyName(key);
    if (line.size() < name.size() || UpperCase(line.substr(0, name.size())) != name) continue;
    // The value starts right after the key, with no separator required, so "CATDIRX" sets CATDIR
    // to "X".
    std::string value = UpperCase(line.substr(name.size()));
    TrimSpaces(value);
    if (DropsTrailingBackslash(key) && !value.empty() && value.back() == '\\') {
      value.pop_back();
    }
    settings[key] = std::move(value);
    set = name;
  }
  return set;
}

void ReadConfiguration(RunState& state) {
  const std::string name = state.settings.ConfigFileName;
  const Diagnostics warned_before = state.diagnostics;
  ReadUnchanged(state, name, ReadAs::kConfiguration, [&](InputFile& file) {
    // The run does what the file says: nobody but root and the runner may
    // have written it.
    file.CheckTrustedForOrders();
    // This wipes the file's name too, hence the copy in `name`. Settings and diagnostics both go
    // back to their starting state here, so a repeated call of this function does not pile up keys
    // or warnings.
    state.settings = Settings();
    state.settings.ConfigFileName = name;
    state.diagnostics = warned_before;
    Subject& subject = state.diagnostics.subject;
    subject.host_path = file.HostPath();
    TextReader reader(file);
    for (int number = 1; !reader.AtEndOfData(); ++number) {
      subject.line = number;
      const std::string line = reader.ReadLine();
      const std::string where = Printable(name) + " line " + std::to_string(number);
      if (number == 1) WarnOfByteOrderMark(state.diagnostics, where, line);
      const std::string_view key = ApplyConfigurationLine(line, state.settings);
      if (!key.empty()) state.diagnostics.keys_read.emplace_back(key);
      WarnOfConfigurationLine(state.diagnostics, where, line, key);
    }
    // The warning that follows concerns the whole file, not its last line.
    subject.line = 0;
    WarnOfLineEnds(state.diagnostics, Printable(name), reader.line_ends(), file.HostPath());
  });
}

std::string WhyEmpty(const RunState& state, std::string_view key) {
  const auto& keys = state.diagnostics.keys_read;
  const std::string file = Printable(state.settings.ConfigFileName);
  // Each line for a key overwrites its setting, so when the key was read and the setting is still
  // empty, the last such line must have had no value.
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    return "no " + std::string(key) + " line in " + file + " (a key must start its line)";
  }
  return "its last line in " + file + " gives no value";
}

}  // namespace listgen
