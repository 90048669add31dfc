#ifndef LISTGEN_TESTS_TEST_SUPPORT_H_
#define LISTGEN_TESTS_TEST_SUPPORT_H_

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "error_raised_by.h"
#include "fixed_clock.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "memory_file_system.h"
#include "memory_input_file.h"
#include "model/run_state.h"
#include "platform/host_calls-posix.h"
#include "run/run_sequence.h"

namespace listgen::testing {

/// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  /// Writes `bytes` to `name` below the directory; returns its full path.
  std::string Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  /// Names in the directory that start with `prefix`, hidden ones included.
  std::vector<std::string> NamesStartingWith(const std::string& prefix) const;

 private:
  std::filesystem::path path_;
};

/// An error stream that keeps its lines, for a test to read.
class KeptErrorLines : public ErrorStream {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

/// A screen row's text with its trailing spaces removed.
std::string TrimmedRow(const Console& console, int row);

/// For testing one phase at a time: a run state over files in memory, a test
/// console and a fixed date.
class MemoryPhaseTest : public ::testing::Test {
 protected:
  std::string Row(int row) const { return TrimmedRow(run_.console, row); }

  MemoryRun run_;
  Console& console_ = run_.console;
  MemoryFileSystem& files_ = run_.files;
  RunState& state_ = run_.state;
};

/// For testing one phase at a time on the host's files: a run state over a
/// fresh directory, a test console, the host's file system and a fixed date.
class PhaseTest : public ::testing::Test {
 protected:
  PhaseTest() : files_(MakePosixFileSystem(RealHostCalls())) {}
  std::string Row(int row) const { return TrimmedRow(console_, row); }

  TempDir dir_;
  Console console_;
  std::unique_ptr<FileSystem> files_;
  FixedClock clock_;
  RunState state_{Platform{console_, *files_, clock_}};
};

/// The outcome of a run in-process: its exit status, its screen and what it
/// wrote on the error stream.
struct RunResult {
  int status = 0;
  std::unique_ptr<Console> console;
  std::vector<std::string> error_lines;
  std::string Row(int row) const { return TrimmedRow(*console, row); }
};

/// Runs listgen with `arguments` (program name excluded) on `files`.
RunResult RunListgenInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                              Date date = kTestDate, int rows = 25);

/// Runs listgen with `arguments` (program name excluded) in the current
/// directory, on the host's files through `calls`.
RunResult RunListgenInProcess(const std::vector<std::string>& arguments,
                              HostCalls& calls = RealHostCalls(), Date date = kTestDate,
                              int rows = 25);

/// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& path);
  ~ScopedWorkingDirectory();

 private:
  std::filesystem::path previous_;
};

/// A configuration file's text, CR LF after each line.
std::string CrLfLines(const std::vector<std::string>& lines);

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_TEST_SUPPORT_H_
