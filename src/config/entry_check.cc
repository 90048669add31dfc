#include "config/entry_check.h"

#include <string>

#include <string_view>
#include <utility>

#include "config/configuration.h"
#include "config/configuration_warnings.h"
#include "foundation/failure.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// True when the directory search finds a file of exactly the value's name.
/// A name without extension passes when the file exists.
bool EntryExists(FileSystem& files, const std::string& value) {
  std::string directory, name, extension;
  SplitPath(value, directory, name, extension);
  std::string expected = extension.empty() ? name : name + "." + extension;
  std::string found = files.FindFirstFile(value);
  return !found.empty() && found == expected;
}

/// True for the host's failures that keep a search from looking at all, as
/// opposed to those that say the file is not there or not to be had.
bool KeepsTheSearchFromLooking(const Failure& failure) {
  return failure.number() == kTooManyFiles || failure.number() == kDeviceIoError ||
         failure.number() == kOutOfMemory;
}

/// Why the entry check does not find `value`, in the words the open gives.
/// When the open meets a host failure that also keeps the search from
/// looking, the run ends with that failure, named after the setting.
std::string WhyNotFound(RunState& state, std::string_view key, const std::string& value) {
  if (value.empty()) return WhyEmpty(state, key);
  try {
    state.files.OpenForReading(value);
  } catch (const Failure& failure) {
    if (KeepsTheSearchFromLooking(failure)) {
      Subject subject;
      subject.setting = key;
      subject.value = value;
      state.diagnostics.subject = std::move(subject);
      throw;
    }
    if (std::string reason = failure.Reason(); !reason.empty()) return reason;
  }
  return "the directory search does not find it under this name (hidden files and directories "
         "are never found)";
}

}  // namespace

bool CheckEntries(RunState& state) {
  Console& console = state.console;
  console.SetColour(11);
  console.Locate(1, 1);
  console.Print(" Checking for valid Entries");
  console.Print(".");
  console.SetColour(7, 0);
  for (SettingKey key : {SettingKey::kCatDir, SettingKey::kFmsDir}) {
    const std::string& value = state.settings[key];
    if (!EntryExists(state.files, value)) {
      const std::string why = WhyNotFound(state, KeyName(key), value);
      console.PrintLine(" No " + value + " Found! ");
      state.diagnostics.Fail(SettingLabel(state.settings, key) + ": " + why);
      return false;
    }
    console.Print(".");
  }
  console.Print(".");
  console.Print(".");
  console.Print(". done");
  return true;
}

}  // namespace listgen
