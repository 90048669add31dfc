#ifndef LISTGEN_TESTS_TRIED_BOARD_H_
#define LISTGEN_TESTS_TRIED_BOARD_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board_fixture.h"

namespace listgen::testing {

/// Files in memory, and what the host's file system says of them at the
/// end of each run, as it warns of names that match without regard to case.
class WarnedFiles : public MemoryFileSystem {
 public:
  std::vector<std::string> TakeWarnings() override { return warnings; }
  /// Gives `warnings_on_replacing` too, from the first check of a file to
  /// be replaced on, as a walk to the bulletin warns.
  void CheckReplacing(const std::string& path) override {
    warnings.insert(warnings.end(), warnings_on_replacing.begin(), warnings_on_replacing.end());
    warnings_on_replacing.clear();
    MemoryFileSystem::CheckReplacing(path);
  }
  std::vector<std::string> warnings;
  std::vector<std::string> warnings_on_replacing;
};

/// A board in memory: BOARD.CFG, CATS.LST, FMS.LST and an old BULLETIN.TXT.
struct TriedBoard {
  explicit TriedBoard(const std::string& config = BoardConfiguration(),
                      const std::string& categories = "1,UTL,Utilities\r\n",
                      const std::string& listing = ListingLines("UTL", 3, 3000)) {
    files.Add("BOARD.CFG", config);
    files.Add("CATS.LST", categories);
    files.Add("FMS.LST", listing);
    files.Add("BULLETIN.TXT", kOldBulletin);
  }

  /// Runs with the command tail `arguments`; the exit status.
  int Run(const std::vector<std::string>& arguments = {"BOARD.CFG"}) {
    std::vector<std::string> command_line{"listgen"};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    errors.lines.clear();
    console = Console();
    return RunListgen(command_line, Platform{console, files, clock, &errors});
  }

  /// Every row of the screen the last run left.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= console.rows(); ++row) rows.push_back(TrimmedRow(console, row));
    return rows;
  }

  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const char* name : {"BOARD.CFG", "CATS.LST", "FMS.LST", "BULLETIN.TXT"}) {
      contents[name] = files.Contents(name).value_or("(none)");
    }
    return contents;
  }

  static constexpr char kOldBulletin[] = "the last good bulletin\r\n";
  WarnedFiles files;
  FixedClock clock;
  Console console;
  KeptErrorLines errors;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_TRIED_BOARD_H_
