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

#include "errors/failure.h"
#include "memory_input_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/host_calls.h"
#include "run/run_sequence.h"
#include "run/run_state.h"

namespace listgen::testing {

/// A clock that always gives the same day.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date Today() override { return date_; }

 private:
  Date date_;
};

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

/// A screen row's text with its trailing spaces removed.
std::string TrimmedRow(const Console& console, int row);

/// For testing one phase at a time: a run state over a fresh directory, a
/// test console, the host's files and a fixed date.
class PhaseTest : public ::testing::Test {
 protected:
  PhaseTest() : files_(MakePosixFileSystem(RealHostCalls())) {}
  std::string Row(int row) const { return TrimmedRow(console_, row); }

  TempDir dir_;
  Console console_;
  std::unique_ptr<FileSystem> files_;
  FixedClock clock_{{1995, 3, 15}};
  RunState state_{Platform{console_, *files_, clock_}};
};

/// The outcome of a run in-process: its exit status and its screen.
struct RunResult {
  int status = 0;
  std::unique_ptr<Console> console;
  std::string Row(int row) const { return TrimmedRow(*console, row); }
};

/// Runs listgen with `arguments` (program name excluded) in the current directory.
RunResult RunListgenInProcess(const std::vector<std::string>& arguments,
                              HostCalls& calls = RealHostCalls(),
                              Date date = Date{1995, 3, 15}, int rows = 25);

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

/// The error number a call raises, or 0 when it returns normally.
template <typename Call>
int ErrorRaisedBy(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_TEST_SUPPORT_H_
