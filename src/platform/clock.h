#ifndef LISTGEN_PLATFORM_CLOCK_H_
#define LISTGEN_PLATFORM_CLOCK_H_

namespace listgen {

struct Date {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

/// Where the run takes today's date from.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
};

/// The host's local date.
Clock& SystemClock();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_CLOCK_H_
