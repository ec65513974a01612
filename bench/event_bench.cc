// What raising an event costs when many vendor threads raise at once. A raise must take no
// lock and write nothing that other raising threads share, so its cost per raise stays flat
// as threads are added. The peer it is compared against is the obvious alternative, a slot
// behind std::atomic<std::shared_ptr>, whose every load takes a lock bit and bumps a shared
// count. Run with --benchmark_counters_tabular=true; compare real time per raise across the
// thread counts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/host/event.h"
#include "corvane/host/handler.h"

namespace corvane {
namespace {

using IntHandler = Handler<void(int)>;

std::atomic<long> g_sink{0};
void count(int value) {
  if (value < 0) g_sink.fetch_add(1, std::memory_order_relaxed);  // never: keeps the call
}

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

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
