/*
 * Gives tests a scratch directory on the host's disk and runs listgen inside the test process,
 * with its status, screen and error lines returned as values. A run through host calls is first
 * wrapped in a POSIX file system and then takes the same path as a run on any other file system.
 * Relative names in such a run follow the working directory, which the whole process shares, so a
 * test switches it before the run and the scoped object puts it back.
 */
#include "test_support.h"

#include <stdlib.h>

#include <stdexcept>

namespace listgen::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "listgen-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so afterwards `pattern` holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

// A file that can't be opened reads as an empty string, just like an empty one; Exists tells them
// apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::vector<std::string> TempDir::NamesStartingWith(const std::string& prefix) const {
  std::vector<std::string> names;
  // Looks at the top level only, in no particular order.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

std::string TrimmedRow(const Console& console, int row) {
  std::string text = console.RowText(row);
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

RunResult RunListgenInProcess(const std::vector<std::string>& arguments, FileSystem& files,
                              Date date, int rows) {
  RunResult result;
  // Owned by the result, so the screen can still be read after the run.
  result.console = std::make_unique<Console>(rows);
  FixedClock clock(date);
  KeptErrorLines errors;
  std::vector<std::string> command_line{"listgen"};
  command_line.insert(command_line.end(), arguments.begin(), arguments.end());
  result.status = RunListgen(command_line, Platform{*result.console, files, clock, &errors});
  result.error_lines = std::move(errors.lines);
  return result;
}

RunResult RunListgenInProcess(const std::vector<std::string>& arguments, HostCalls& calls,
                              Date date, int rows) {
  auto files = MakePosixFileSystem(calls);
  return RunListgenInProcess(arguments, *files, date, rows);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace listgen::testing
