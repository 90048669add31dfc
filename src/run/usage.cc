/*
 * Turns the command line into either a text to show or a RunRequest, in two functions that do not
 * call each other. Neither prints, opens a file or reports an error. A command line that does not
 * fit the option form falls back to a plain request that keeps all its words.
 */
#include "run/usage.h"

namespace listgen {
namespace {

// usage_test.cc holds each line to 79 characters, compares the start of the first one and expects
// a line end at the very end.
constexpr char kUsage[] =
    "Usage: listgen [--strict] [CONFIG-FILE]\n"
    "       listgen --check [--strict] [CONFIG-FILE]\n"
    "       listgen --uncounted [CONFIG-FILE]\n"
    "       listgen [--check] --preview [--color=auto|always|never] [CONFIG-FILE]\n"
    "       listgen --help | -h | --version\n"
    "Writes the file-area bulletin of an RBBS-PC board. CONFIG-FILE names the\n"
    "configuration file (CATDIR, FMSDIR and OUTPUTFILE lines); a missing argument,\n"
    "or one shorter than 5 characters, reads LISTGEN.CFG in the current directory.\n"
    "--check does all but write the bulletin: the same screen, warnings, failures\n"
    "and exit status, and no file created, replaced or removed.\n"
    "--strict keeps the old bulletin when the run warns about its inputs (exit 3).\n"
    "--uncounted writes each listing line that credited no category, with its\n"
    "line number and reason, and a count per reason; it writes no file.\n"
    "--preview shows the bulletin that OUTPUTFILE names as callers will see it;\n"
    "with --check, the bulletin the run would write. --color=auto colours it only\n"
    "on a terminal, without NO_COLOR and with a TERM other than dumb.\n"
    "Failures and warnings go to standard error. The manual: man listgen\n"
    "(in the source tree: man -l man/listgen.1).\n"
    "Exit status: 0 bulletin written, 3 kept by --strict, 53 an input missing,\n"
    "else the error number.\n";

/// Sets the option `word` names in `request`; false when `word` is no
/// option, or a flag that `request` has already. The last colour choice wins.
bool TakeOption(const std::string& word, RunRequest& request) {
  // The pointer to member lets one loop test and set whichever flag the word names.
  struct Flag {
    const char* word;
    bool RunRequest::*flag;
  };
  static constexpr Flag kFlags[] = {{"--check", &RunRequest::check},
                                    {"--strict", &RunRequest::strict},
                                    {"--uncounted", &RunRequest::uncounted},
                                    {"--preview", &RunRequest::preview}};
  for (const Flag& f : kFlags) {
    if (word != f.word) continue;
    // False leaves the repeated word to the caller as the file's name: "--check --check" gives
    // check = true and the arguments "listgen", "--check".
    if (request.*f.flag) return false;
    request.*f.flag = true;
    return true;
  }
  struct Colour {
    const char* word;
    ColourChoice choice;
  };
  static constexpr Colour kColours[] = {{"--color=auto", ColourChoice::kAuto},
                                        {"--color=always", ColourChoice::kAlways},
                                        {"--color=never", ColourChoice::kNever}};
  for (const Colour& c : kColours) {
    if (word == c.word) {
      request.colour = c.choice;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments,
                                               VectorCode vector_code) {
  // The size includes the program's name, so exactly one word may follow it.
  if (arguments.size() != 2) return std::nullopt;
  if (arguments[1] == "--help" || arguments[1] == "-h") return std::string(kUsage);
  if (arguments[1] == "--version") {
    return std::string("listgen ") + LISTGEN_VERSION +
           "\nvector code: " + std::string(VectorCodeName(vector_code)) + "\n";
  }
  return std::nullopt;
}

RunRequest RequestOf(const std::vector<std::string>& arguments) {
  // The iterator arithmetic and front() below need at least one element.
  if (arguments.empty()) return {};
  RunRequest request;
  auto left = arguments.begin() + 1;
  while (left != arguments.end() && TakeOption(*left, request)) ++left;
  // Two or more words left discard the options taken so far. "listgen --check BOARD.CFG X" stops
  // with two words left, so the result has check = false and all four arguments.
  if (arguments.end() - left > 1) return RunRequest{.arguments = arguments};
  request.arguments.push_back(arguments.front());
  // With no word left this adds nothing, and the program's name stands alone.
  request.arguments.insert(request.arguments.end(), left, arguments.end());
  return request;
}

}  // namespace listgen
