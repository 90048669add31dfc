/*
 * Gives the local calendar date, sleeps and steady time through one clock object that all callers
 * share.
 */
#include <time.h>

#include <thread>

#include "platform/system_clock.h"

namespace listgen {
namespace {

class PosixClock : public Clock {
 public:
  Date Today() override {
    time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 95 and 11 become 1995 and 12.
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  void Wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace listgen
