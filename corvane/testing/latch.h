// Tests: holds each thread that arrives until `count` threads have arrived, then lets them
// all go, as std::latch does. The Windows build cannot use std::latch: MinGW's libstdc++ has
// no futex to build it on and sends the last arrival's wake-up without the lock its waiters
// sleep under, so a thread that has just seen the count above zero may go to sleep after the
// wake-up went out, and sleep for ever. A mutex and a condition variable lose no wake-up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace corvane::testing {

class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : left_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void arrive_and_wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    if (--left_ <= 0) {
      changed_.notify_all();
      return;
    }
    changed_.wait(hold, [this] { return left_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::ptrdiff_t left_;
};

}  // namespace corvane::testing
