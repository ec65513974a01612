// Round after round, threads meet at a fresh latch: none goes on before the last has arrived,
// and every one goes on.
#include "corvane/testing/latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

TEST(Latch, LetsEveryThreadGoOnlyOnceAllHaveArrived) {
  constexpr int kRounds = 200;
  constexpr int kThreads = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Latch latch(kThreads);
    std::atomic<int> arrived{0};
    std::atomic<int> early{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        arrived.fetch_add(1);
        latch.arrive_and_wait();
        if (arrived.load() != kThreads) early.fetch_add(1);
      });
    }
    for (auto& t : threads) t.join();  // returns only if every thread went on
    ASSERT_EQ(early.load(), 0);
  }
}

}  // namespace
}  // namespace corvane::testing
