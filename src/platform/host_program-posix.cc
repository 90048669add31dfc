#include "platform/host_program.h"

#include "platform/host_calls.h"

namespace listgen {

std::vector<std::string> CommandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::unique_ptr<FileSystem> MakeHostFileSystem() {
  return MakePosixFileSystem(RealHostCalls());
}

}  // namespace listgen
