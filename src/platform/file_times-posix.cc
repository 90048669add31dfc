/*
 * Computes from a file's modification and change times how long it takes until the file-time clock
 * has passed them, allowing two seconds more where both are whole seconds.
 */
#include "platform/file_times-posix.h"

#include <time.h>

#include <algorithm>

namespace listgen {
namespace {

#ifdef CLOCK_REALTIME_COARSE
constexpr clockid_t kFileTimeClock = CLOCK_REALTIME_COARSE;  // as the kernel takes them
#else
constexpr clockid_t kFileTimeClock = CLOCK_REALTIME;
#endif

}  // namespace

std::int64_t NanosecondsOf(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

std::int64_t TimeGrainOf(const struct stat& info) {
  constexpr std::int64_t kWholeSeconds = 2'000'000'000;
  return info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0 ? kWholeSeconds : 0;
}

std::int64_t NanosecondsUntilSettled(const struct stat& info) {
  timespec now{};
  clock_gettime(kFileTimeClock, &now);
  const std::int64_t latest = std::max(NanosecondsOf(info.st_mtim), NanosecondsOf(info.st_ctim));
  // Zero or less means settled. With no grain, a latest time of 100 gives 1 when the clock reads
  // 100, and 0 at 101.
  return latest + TimeGrainOf(info) + 1 - NanosecondsOf(now);
}

std::int64_t FileTimeTick() {
  timespec tick{};
  clock_getres(kFileTimeClock, &tick);
  return NanosecondsOf(tick);
}

}  // namespace listgen
