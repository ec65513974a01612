// What raising an event costs when many vendor threads raise at once. A raise must take no
// lock and write nothing that other raising threads share, so its cost per raise stays flat
// as threads are added, and a host thread that keeps adding and removing handlers must not
// slow the raises down.
//
// The figures to compare are the counters cpu_ns_per_raise and ns_per_raise: the CPU time
// and the wall time one raising thread spends per raise, with the thread count in the name
// (threads:N). The peers, each with the same 8 handlers calling the same function:
//   BM_Raise8/corvane             the library's event slot
//   BM_Raise8/signals2            boost::signals2::signal
//   BM_Raise8/plain_loop          a loop over a std::vector<std::function> (no lock, no
//                                 reclamation: the floor a raise can reach)
//   BM_Raise8UnderChurn/corvane   the slot while one more thread adds and removes a
//   BM_Raise8UnderChurn/signals2  handler 100,000 times a second each (counter churn_per_s:
//                                 the rate it reached)
//   BM_Raise1/corvane, /plain_loop  the same with one handler, where the slot's own cost
//                                 shows most
//   BM_Raise64/corvane            the same with 64 handlers, without and with the churner:
//   BM_Raise64UnderChurn/corvane  each change puts a new list of 17 cache lines in place
// The two one-handler benchmarks compare the slot with one behind std::atomic<std::shared_ptr>,
// whose every load takes a lock bit and bumps a shared count.
//   BM_ChangeWhileRaiseParked/N   an add and a remove (counter ns_per_change, per change)
//                                 while another thread's raise is parked inside a handler
//                                 and N changes happened since it parked; a change must
//                                 cost the same for every N, and what waits to be freed
//                                 (counter pending) must not grow with N.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/signals2/signal.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/host/event.h"
#include "corvane/host/handler.h"
#include "corvane/host/reclaim.h"

