/*
 * Pins down which configuration lines draw a warning and the exact text of each. Each test walks a
 * table and compares the whole result, so a missing, extra or reworded warning fails. Ordinary
 * lines go through a helper that applies the line to new settings and hands the outcome to the
 * warning code. The byte order mark check is called directly, as it needs only the raw line.
 */
#include "config/configuration_warnings.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "model/run_state.h"

namespace listgen {
namespace {

TEST(NearMissKey, SpellingsThatMeanAKey) {
  // An empty second item means that no key is near enough: one letter dropped, one doubled or a
  // separator put in still leads to the key, but "CAT" alone does not.
  const std::pair<const char*, const char*> cases[] = {
      {"CAT_DIR", "CATDIR"},
      {"CAT-DIR", "CATDIR"},
      {"CATDR", "CATDIR"},
      {"FMSDIRR", "FMSDIR"},
      {"OUTPUT_FILE", "OUTPUTFILE"},
      {"OUTPUTFIL", "OUTPUTFILE"},
      {"WORK.DIR", "WORKDIR"},
      {"CAT", ""},
      {"SOMETHING", ""},
      {"FILES", ""},
      {"", ""},
  };
  for (const auto& [word, key] : cases) EXPECT_EQ(NearMissKey(word), key) << word;
}

/// The warnings of one configuration line, as the reader gives them.
std::vector<std::string> WarningsFor(const std::string& line) {
  // Settings and diagnostics start anew on each call, so no row sees what an earlier one left
  // behind.
  Settings settings;
  Diagnostics diagnostics;
  // The line is applied before the warning code runs, since the result is one of its arguments.
  WarnOfConfigurationLine(diagnostics, "B.CFG line 1", line,
                          ApplyConfigurationLine(line, settings));
  return diagnostics.Lines();
}

TEST(WarnOfConfigurationLine, WhatIsWarnedAboutAndWhatIsNot) {
  const std::string w = "listgen: warning: B.CFG line 1: ";
  struct Case {
    const char* line;
    std::vector<std::string> warnings;
  };
  // Keys match as prefixes in either case: "OutputFiles bulletin.txt" splits into OUTPUTFILE and
  // the upper-cased rest "S BULLETIN.TXT". A semicolon in a value counts only after a blank, so
  // "A;B" stays silent while "B1 ; the bulletin" warns.
  const Case cases[] = {
      {"CATDIR CATS.LST", {}},
      {"catdir  cats.lst  ", {}},
      {"; CAT_DIR a comment", {}},
      {"* CATDIR too", {}},
      {"", {}},
      {"   ", {}},
      {"SOMETHING ELSE", {}},
      {"CATDIRS", {}},  // sets CATDIR to "S": the entry check tells
      {"CATDIRC:\\CATS.LST", {}},
      {"OutputFiles bulletin.txt",
       {w + "\"OUTPUTFILES\" is read as the key OUTPUTFILE followed by the value \"S "
            "BULLETIN.TXT\" (write the value after a space)"}},
      {"WORKDIR_1 C:\\RBBS",
       {w + "\"WORKDIR_1\" is read as the key WORKDIR followed by the value \"_1 C:\\RBBS\" "
            "(write the value after a space)"}},
      {" CATDIR X",
       {w + "\" CATDIR X\" sets nothing: a key must start its line, with no "
            "blank before it"}},
      {"\tfmsdir x",
       {w + "\"\\tfmsdir x\" sets nothing: a key must start its line, with no "
            "blank before it"}},
      {"  anything", {}},
      {"Cat_Dir X", {w + "\"Cat_Dir\" sets nothing: the key is spelt CATDIR"}},
      {"OUTPUTFIL=X", {w + "\"OUTPUTFIL\" sets nothing: the key is spelt OUTPUTFILE"}},
      {"CATDIR=X",
       {w + "CATDIR is followed by \"=\", which becomes part of its value (write "
            "the value after a space)"}},
      {"CATDIR\tX",
       {w + "CATDIR is followed by a tab, which stays part of its value (separate "
            "key and value by spaces)"}},
      {"OUTPUTFILE B1 ; the bulletin",
       {w + "the OUTPUTFILE value \"B1 ; THE BULLETIN\" holds \" ;\": there are no comments "
            "after a value, so it is part of the name"}},
      // A first word made as keys are, near one or ending as keys end.
      {"FILEDIR FMS.LST",
       {w + "\"FILEDIR\" sets nothing, as it is no key; the nearest key is FMSDIR"}},
      {"filedir=fms.lst",
       {w + "\"filedir\" sets nothing, as it is no key; the nearest key is FMSDIR"}},
      {"FMSDRI FMS.LST",
       {w + "\"FMSDRI\" sets nothing, as it is no key; the nearest key is FMSDIR"}},
      {"BULLETIN_FILE B.TXT",
       {w + "\"BULLETIN_FILE\" sets nothing, as it is no key; the nearest key is OUTPUTFILE"}},
      // Plainly no key: a sentence, a comment word, a path, a short word.
      {"REM the board's files", {}},
      {"Files of the board", {}},
      {"C:\\RBBS\\CATDIR X", {}},
      {"DIR X", {}},
      {"FMSDIR A;B", {}},
      {"FMSDIR A\tB", {w + "the FMSDIR value \"A\\tB\" holds a tab, which is part of the name"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningsFor(c.line), c.warnings) << c.line;
}

TEST(WarnOfByteOrderMark, NamesTheKeyItHides) {
  const std::string w = "listgen: warning: B.CFG line 1: starts with a UTF-8 byte order mark";
  // The first literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the C and A of CATDIR are such digits. A mark further along the line draws no
  // warning.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\xEF\xBB\xBF"
       "CATDIR CATS.LST",
       {w + ", which hides the key CATDIR, so the line sets nothing; save the file without the "
            "mark"}},
      {"\xEF\xBB\xBF; the board", {w + "; save the file without the mark"}},
      {"CATDIR \xEF\xBB\xBF", {}},
      {"", {}},
  };
  for (const auto& [line, warnings] : cases) {
    // Made inside the loop, as Lines() would otherwise still hold the warnings of earlier rows.
    Diagnostics diagnostics;
    WarnOfByteOrderMark(diagnostics, "B.CFG line 1", line);
    EXPECT_EQ(diagnostics.Lines(), warnings) << line;
  }
}

}  // namespace
}  // namespace listgen
