// Configuration files of any content. The whole-file reader must give the
// settings of applying the file's lines one by one, and the buffered line
// reader must cut the same lines whatever its buffer and read sizes.

#include <algorithm>

#include "config/configuration.h"
#include "foundation/text.h"
#include "fuzz_support.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

bool SameSettings(const Settings& a, const Settings& b) {
  return a.WORKDIR == b.WORKDIR && a.CATDIR == b.CATDIR && a.FMSDIR == b.FMSDIR &&
         a.OUTPUTFILE == b.OUTPUTFILE;
}

/// A value as the reader leaves it: upper-cased, and without the spaces that
/// TrimSpaces removes (WORKDIR loses a backslash after trimming, which may
/// bare a trailing space).
void RequireSettledValue(const std::string& value, bool trailing_space_allowed) {
  Require(UpperCase(value) == value, "a setting is not upper-cased");
  Require(value.empty() || value.front() != ' ', "a setting starts with a space");
  Require(trailing_space_allowed || value.empty() || value.back() != ' ',
          "a setting ends with a space");
}

/// Reads `file` line by line through a TextReader of `buffer` bytes and
/// requires the lines of the plain cut; returns the settings they give.
Settings SettingsReadLineByLine(std::string_view file, std::size_t buffer, std::size_t chunk) {
  MemoryInputFile input(std::string(file), chunk);
  TextReader reader(input, buffer);
  Settings settings;
  for (std::string_view expected : ReferenceLines(file)) {
    Require(!reader.AtEndOfData(), "the reader ends before the last line");
    std::string line;
    int failure = ErrorRaisedBy([&] { line = reader.ReadLine(); });
    if (expected.size() > kMaxTextLength) {
      Require(failure == kOutOfStringSpace, "an over-long line is not error 14");
      return settings;
    }
    Require(failure == 0, "ReadLine raised on a line within the limit");
    Require(line == expected, "ReadLine cut a line differently");
    ApplyConfigurationLine(line, settings);
  }
  Require(reader.AtEndOfData(), "the reader sees data after the last line");
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto& [buffer, chunk, file] = TextFileInput(input);

  MemoryRun run;
  run.state.settings.ConfigFileName = kDefaultConfigFileName;
  run.files.Add(kDefaultConfigFileName, file, chunk);
  const int failure = ErrorRaisedBy([&] { ReadConfiguration(run.state); });
  RequireAllowedFailure(failure, {kOutOfStringSpace}, "ReadConfiguration");

  const std::vector<std::string_view> lines = ReferenceLines(file);
  const bool too_long = std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
    return line.size() > kMaxTextLength;
  });
  Require((failure == kOutOfStringSpace) == too_long, "error 14 does not match an over-long line");

  const Settings line_by_line = SettingsReadLineByLine(file, buffer, chunk);
  if (failure != 0) return 0;
  Require(run.state.input != nullptr, "the configuration file is not left open");
  Require(SameSettings(run.state.settings, line_by_line),
          "the file gives other settings than its lines");
  const Settings& settings = run.state.settings;
  RequireSettledValue(settings.WORKDIR, true);
  RequireSettledValue(settings.CATDIR, false);
  RequireSettledValue(settings.FMSDIR, false);
  RequireSettledValue(settings.OUTPUTFILE, false);
  for (const std::string& warning : run.state.diagnostics.Lines()) {
    Require(std::none_of(warning.begin(), warning.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
            "a warning holds a control byte");
  }
  return 0;
}
