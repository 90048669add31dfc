/*
 * Takes the local date from Windows, and sleeps and steady time from the standard library, behind
 * one shared clock.
 */
#include <windows.h>

#include <thread>

#include "platform/system_clock.h"

namespace listgen {
namespace {

class Win32Clock : public Clock {
 public:
  Date Today() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // SYSTEMTIME holds the full year and counts months from 1, so nothing is added.
    return Date{local.wYear, local.wMonth, local.wDay};
  }
  void Wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace listgen
