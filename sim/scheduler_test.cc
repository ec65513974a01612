/*
 * Runs the scheduler on real worker threads and checks how tasks of one strand and of different
 * strands interleave, and what close() and wait_idle() wait for. Tasks report back through
 * counters and flags, and the test thread moves on when one of them changes, so the time limit
 * matters only when something hangs. Where a test needs a task to be running already, it waits for
 * that task's started flag before it makes the call under test.
 */
#include "sim/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace corvane::sim {
namespace {

using std::chrono::milliseconds;
constexpr auto kPatience = std::chrono::seconds(20);

// Counts finished tasks and lets the test wait for a number of them.
class Done {
 public:
  void add() {
    std::lock_guard<std::mutex> hold(m_);
    ++n_;
    cv_.notify_all();
  }
  // The predicate is tested before sleeping, so tasks that finished before this call count too.
  // False means the time ran out.
  bool wait_for(int n) {
    std::unique_lock<std::mutex> hold(m_);
    return cv_.wait_for(hold, kPatience, [&] { return n_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_ = 0;
};

TEST(SchedulerTest, OneStrandRunsInOrderAndNeverConcurrently) {
  Scheduler s(4);
  Done done;
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  const auto task = [&](int i) {
    return [&, i] {
      // fetch_add returns the value before the addition: 0 for a task that is alone in here, 1 or
      // more if another has entered and not yet left.
      if (inside.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard<std::mutex> hold(m);
        order.push_back(i);
      }
      inside.fetch_sub(1);
      done.add();
    };
  };
  // Posted first but due far later than the rest: due time, not posting order, decides it.
  s.post(7, milliseconds(300), task(-1));
  for (int i = 0; i < 20; ++i) s.post(7, milliseconds(0), task(i));
  // 21 is the delayed task plus the twenty immediate ones. Each task calls add() after its
  // push_back, so order is complete and can be read without m from here on.
  ASSERT_TRUE(done.wait_for(21));
  EXPECT_FALSE(overlapped);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  expected.push_back(-1);
  EXPECT_EQ(order, expected);
}

TEST(SchedulerTest, DifferentStrandsRunAtTheSameTime) {
  Scheduler s(2);
  std::mutex m;
  std::condition_variable cv;
  int entered = 0;
  bool both = true;
  Done done;
  for (Scheduler::Strand strand : {1, 2}) {
    s.post(strand, milliseconds(0), [&] {
      std::unique_lock<std::mutex> hold(m);
      ++entered;
      cv.notify_all();
      // Each task waits for the other to start: only two workers at once can pass this.
      both = cv.wait_for(hold, kPatience, [&] { return entered == 2; }) && both;
      hold.unlock();
      done.add();
    });
  }
  ASSERT_TRUE(done.wait_for(2));
  EXPECT_TRUE(both);
}

TEST(SchedulerTest, CloseDropsQueuedTasksAndWaitsForRunningOnes) {
  Scheduler s(2);
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> late_ran{false};
  s.post(1, milliseconds(0), [&] {
    {
      std::lock_guard<std::mutex> hold(m);
      started = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(milliseconds(50));  // still running when close() is called
    finished = true;
  });
  s.post(2, std::chrono::hours(1), [&] { late_ran = true; });
  {
    // Without this wait close() could come before a worker picked the task up; the task would be
    // dropped and finished would stay false.
    std::unique_lock<std::mutex> hold(m);
    ASSERT_TRUE(cv.wait_for(hold, kPatience, [&] { return started; }));
  }
  s.close();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(late_ran);
  EXPECT_FALSE(s.post(1, milliseconds(0), [] {}));
  s.close();  // a second close is harmless
}

TEST(SchedulerTest, WaitIdleReturnsOnceTheStrandsTaskHasFinished) {
  Scheduler s(2);
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::atomic<bool> finished{false};
  s.post(3, milliseconds(0), [&] {
    {
      std::lock_guard<std::mutex> hold(m);
      started = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(milliseconds(30));
    finished = true;
  });
  {
    std::unique_lock<std::mutex> hold(m);
    ASSERT_TRUE(cv.wait_for(hold, kPatience, [&] { return started; }));
  }
  s.wait_idle(3);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(Scheduler::on_worker());
}

}  // namespace
}  // namespace corvane::sim
