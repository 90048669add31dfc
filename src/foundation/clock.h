#ifndef LISTGEN_FOUNDATION_CLOCK_H_
#define LISTGEN_FOUNDATION_CLOCK_H_

#include <chrono>

namespace listgen {

struct Date {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

/// Where the run takes today's date from, and how it waits.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
  /// Returns after `duration` has passed.
  virtual void Wait(std::chrono::milliseconds duration) = 0;
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_CLOCK_H_
