// Raises and changes of one event on many threads at once, bounded by count. Each raise
// records what it called, and the record must be one whole list that was current during
// the raise: the steady handlers, each once and in order, then what the churners had added.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/host/event.h"
#include "corvane/host/reclaim.h"

namespace corvane {
namespace {

using Calls = std::vector<int>;
thread_local Calls* t_calls = nullptr;

// A handler that records its id on the raising thread.
Handler<void(int)> recorder(int id) {
  return Handler<void(int)>([id](int) { t_calls->push_back(id); });
}

// What is wrong with one raise's calls, or empty: the steady ids 0..steady-1 once each and
// in order, then at most `most_each` calls of each churned id (steady and above).
std::string fault_in(const Calls& calls, int steady, int churners, int most_each) {
  if (calls.size() < static_cast<size_t>(steady)) return "a steady handler missed";
  for (int i = 0; i < steady; ++i) {
    if (calls[i] != i) return "steady handler " + std::to_string(i) + " out of place";
  }
  std::vector<int> seen(churners, 0);
  for (size_t i = steady; i < calls.size(); ++i) {
    const int churner = calls[i] - steady;
    if (churner < 0 || churner >= churners) return "a steady handler called twice";
    if (++seen[churner] > most_each) return "churned handler called too often";
  }
  return {};
}

TEST(EventStress, EveryRaiseCallsOneWholeListWhileHandlersChange) {
  constexpr int kSteady = 4, kChurners = 3, kRaisers = 4;
  constexpr int kRaises = 4000, kRounds = 3000;
  std::mutex lock;
  Event<void(int)> event(lock);
  for (int i = 0; i < kSteady; ++i) event.add(recorder(i));

  std::atomic<int> raisers_done{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kChurners; ++c) {
    threads.emplace_back([&event, c] {
      const Handler<void(int)> mine = recorder(kSteady + c);
      // Twice in, twice out: removals come from the middle of the list as often as from
      // its end, since the churners interleave.
      for (int round = 0; round < kRounds; ++round) {
        event.add(mine);
        event.add(mine);
        event.remove(mine);
        event.remove(mine);
      }
    });
  }
  std::vector<std::string> faults(kRaisers);
  for (int r = 0; r < kRaisers; ++r) {
    threads.emplace_back([&, r] {
      Calls calls;
      t_calls = &calls;
      for (int i = 0; i < kRaises && faults[r].empty(); ++i) {
        calls.clear();
        event.raise(i);
        faults[r] = fault_in(calls, kSteady, kChurners, 2);
        if (!faults[r].empty()) faults[r] += " in raise " + std::to_string(i);
      }
      t_calls = nullptr;
      raisers_done.fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  for (int r = 0; r < kRaisers; ++r) EXPECT_EQ(faults[r], "") << "raiser " << r;
  EXPECT_EQ(raisers_done.load(), kRaisers);

  Calls last;
  t_calls = &last;
  event.raise(0);
  t_calls = nullptr;
  EXPECT_EQ(last, (Calls{0, 1, 2, 3}));  // every churned handler is gone again
  EXPECT_EQ(reclaim::collect(), 0u);
}

// Handlers that raise again and change the event while other threads do the same: the
// nested raises see whole lists too, and nothing is freed under any of them.
TEST(EventStress, NestedRaisesWhileHandlersChange) {
  constexpr int kThreads = 4, kRaises = 2000;
  std::mutex lock;
  Event<void(int)> event(lock);
  std::atomic<long> leaf_calls{0};
  const Handler<void(int)> churned([](int) {});
  event.add([&](int depth) {
    event.add(churned);
    if (depth > 0) event.raise(depth - 1);
    event.remove(churned);
  });
  event.add([&leaf_calls](int depth) {
    if (depth == 0) leaf_calls.fetch_add(1);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRaises; ++i) event.raise(3);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(leaf_calls.load(), long{kThreads} * kRaises);
  EXPECT_EQ(reclaim::collect(), 0u);
}

}  // namespace
}  // namespace corvane
