// The stand-in's worker threads: a small pool that runs delayed tasks, each tagged with a
// strand. Tasks of one strand run one at a time in order of due time (then posting order);
// tasks of different strands may run at the same time on different workers, which is how
// the stand-in delivers concurrent callbacks. Every member may be called from any thread;
// close() must not be called from a worker, since it joins them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::sim {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  using Strand = std::uint64_t;

  explicit Scheduler(int threads);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Queues `task` to run `delay` from now. False, and the task is dropped, once closed.
  bool post(Strand strand, Clock::duration delay, std::function<void()> task);
  // The same, due at `due`: tasks of one strand due at the same time run in posting order.
  bool post_at(Strand strand, Clock::time_point due, std::function<void()> task);

  // Returns once no task of `strand` is running. Called from a worker it returns at once: a
  // worker waiting for another could wait for one that waits for it.
  void wait_idle(Strand strand);

  // Drops every queued task, lets running ones finish and joins the workers. Later calls,
  // and posts, do nothing.
  void close();

  // True on a worker thread of any scheduler.
  static bool on_worker();

 private:
  struct Task {
    Strand strand;
    std::function<void()> run;
  };
  using Key = std::pair<Clock::time_point, std::uint64_t>;

  void work();
  std::map<Key, Task>::iterator next_ready(Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Task> queue_;
  std::multiset<Strand> running_;
  std::uint64_t next_seq_ = 0;
  bool closed_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace corvane::sim
