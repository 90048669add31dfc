#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_calls.h"
#include "platform/terminal.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  listgen::ProtectStandardStreams();
  listgen::StandardOutput out = listgen::OpenStandardOutput();
  listgen::Console console(out.rows, out.display.get());
  auto files = listgen::MakePosixFileSystem(listgen::RealHostCalls());
  std::vector<std::string> arguments(argv, argv + argc);
  return listgen::RunListgen(arguments, {console, *files, listgen::SystemClock()});
}
