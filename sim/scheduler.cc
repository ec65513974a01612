// Workers share one queue ordered by due time and posting order; a worker takes the first due
// task whose strand is not running, so one strand never runs on two workers at once.
#include "sim/scheduler.h"

namespace corvane::sim {
namespace {
thread_local bool t_on_worker = false;
}  // namespace

Scheduler::Scheduler(int threads) {
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

Scheduler::~Scheduler() { close(); }

bool Scheduler::post(Strand strand, Clock::duration delay, std::function<void()> task) {
  return post_at(strand, Clock::now() + delay, std::move(task));
}

bool Scheduler::post_at(Strand strand, Clock::time_point due, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (closed_) return false;
    queue_.emplace(Key{due, next_seq_++}, Task{strand, std::move(task)});
  }
  changed_.notify_all();
  return true;
}

void Scheduler::wait_idle(Strand strand) {
  if (t_on_worker) return;
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return running_.count(strand) == 0; });
}

void Scheduler::close() {
  std::vector<std::thread> workers;
  std::map<Key, Task> dropped;  // destroyed outside the lock: a task may own anything
  {
    std::lock_guard<std::mutex> hold(mutex_);
    closed_ = true;
    dropped.swap(queue_);
    workers.swap(workers_);
  }
  changed_.notify_all();
  for (auto& w : workers) w.join();
}

bool Scheduler::on_worker() { return t_on_worker; }

// The earliest task that is due and whose strand is free.
std::map<Scheduler::Key, Scheduler::Task>::iterator Scheduler::next_ready(Clock::time_point now) {
  for (auto it = queue_.begin(); it != queue_.end() && it->first.first <= now; ++it) {
    if (running_.count(it->second.strand) == 0) return it;
  }
  return queue_.end();
}

void Scheduler::work() {
  t_on_worker = true;
  std::unique_lock<std::mutex> hold(mutex_);
  while (!closed_) {
    const auto now = Clock::now();
    auto it = next_ready(now);
    if (it == queue_.end()) {
      // Sleep until the first task on a free strand is due, or until something changes.
      auto wake = Clock::time_point::max();
      for (const auto& [key, task] : queue_) {
        if (running_.count(task.strand) == 0) {
          wake = key.first;
          break;
        }
      }
      if (wake == Clock::time_point::max()) {
        changed_.wait(hold);
      } else {
        changed_.wait_until(hold, wake);
      }
      continue;
    }
    Task task = std::move(it->second);
    queue_.erase(it);
    running_.insert(task.strand);
    hold.unlock();
    try {
      task.run();
    } catch (...) {
      // A failing task must not take the worker, and with it every later callback, down.
    }
    task.run = nullptr;
    hold.lock();
    running_.erase(running_.find(task.strand));
    changed_.notify_all();
  }
}

}  // namespace corvane::sim
