#include "foundation/memory_reserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace listgen {
namespace {

/// Calls the new-handler as `threads` threads that failed to allocate at
/// the same moment would; how many of them it raised std::bad_alloc for.
int FailAllocationsAtOnce(int threads) {
  const std::new_handler on_failure = std::get_new_handler();
  std::atomic<int> waiting{threads};
  std::atomic<int> raised{0};
  std::vector<std::thread> failing;
  failing.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    failing.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
        // Each spins, so that all of them call the handler at the same moment.
      }
      try {
        on_failure();
      } catch (const std::bad_alloc&) {
        raised.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : failing) thread.join();
  return raised.load();
}

TEST(MemoryReserve, ManyThreadsFailingAtOnceReleaseItOnce) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(HoldMemoryReserve());
    // A double free of the reserve aborts the test program here.
    ASSERT_EQ(FailAllocationsAtOnce(kThreads), kThreads) << "round " << round;
  }
  std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace listgen
