#ifndef LISTGEN_TESTS_FIXED_CLOCK_H_
#define LISTGEN_TESTS_FIXED_CLOCK_H_

#include <chrono>
#include <vector>

#include "foundation/clock.h"

namespace listgen::testing {

/// The day every test run takes place on unless it says otherwise.
inline constexpr Date kTestDate{1995, 3, 15};

/// A clock that always gives the same day and waits for nothing, noting
/// the waits it was asked for.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date = kTestDate) : date_(date) {}
  Date Today() override { return date_; }
  void Wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }

  std::vector<std::chrono::milliseconds> waits;

 private:
  Date date_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_FIXED_CLOCK_H_
