/*
 * Builds the inputs of a test run and stores them in memory or in a temporary directory. Both
 * constructors use the file names that BoardConfiguration writes, so these must change together.
 * Neither creates a bulletin.
 */
#include "board_fixture.h"

#include <cstdio>

namespace listgen::testing {

std::string ListingLine(const std::string& name, double size, const std::string& code) {
  // Longer lines are cut at 127 characters, which would lose the code at the end.
  char line[128];
  std::snprintf(line, sizeof line, "%-12s%9.0f 03-01-95 A file for the board %s", name.c_str(),
                size, code.c_str());
  return line;
}

std::string ListingLines(const std::string& code, int count, long long total) {
  std::string lines;
  // The division needs a count other than 0.
  long long each = total / count;
  for (int i = 0; i < count; ++i) {
    // The last line takes the remainder: a total of 10 over 3 lines gives 3, 3 and 4.
    long long size = i == count - 1 ? total - each * (count - 1) : each;
    lines +=
        ListingLine("F" + std::to_string(i) + ".ZIP", static_cast<double>(size), code) + "\r\n";
  }
  return lines;
}

std::string BoardFile(const std::string& board, const std::string& name) {
  std::ifstream file(std::string(LISTGEN_TEST_BOARDS) + "/" + board + "/" + name, std::ios::binary);
  // The test is marked failed but goes on, with an empty string.
  EXPECT_TRUE(file) << "no file " << name << " in the test board " << board;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string BoardConfiguration(const std::vector<std::string>& extra_lines) {
  std::vector<std::string> config = {"CATDIR CATS.LST", "FMSDIR FMS.LST",
                                     "OUTPUTFILE BULLETIN.TXT"};
  config.insert(config.end(), extra_lines.begin(), extra_lines.end());
  return CrLfLines(config);
}

MemoryBoard::MemoryBoard(const std::string& categories, const std::string& listing) {
  files_.Add("CATS.LST", categories);
  files_.Add("FMS.LST", listing);
  files_.Add("BOARD.CFG", BoardConfiguration());
}

RunResult MemoryBoard::Run() { return RunListgenInProcess({"BOARD.CFG"}, files_); }

Board::Board(const std::string& categories, const std::string& listing,
             const std::vector<std::string>& extra_config_lines) {
  dir_.Write("CATS.LST", categories);
  dir_.Write("FMS.LST", listing);
  dir_.Write("BOARD.CFG", BoardConfiguration(extra_config_lines));
}

RunResult Board::Run(HostCalls& calls) const {
  // The configuration names its files without a directory, so they are looked up in the current
  // one.
  ScopedWorkingDirectory here(dir_.path());
  return RunListgenInProcess({"BOARD.CFG"}, calls);
}

}  // namespace listgen::testing
