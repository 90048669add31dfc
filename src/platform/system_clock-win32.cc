#include <windows.h>

#include "platform/system_clock.h"

namespace listgen {
namespace {

class Win32Clock : public Clock {
 public:
  Date Today() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return Date{local.wYear, local.wMonth, local.wDay};
  }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace listgen
