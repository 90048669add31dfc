/*
 * Checks the command line's two readers with tables of cases, and the usage text line by line.
 * Each case gives a whole command line, the program's name first, with the outcome expected. The
 * cases that name a file matter as much as the accepted options, since an unknown word must not be
 * refused.
 */
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listgen {
namespace {

TEST(Usage, HelpAndVersionAreAskedForOnlyAlone) {
  struct Case {
    std::vector<std::string> arguments;
    const char* first_line;  ///< nullptr where the command line names a configuration
  };
  const Case cases[] = {
      {{"listgen", "--help"}, "Usage: listgen [--strict] [CONFIG-FILE]"},
      {{"listgen", "-h"}, "Usage: listgen [--strict] [CONFIG-FILE]"},
      {{"listgen", "--version"}, "listgen "},
      {{"listgen", "-h", "BOARD.CFG"}, nullptr},
      {{"listgen", "--help", "me"}, nullptr},
      {{"listgen", "/?"}, nullptr},
      {{"listgen", "-H"}, nullptr},
      {{"listgen"}, nullptr},
  };
  for (const Case& c : cases) {
    // The last word is enough to tell these cases apart.
    SCOPED_TRACE(c.arguments.back());
    // Any vector code will do, as the version text is compared only up to "listgen ".
    std::optional<std::string> information = InformationAskedFor(c.arguments, VectorCode{});
    ASSERT_EQ(information.has_value(), c.first_line != nullptr);
    if (information) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(information->rfind(c.first_line, 0), 0U) << *information;
    }
  }
}

TEST(Usage, EveryUsageLineFitsAnEightyColumnTerminal) {
  const std::string usage = *InformationAskedFor({"listgen", "--help"}, VectorCode{});
  std::size_t start = 0;
  // The length leaves out the line end. A line of 79 characters passes and keeps the last of the
  // 80 columns free.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79U) << usage.substr(start, end - start);
  }
  // After the last line end, start equals the size. Text without a line end would leave it
  // smaller, and the loop would not have measured that text.
  EXPECT_EQ(start, usage.size()) << "the usage ends in a line end";
}

TEST(Usage, LeadingOptionsAreTakenAndTheRestNamesTheConfiguration) {
  // Fields that a case does not name keep their defaults, so the comparison also shows that no
  // other option was set.
  struct Case {
    std::vector<std::string> arguments;
    RunRequest request;
  };
  const std::vector<std::string> board = {"listgen", "BOARD.CFG"};
  const std::vector<std::string> bare = {"listgen"};
  // clang-format off
  const Case cases[] = {
      {{"listgen", "BOARD.CFG"},                     {.arguments = board}},
      {{"listgen", "--check"},                       {.check = true, .arguments = bare}},
      {{"listgen", "--check", "BOARD.CFG"},          {.check = true, .arguments = board}},
      {{"listgen", "--strict", "BOARD.CFG"},         {.strict = true, .arguments = board}},
      {{"listgen", "--check", "--strict", "BOARD.CFG"},
       {.check = true, .strict = true, .arguments = board}},
      {{"listgen", "--strict", "--check"},           {.check = true, .strict = true, .arguments = bare}},
      {{"listgen", "--uncounted", "BOARD.CFG"},      {.uncounted = true, .arguments = board}},
      {{"listgen", "--preview", "--color=never", "BOARD.CFG"},
       {.preview = true, .colour = ColourChoice::kNever, .arguments = board}},
      {{"listgen", "--color=always", "--check", "--preview"},
       {.check = true, .preview = true, .colour = ColourChoice::kAlways, .arguments = bare}},
      // Options after the name or before two words name a file; a repeat is the name.
      {{"listgen", "BOARD.CFG", "--check"},          {.arguments = {"listgen", "BOARD.CFG", "--check"}}},
      {{"listgen", "--check", "--check"},            {.check = true, .arguments = {"listgen", "--check"}}},
      {{"listgen", "--check", "BOARD.CFG", "X"},     {.arguments = {"listgen", "--check", "BOARD.CFG", "X"}}},
      {{"listgen", "--color=blue", "BOARD.CFG"},     {.arguments = {"listgen", "--color=blue", "BOARD.CFG"}}},
      {{"listgen", "--STRICT", "BOARD.CFG"},         {.arguments = {"listgen", "--STRICT", "BOARD.CFG"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The whole command line goes into the trace, since several cases end in the same word.
    std::string line;
    for (const std::string& word : c.arguments) line += word + ' ';
    SCOPED_TRACE(line);
    const RunRequest request = RequestOf(c.arguments);
    // The fields are compared one by one, so a field added to RunRequest needs its own line here.
    EXPECT_EQ(request.check, c.request.check);
    EXPECT_EQ(request.strict, c.request.strict);
    EXPECT_EQ(request.uncounted, c.request.uncounted);
    EXPECT_EQ(request.preview, c.request.preview);
    EXPECT_EQ(request.colour, c.request.colour);
    EXPECT_EQ(request.arguments, c.request.arguments);
  }
}

}  // namespace
}  // namespace listgen
