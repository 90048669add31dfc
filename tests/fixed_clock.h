#ifndef LISTGEN_TESTS_FIXED_CLOCK_H_
#define LISTGEN_TESTS_FIXED_CLOCK_H_

#include <chrono>
#include <vector>

#include "foundation/clock.h"

namespace listgen::testing {

/// The day every test run takes place on unless it says otherwise.
inline constexpr Date kTestDate{1995, 3, 15};

/// A clock that always gives the same day and waits for nothing, noting
/// the waits it was asked for. Its time stands still where a test does not
/// move `now`.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date = kTestDate) : date_(date) {}
  Date Today() override { return date_; }
  void Wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }
  std::chrono::steady_clock::time_point Now() override { return now; }

  std::vector<std::chrono::milliseconds> waits;
  std::chrono::steady_clock::time_point now;

 private:
  Date date_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_FIXED_CLOCK_H_
