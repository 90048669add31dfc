/*
 * Turns file times and the host clock into nanosecond counts that can be compared. Both questions
 * asked here, how long until a file's times are settled and how long it has lain unchanged, read
 * the one clock chosen at compile time and allow for the grain of the times.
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

/// The time now by the clock that file times are taken from.
std::int64_t FileClockNow() {
  timespec now{};
  clock_gettime(kFileTimeClock, &now);
  return NanosecondsOf(now);
}

}  // namespace

std::int64_t NanosecondsOf(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

std::int64_t TimeGrainOf(std::int64_t modified_ns, std::int64_t changed_ns) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  constexpr std::int64_t kWholeSeconds = 2 * kSecond;
  // Times of 5 s and 7 s exactly give a grain of 2 s; one odd nanosecond in either gives 0.
  return modified_ns % kSecond == 0 && changed_ns % kSecond == 0 ? kWholeSeconds : 0;
}

std::int64_t TimeGrainOf(const struct stat& info) {
  return TimeGrainOf(NanosecondsOf(info.st_mtim), NanosecondsOf(info.st_ctim));
}

std::int64_t NanosecondsUntilSettled(const struct stat& info) {
  const std::int64_t latest = std::max(NanosecondsOf(info.st_mtim), NanosecondsOf(info.st_ctim));
  // The 1 demands a clock strictly past the times: with latest 100 and no grain, a clock of 100
  // gives 1, of 101 gives 0.
  return latest + TimeGrainOf(info) + 1 - FileClockNow();
}

std::int64_t NanosecondsUnchanged(std::int64_t changed_ns, std::int64_t grain) {
  const std::int64_t since = std::max<std::int64_t>(FileClockNow() - changed_ns, 0);
  return since - grain - FileTimeTick();
}

std::int64_t FileTimeTick() {
  timespec tick{};
  clock_getres(kFileTimeClock, &tick);
  return NanosecondsOf(tick);
}

}  // namespace listgen