namespace corvane {
namespace {

using IntHandler = Handler<void(int)>;
constexpr int kHandlers = 8;
constexpr int kChurnPerSecond = 100000;

std::atomic<long> g_sink{0};
void count(int value) {
  if (value < 0) g_sink.fetch_add(1, std::memory_order_relaxed);  // never: keeps the call
}
void churned(int value) { count(value); }

std::mutex g_lock;
Event<void(int)>& corvane_slot() {
  static auto* slot = [] {
    auto* s = new Event<void(int)>(g_lock);
    s->add(&count);
    return s;
  }();
  return *slot;
}

// The peer: the same immutable list, published through std::atomic<std::shared_ptr>.
using Entries = std::vector<IntHandler::Entry>;
std::atomic<std::shared_ptr<const Entries>>& shared_ptr_slot() {
  static auto* slot = new std::atomic<std::shared_ptr<const Entries>>(
      std::make_shared<const Entries>(IntHandler(&count).entries()));
  return *slot;
}

void BM_RaiseLockFreeSlot(benchmark::State& state) {
  Event<void(int)>& slot = corvane_slot();
  int i = 0;
  for (auto _ : state) slot.raise(i++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseLockFreeSlot)->ThreadRange(1, 8)->UseRealTime();

void BM_RaiseAtomicSharedPtrSlot(benchmark::State& state) {
  auto& slot = shared_ptr_slot();
  int i = 0;
  for (auto _ : state) {
    const std::shared_ptr<const Entries> list = slot.load();
    for (const auto& entry : *list) entry->invoke(i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseAtomicSharedPtrSlot)->ThreadRange(1, 8)->UseRealTime();

// The three ways of raising N handlers, each with the churner's add and remove where it has
// a thread-safe one.
template <int N>
class CorvanePeer final {
 public:
  static constexpr int kHandlers = N;
  CorvanePeer() {
    for (int i = 0; i < N; ++i) event_.add(&count);
  }
  void raise(int value) const { event_.raise(value); }
  void add_churned() { event_.add(churned_); }
  void remove_churned() { event_.remove(churned_); }

 private:
  std::mutex lock_;
  Event<void(int)> event_{lock_};
  const IntHandler churned_{&churned};
};

template <int N>
class Signals2Peer final {
 public:
  static constexpr int kHandlers = N;
  Signals2Peer() {
    for (int i = 0; i < N; ++i) signal_.connect(&count);
  }
  void raise(int value) const { signal_(value); }
  void add_churned() { churned_ = signal_.connect(&churned); }
  void remove_churned() { churned_.disconnect(); }

 private:
  mutable boost::signals2::signal<void(int)> signal_;
  boost::signals2::connection churned_;
};

template <int N>
class PlainLoopPeer final {
 public:
  static constexpr int kHandlers = N;
  PlainLoopPeer() : handlers_(N, std::function<void(int)>(&count)) {}
  void raise(int value) const {
    for (const auto& handler : handlers_) handler(value);
  }

 private:
  std::vector<std::function<void(int)>> handlers_;
};

template <class Peer>
Peer& peer() {
  static auto* p = new Peer;
  return *p;
}

// One thread that adds and removes the churned handler kChurnPerSecond times a second each,
// in steps of a millisecond, until stopped.
template <class Peer>
class Churner final {
 public:
  Churner() : thread_([this] { run(); }) {}
  ~Churner() {
    stop_.store(true);
    thread_.join();
  }
  double pairs_per_second() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return static_cast<double>(pairs_.load()) / seconds;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kStepsPerSecond = 1000;

  void run() {
    Peer& p = peer<Peer>();
    auto next = start_;
    while (!stop_.load(std::memory_order_relaxed)) {
      for (int i = 0; i < kChurnPerSecond / kStepsPerSecond; ++i) {
        p.add_churned();
        p.remove_churned();
      }
      pairs_.fetch_add(kChurnPerSecond / kStepsPerSecond, std::memory_order_relaxed);
      next += std::chrono::microseconds(1000000 / kStepsPerSecond);
      std::this_thread::sleep_until(next);
    }
  }

  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> stop_{false};
  std::atomic<long> pairs_{0};
  std::thread thread_;
};

// The time one raising thread spends per raise, as counters averaged over the raising
// threads: cpu_ns_per_raise (its own CPU time) and ns_per_raise (its wall time).
class PerRaise final {
 public:
  explicit PerRaise(int handlers)
      : handlers_(handlers), cpu_start_(thread_cpu_ns()), wall_start_(Clock::now()) {}
  void report(benchmark::State& state) const {
    const double raises = static_cast<double>(state.iterations());
    const double wall =
        std::chrono::duration<double, std::nano>(Clock::now() - wall_start_).count();
    const auto average = benchmark::Counter::kAvgThreads;
    state.counters["cpu_ns_per_raise"] =
        benchmark::Counter(static_cast<double>(thread_cpu_ns() - cpu_start_) / raises, average);
    state.counters["ns_per_raise"] = benchmark::Counter(wall / raises, average);
    state.counters["handlers"] = benchmark::Counter(handlers_, average);
    state.SetItemsProcessed(state.iterations());
  }

 private:
  using Clock = std::chrono::steady_clock;
  static int64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  }
  const int handlers_;
  const int64_t cpu_start_;
  const Clock::time_point wall_start_;
};

template <class Peer>
void BM_Raise(benchmark::State& state) {
  const Peer& p = peer<Peer>();
  int i = 0;
  const PerRaise timing(Peer::kHandlers);
  for (auto _ : state) p.raise(i++);
  timing.report(state);
}

template <class Peer>
void BM_RaiseUnderChurn(benchmark::State& state) {
  const Peer& p = peer<Peer>();
  std::unique_ptr<Churner<Peer>> churner;
  if (state.thread_index() == 0) churner = std::make_unique<Churner<Peer>>();
  int i = 0;
  const PerRaise timing(Peer::kHandlers);
  for (auto _ : state) p.raise(i++);
  timing.report(state);
  if (churner) {
    state.counters["churn_per_s"] = churner->pairs_per_second();
  }
}

BENCHMARK(BM_Raise<CorvanePeer<8>>)->Name("BM_Raise8/corvane")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Raise<Signals2Peer<8>>)->Name("BM_Raise8/signals2")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_Raise<PlainLoopPeer<8>>)
    ->Name("BM_Raise8/plain_loop")
    ->ThreadRange(1, 8)
    ->UseRealTime();
BENCHMARK(BM_RaiseUnderChurn<CorvanePeer<8>>)
    ->Name("BM_Raise8UnderChurn/corvane")
    ->ThreadRange(1, 8)
    ->UseRealTime();
BENCHMARK(BM_RaiseUnderChurn<Signals2Peer<8>>)
    ->Name("BM_Raise8UnderChurn/signals2")
    ->ThreadRange(1, 8)
    ->UseRealTime();

// One handler, where the slot's own cost shows most, and 64, where the churn's does.
BENCHMARK(BM_Raise<CorvanePeer<1>>)
    ->Name("BM_Raise1/corvane")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_Raise<PlainLoopPeer<1>>)
    ->Name("BM_Raise1/plain_loop")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_Raise<CorvanePeer<64>>)
    ->Name("BM_Raise64/corvane")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_RaiseUnderChurn<CorvanePeer<64>>)
    ->Name("BM_Raise64UnderChurn/corvane")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

// A raise parked in a handler on its own thread until the object goes.
class ParkedRaise final {
 public:
  explicit ParkedRaise(Event<void(int)>& event) : event_(event) {
    event_.add(parker_);
    thread_ = std::thread([this] { event_.raise(0); });
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return parked_; });
  }
  ~ParkedRaise() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      released_ = true;
    }
    changed_.notify_all();
    thread_.join();
    event_.remove(parker_);
  }

 private:
  void park() {
    std::unique_lock<std::mutex> hold(lock_);
    parked_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
  }

  Event<void(int)>& event_;
  const IntHandler parker_{[this](int) { park(); }};
  std::mutex lock_;
  std::condition_variable changed_;
  bool parked_ = false, released_ = false;
  std::thread thread_;
};

void BM_ChangeWhileRaiseParked(benchmark::State& state) {
  std::mutex lock;
  Event<void(int)> event(lock);
  for (int i = 0; i < kHandlers; ++i) event.add(&count);
  const IntHandler changed(&churned);
  const ParkedRaise parked(event);
  for (int64_t i = 0; i < state.range(0) / 2; ++i) {
    event.add(changed);
    event.remove(changed);
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    event.add(changed);
    event.remove(changed);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["ns_per_change"] = ns / (2 * static_cast<double>(state.iterations()));
  state.counters["pending"] = static_cast<double>(reclaim::pending());
}
BENCHMARK(BM_ChangeWhileRaiseParked)->Arg(0)->Arg(100000)->Arg(1000000);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
