#ifndef LISTGEN_FOUNDATION_CLOCK_H_
#define LISTGEN_FOUNDATION_CLOCK_H_

#include <chrono>

namespace listgen {

struct Date {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

/// Where the run takes today's date from, how it waits, and how it tells
/// how long something has waited.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
  /// Returns after `duration` has passed.
  virtual void Wait(std::chrono::milliseconds duration) = 0;
  /// A time that only moves forward, for how long something has waited.
  virtual std::chrono::steady_clock::time_point Now() = 0;
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_CLOCK_H_
