#include "config/entry_check.h"

#include <string>

#include "config/text.h"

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

}  // namespace

bool CheckEntries(RunState& state) {
  Console& console = state.console;
  console.SetColour(11);
  console.Locate(1, 1);
  console.Print(" Checking for valid Entries");
  console.Print(".");
  console.SetColour(7, 0);
  for (const std::string* value : {&state.settings.CATDIR, &state.settings.FMSDIR}) {
    if (!EntryExists(state.files, *value)) {
      console.PrintLine(" No " + *value + " Found! ");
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
