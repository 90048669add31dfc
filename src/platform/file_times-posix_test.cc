#include "platform/file_times-posix.h"

#include <time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "test_support.h"

namespace listgen {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t FileClockNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return NanosecondsOf(now);
}

// How long a change surely lies back: the clock's time since it, less the
// tick and the grain. The test itself may take up to a second.
TEST(FileTimes, AChangeLiesBackByTheClockLessItsTickAndTheGrain) {
  struct Case {
    const char* what;
    std::int64_t changed_ago;
    std::int64_t grain;
    std::int64_t since;  // before the tick is taken off
  };
  // clang-format off
  const Case cases[] = {
      {"a minute ago",                       60 * kSecond,    0,           60 * kSecond},
      {"a minute ago, in whole seconds",     60 * kSecond,    2 * kSecond, 58 * kSecond},
      {"just now",                           0,               0,           0},
      {"an hour ahead, as a server may say", -3600 * kSecond, 0,           0},
      {"a second ahead, in whole seconds",   -kSecond,        2 * kSecond, -2 * kSecond},
  };
  // clang-format on
  const std::int64_t tick = FileTimeTick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t unchanged = NanosecondsUnchanged(FileClockNow() - c.changed_ago, c.grain);
    EXPECT_GE(unchanged, c.since - tick);
    EXPECT_LE(unchanged, c.since - tick + (c.changed_ago < 0 ? 0 : kSecond));
  }
}

// The open file tells how long it has gone unchanged from its change time:
// a file just written has not gone unchanged for a second.
TEST(FileTimes, AFileJustWrittenHasNotGoneUnchangedForASecond) {
  testing::TempDir dir;
  const std::string path = dir.Write("FMS.LST", "ONE.ZIP 1 UTL\r\n");
  auto files = MakePosixFileSystem(RealHostCalls());
  auto file = files->OpenForReading(path);
  const std::chrono::nanoseconds unchanged = file->UnchangedFor(file->State());
  EXPECT_LT(unchanged, std::chrono::seconds(1));
  EXPECT_GE(unchanged.count(), -2 * kSecond - FileTimeTick());
}

}  // namespace
}  // namespace listgen
