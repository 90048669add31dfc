/*
 * Checks when a label adds the host path in parentheses and when it leaves it out.
 */
#include "foundation/subject.h"

#include <gtest/gtest.h>

namespace listgen {
namespace {

TEST(SettingLabel, TheHostPathFollowsWhereTheValueDoesNotSpellIt) {
  struct Case {
    const char* setting;
    const char* value;
    const char* host_path;
    const char* named;
  };
  // A difference in separators alone adds nothing, but one in letter case does, as board.cfg
  // against BOARD.CFG shows. Control bytes in the host path come out escaped.
  const Case cases[] = {
      {"OUTPUTFILE", "/DEV/FULL", "/dev/full", "OUTPUTFILE /DEV/FULL (/dev/full)"},
      {"CATDIR", "BOARD\\CATS.LST", "BOARD/CATS.LST", "CATDIR BOARD\\CATS.LST"},
      {"CATDIR", "CATS.LST", "", "CATDIR CATS.LST"},
      {"", "board.cfg", "BOARD.CFG", "board.cfg (BOARD.CFG)"},
      {"FMSDIR", "C:\\FMS.LST", "/srv/dos/fms\x01.lst",
       "FMSDIR C:\\FMS.LST (/srv/dos/fms\\x01.lst)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingLabel(c.setting, c.value, c.host_path), c.named);
  }
}

}  // namespace
}  // namespace listgen
