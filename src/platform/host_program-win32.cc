// shellapi.h needs what windows.h defines, so windows.h comes first.
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <string>

#include "foundation/cp437.h"
#include "platform/host_program.h"

namespace listgen {

/// Windows hands the program its command line in UTF-16; the arguments
/// argv holds are in the machine's ANSI code page, which need not be 437.
std::vector<std::string> CommandLine(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    std::wstring_view argument = wide[i];
    arguments.push_back(NameFromUtf16(std::u16string(argument.begin(), argument.end())));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace listgen
