/*
 * Tests how the directory is split off the configuration file's name, and when a setting's name
 * earns the warning about a file standing beside it. The second part uses files in memory, with
 * the configuration file in BBS while the current directory is the root.
 */
#include "config/relative_names.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace listgen {
namespace {

// The separator or the drive colon stays on the result, and both slashes may be mixed in one name.
// A bare file name gives the empty text.
TEST(ConfigurationDirectory, ThePartBeforeTheNameOrADrive) {
  struct Case {
    const char* name;
    const char* directory;
  };
  const Case cases[] = {
      {"/srv/bbs/LISTGEN.CFG", "/srv/bbs/"},
      {"C:\\RBBS\\LISTGEN.CFG", "C:\\RBBS\\"},
      {"C:LISTGEN.CFG", "C:"},
      {"LISTGEN.CFG", ""},
      {"..\\bbs/x.cfg", "..\\bbs/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigurationDirectory(c.name), c.directory) << c.name;
}

class NameBesideConfiguration : public testing::MemoryPhaseTest {
 protected:
  // CATS.LST exists only in BBS, HERE.LST in both places: one name to warn about and one that is
  // found where it should be.
  NameBesideConfiguration() {
    state_.settings.ConfigFileName = "BBS/LISTGEN.CFG";
    files_.Add("BBS/LISTGEN.CFG", "");
    files_.Add("BBS/CATS.LST", "");
    files_.Add("HERE.LST", "");
    files_.Add("BBS/HERE.LST", "");
  }
  std::vector<std::string> Warnings(const std::string& value) {
    // Starts with empty diagnostics, so the lines returned come from this call alone.
    state_.diagnostics = Diagnostics();
    state_.settings.CATDIR = value;
    WarnOfNameBesideConfiguration(state_, SettingKey::kCatDir);
    return state_.diagnostics.Lines();
  }
};

TEST_F(NameBesideConfiguration, OnlyARelativeNameMissingHereAndPresentThere) {
  EXPECT_EQ(Warnings("CATS.LST"),
            std::vector<std::string>{
                "listgen: warning: CATDIR CATS.LST: no such file in the current directory, /, "
                "but one beside the configuration file, in /BBS: names are taken from the "
                "current directory; run from there or give full names"});
  // Each name is silent for its own reason: HERE.LST is found in the current directory, NONE.LST
  // in neither, the next three start at a root or a drive, and the last is empty.
  for (const char* silent : {"HERE.LST", "NONE.LST", "/CATS.LST", "\\CATS.LST", "C:CATS.LST", ""}) {
    EXPECT_EQ(Warnings(silent), std::vector<std::string>()) << silent;
  }
  state_.settings.ConfigFileName = "LISTGEN.CFG";  // in the current directory: nothing to say
  EXPECT_EQ(Warnings("CATS.LST"), std::vector<std::string>());
}

}  // namespace
}  // namespace listgen
