// The gate in front of a C callback: nothing enters once it is closed, close() waits for a call
// on another thread and not for one further up its own stack.
#include "corvane/c/call_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "corvane/testing/latch.h"

namespace corvane::c {
namespace {

TEST(CallGate, NothingEntersOnceClosed) {
  CallGate gate;
  {
    const CallGate::Call call(gate);
    EXPECT_TRUE(call.entered());
  }
  gate.close();
  const CallGate::Call call(gate);
  EXPECT_FALSE(call.entered());
}

TEST(CallGate, ClosingFromInsideItsOwnCallDoesNotWaitForIt) {
  CallGate gate;
  const CallGate::Call outer(gate);
  const CallGate::Call nested(gate);  // a callback that led back into itself
  ASSERT_TRUE(nested.entered());
  gate.close();  // would never return if it waited for the calls above it
  EXPECT_FALSE(CallGate::Call(gate).entered());
}

TEST(CallGate, CloseWaitsForACallOnAnotherThread) {
  CallGate gate;
  testing::Latch inside(2);
  std::atomic<bool> leave{false};
  std::atomic<bool> closed{false};
  std::thread caller([&] {
    const CallGate::Call call(gate);
    inside.arrive_and_wait();
    while (!leave) std::this_thread::yield();
  });
  inside.arrive_and_wait();
  std::thread closer([&] {
    gate.close();
    closed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed);
  leave = true;
  caller.join();
  closer.join();
  EXPECT_TRUE(closed);
}

// Threads call through the gate without pause while it closes: no call is under way or
// starts once close() has returned.
TEST(CallGate, NoCallRunsAfterCloseReturns) {
  for (int round = 0; round < 20; ++round) {
    CallGate gate;
    std::atomic<bool> closed{false};
    std::atomic<int> calls{0};
    std::atomic<int> late{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&] {
        while (!stop) {
          const CallGate::Call call(gate);
          if (!call.entered()) continue;
          ++calls;
          std::this_thread::yield();
          if (closed) ++late;
        }
      });
    }
    while (calls < 100) std::this_thread::yield();
    gate.close();
    closed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(late, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace corvane::c
