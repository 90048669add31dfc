#include "config/entry_check.h"

#include <string>

#include <string_view>
#include <utility>

#include "config/configuration.h"
#include "config/configuration_warnings.h"
#include "foundation/failure.h"
#include "foundation/link_refusal.h"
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

/// True when the name at the end of `value` begins with a dot, as the
/// host's hidden files do.
bool NamesAHiddenFile(std::string_view value) {
  return value.substr(PathDirectory(value).size()).starts_with('.');
}

/// Why the search did not find `value`, which opens: the name is hidden, or
/// what it names changed while it was looked at.
std::string WhyMissedWhatOpens(FileSystem& files, const std::string& value) {
  if (NamesAHiddenFile(value)) {
    return "its name begins with a dot, and hidden files are never found";
  }
  if (EntryExists(files, value)) {
    return "it changed while it was looked at: the directory search missed it, and finds it now";
  }
  return "the directory search does not find it, though it opens: its directory cannot be "
         "listed, or it keeps changing";
}

/// Why the entry check does not find `value`, in the words the open gives.
/// When the open meets a host failure that also keeps the search from
/// looking, or a link that is not followed, the run ends with that failure,
/// named after the setting.
std::string WhyNotFound(RunState& state, std::string_view key, const std::string& value) {
  if (value.empty()) return WhyEmpty(state, key);
  try {
    state.files.OpenInputForReading(value);
  } catch (const Failure& failure) {
    if (KeepsTheSearchFromLooking(failure) || IsLinkRefusal(failure)) {
      Subject subject;
      subject.setting = key;
      subject.value = value;
      state.diagnostics.subject = std::move(subject);
      throw;
    }
    if (std::string reason = failure.Reason(); !reason.empty()) return reason;
    return "the directory search does not find it under this name";
  }
  return WhyMissedWhatOpens(state.files, value);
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
