#include <unistd.h>

#include <charconv>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "foundation/last_resort_line.h"
#include "foundation/memory_reserve.h"
#include "platform/file_system.h"
#include "platform/host_program.h"
#include "platform/interruption.h"
#include "platform/processors.h"
#include "platform/system_clock.h"
#include "platform/terminal.h"
#include "platform/vector_support.h"
#include "run/preview.h"
#include "run/run_sequence.h"
#include "run/usage.h"

namespace {

/// The last-resort line where no screen can show it, and its line on the
/// error stream, made without allocating.
int LastResortWithoutScreen(int number) {
  // "Error " takes 6 characters and a 32-bit int at most 11, so the number fits; the end given to
  // to_chars keeps one byte free for the line end.
  char line[24] = "Error ";
  char* end = std::to_chars(line + 6, line + sizeof line - 1, number).ptr;
  *end++ = '\n';
  listgen::WriteUnbuffered(STDOUT_FILENO,
                           std::string_view(line, static_cast<std::size_t>(end - line)));
  char error_line[listgen::kLastResortLineRoom];
  listgen::WriteUnbuffered(STDERR_FILENO, listgen::LastResortLine(number, error_line));
  return number;
}

/// Runs what comes before the error trap is armed (and after it): a failure
/// there, exhausted memory included, ends the run with the last-resort line.
template <typename Run>
int BeforeTheTrap(Run&& run) {
  // The last handler keeps any other exception from leaving main, which would end in
  // std::terminate without a line or an error number.
  try {
    return run();
  } catch (const listgen::Failure& failure) {
    return LastResortWithoutScreen(failure.number());
  } catch (const std::bad_alloc&) {
    return LastResortWithoutScreen(listgen::kOutOfMemory);
  } catch (...) {
    return LastResortWithoutScreen(listgen::kInternalError);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return BeforeTheTrap([&] {
    if (!listgen::HoldMemoryReserve()) return LastResortWithoutScreen(listgen::kOutOfMemory);
    listgen::ProtectStandardStreams();
    std::vector<std::string> arguments = listgen::CommandLine(argc, argv);
    const listgen::VectorCode vector_code = listgen::UsableVectorCode();
    if (auto information = listgen::InformationAskedFor(arguments, vector_code)) {
      listgen::WriteUnbuffered(STDOUT_FILENO, *information);
      return 0;
    }
    std::unique_ptr<listgen::FileSystem> files;
    auto platform = [&](listgen::Console& console, listgen::OutputStream* output = nullptr) {
      files = listgen::MakeHostFileSystem();
      return listgen::Platform{console,
                               *files,
                               listgen::SystemClock(),
                               &listgen::StandardError(),
                               listgen::UsableProcessorCount(),
                               vector_code,
                               output};
    };
    const listgen::RunRequest request = listgen::RequestOf(arguments);
    if (request.preview) {
      listgen::StyledStandardOutput out = listgen::OpenStyledStandardOutput(
          listgen::PreviewInColour(request.colour, listgen::StandardOutputTakesColour()));
      listgen::ArmInterruption(STDOUT_FILENO, out.restore);
      // Standard output carries the preview: the run's screen is drawn nowhere.
      listgen::Console console;
      return listgen::RunPreview(request, platform(console), *out.styled);
    }
    listgen::StandardOutput out = listgen::OpenStandardOutput(listgen::SystemClock());
    // A run that lists on standard output draws its screen nowhere.
    const bool lists = request.uncounted;
    listgen::ArmInterruption(STDOUT_FILENO, lists ? std::string_view() : out.restore);
    listgen::Console console(out.rows, lists ? nullptr : out.display.get());
    return listgen::RunAsRequested(request, platform(console, lists ? out.stream.get() : nullptr));
  });
}
