/*
 * Recognises the command lines that ask for something other than a plain run. InformationAskedFor
 * returns finished text to print, and CheckAskedFor returns the arguments with the option removed,
 * so that the run itself sees an ordinary command line. Matching is exact and case-sensitive, and
 * whatever neither knows is left to be a configuration file name.
 */
#include "run/usage.h"

namespace listgen {
namespace {

constexpr char kUsage[] =
    "Usage: listgen [CONFIG-FILE]\n"
    "       listgen --check [CONFIG-FILE]\n"
    "       listgen --help | --version\n"
    "Writes the file-area bulletin of an RBBS-PC board. CONFIG-FILE names the\n"
    "configuration file (CATDIR, FMSDIR and OUTPUTFILE lines); a missing argument,\n"
    "or one shorter than 5 characters, reads LISTGEN.CFG in the current directory.\n"
    "--check does all but write the bulletin: the same screen, warnings, failures\n"
    "and exit status, and no file created, replaced or removed.\n"
    "Failures and warnings go to standard error. The manual: man listgen\n"
    "(in the source tree: man -l man/listgen.1).\n"
    "Exit status: 0 bulletin written, 53 an input missing, else the error number.\n";

constexpr char kCheck[] = "--check";

}  // namespace

std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments,
                                               VectorCode vector_code) {
  // The size includes the program's name, so "--help" followed by another argument is not taken as
  // a request for help.
  if (arguments.size() != 2) return std::nullopt;
  if (arguments[1] == "--help") return std::string(kUsage);
  if (arguments[1] == "--version") {
    return std::string("listgen ") + LISTGEN_VERSION +
           "\nvector code: " + std::string(VectorCodeName(vector_code)) + "\n";
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> CheckAskedFor(const std::vector<std::string>& arguments) {
  // The size is tested first, as arguments[1] exists only from two entries on.
  if (arguments.size() < 2 || arguments.size() > 3 || arguments[1] != kCheck) return std::nullopt;
  std::vector<std::string> tried = arguments;
  // "listgen --check BOARD.CFG" becomes "listgen BOARD.CFG"; the caller's vector stays as it was.
  tried.erase(tried.begin() + 1);
  return tried;
}

}  // namespace listgen
