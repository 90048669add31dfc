#include "config/configuration.h"

#include "config/text.h"
#include "config/text_reader.h"

namespace listgen {
namespace {

struct Key {
  std::string_view name;
  std::string Settings::*field;
  bool drops_trailing_backslash;
};

// In the order they are compared.
constexpr Key kKeys[] = {
    {"WORKDIR", &Settings::WORKDIR, true},
    {"CATDIR", &Settings::CATDIR, false},
    {"FMSDIR", &Settings::FMSDIR, false},
    {"OUTPUTFILE", &Settings::OUTPUTFILE, false},
};

}  // namespace

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += arguments[i];
  }
  std::size_t first = tail.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : tail.substr(first);
}

std::string SettleConfigFileName(std::string_view command_tail) {
  return command_tail.size() >= 5 ? std::string(command_tail) : kDefaultConfigFileName;
}

void ApplyConfigurationLine(std::string_view line, Settings& settings) {
  if (line.empty() || line.front() == '*' || line.front() == ';') return;
  for (const Key& key : kKeys) {
    if (line.size() < key.name.size() ||
        UpperCase(line.substr(0, key.name.size())) != key.name) {
      continue;
    }
    std::string value = UpperCase(line.substr(key.name.size()));
    TrimSpaces(value);
    if (key.drops_trailing_backslash && !value.empty() && value.back() == '\\') {
      value.pop_back();
    }
    settings.*key.field = std::move(value);
  }
}

void ReadConfiguration(RunState& state) {
  state.input = state.files.OpenForReading(state.settings.ConfigFileName);
  TextReader reader(*state.input);
  while (!reader.AtEndOfData()) {
    ApplyConfigurationLine(reader.ReadLine(), state.settings);
  }
}

}  // namespace listgen
