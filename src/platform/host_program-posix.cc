/*
 * Copies the host's arguments unchanged, so `argc` must match `argv`.
 */
#include "platform/host_program.h"

namespace listgen {

std::vector<std::string> CommandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace listgen
