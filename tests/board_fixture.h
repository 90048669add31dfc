#ifndef LISTGEN_TESTS_BOARD_FIXTURE_H_
#define LISTGEN_TESTS_BOARD_FIXTURE_H_

#include <string>
#include <vector>

#include "test_support.h"

namespace listgen::testing {

/// A listing line of the usual layout: name, size in columns 13 to 21, a
/// date and description, and the category code as its last three characters.
std::string ListingLine(const std::string& name, double size, const std::string& code);

/// `count` listing lines for `code` whose sizes add up to `total`.
std::string ListingLines(const std::string& code, int count, long long total);

/// The bytes of file `name` of the board `board` in tests/boards, such as
/// the realistic board: headers, blank lines and continuation lines.
std::string BoardFile(const std::string& board, const std::string& name);

/// The text of BOARD.CFG naming CATS.LST, FMS.LST and BULLETIN.TXT, then
/// `extra_lines`.
std::string BoardConfiguration(const std::vector<std::string>& extra_lines = {});

/// A board whose files are in memory: CATS.LST, FMS.LST, and BOARD.CFG naming
/// them and BULLETIN.TXT.
class MemoryBoard {
 public:
  MemoryBoard(const std::string& categories, const std::string& listing);

  RunResult Run();
  /// The bulletin's bytes, empty when there is none.
  std::string Bulletin() const { return files_.Contents("BULLETIN.TXT").value_or(""); }
  void WriteBulletin(const std::string& bytes) { files_.Add("BULLETIN.TXT", bytes); }

 private:
  MemoryFileSystem files_;
};

/// A board in a temporary directory: CATS.LST, FMS.LST, and BOARD.CFG
/// naming them and BULLETIN.TXT; runs take place in that directory.
class Board {
 public:
  Board(const std::string& categories, const std::string& listing,
        const std::vector<std::string>& extra_config_lines = {});

  RunResult Run(HostCalls& calls = RealHostCalls()) const;
  std::string Bulletin() const { return dir_.Read("BULLETIN.TXT"); }
  bool HasBulletin() const { return dir_.Exists("BULLETIN.TXT"); }
  void WriteBulletin(const std::string& bytes) const { dir_.Write("BULLETIN.TXT", bytes); }
  /// Temporary files the bulletin writer may have left behind.
  std::vector<std::string> LeftoverTemporaries() const {
    return dir_.NamesStartingWith(".listgen-");
  }
  std::string Path(const std::string& name) const { return dir_.path().string() + "/" + name; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_BOARD_FIXTURE_H_
