#include "corvane/host/reclaim.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvane::reclaim {

// One per thread that has ever raised. Records are never freed (there are at most as many as
// threads alive at once); a thread that ends hands its record to the next new thread.
struct alignas(64) ThreadRecord {
  std::atomic<uint64_t> epoch{0};  // odd while the owner is inside a raise
  std::atomic<bool> in_use{true};
  ThreadRecord* next = nullptr;  // immutable once published
  uint32_t depth = 0;            // touched by the owner only
};

namespace {

std::atomic<ThreadRecord*> g_records{nullptr};

ThreadRecord* acquire_record() {
  for (ThreadRecord* r = g_records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    bool free = false;
    if (r->in_use.compare_exchange_strong(free, true, std::memory_order_acquire)) return r;
  }
  auto* r = new ThreadRecord;
  r->next = g_records.load(std::memory_order_relaxed);
  while (!g_records.compare_exchange_weak(r->next, r, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
  return r;
}

struct RecordOwner {
  ThreadRecord* record = acquire_record();
  ~RecordOwner() { record->in_use.store(false, std::memory_order_release); }
};

ThreadRecord* this_thread_record() {
  thread_local RecordOwner owner;
  return owner.record;
}

struct Retired {
  const void* object;
  void (*destroy)(const void*);
  // The threads that were reading when the object was unpublished, with their epochs then.
  std::vector<std::pair<ThreadRecord*, uint64_t>> readers;

  bool still_read() const {
    for (const auto& [record, epoch] : readers) {
      if (record->epoch.load(std::memory_order_acquire) == epoch) return true;
    }
    return false;
  }
};

// Reachable for the whole process, so lists still pending at exit are not reported lost.
std::vector<Retired>& retired() {
  static auto* list = new std::vector<Retired>;
  return *list;
}

}  // namespace

ReadGuard::ReadGuard() : record_(this_thread_record()) {
  // seq_cst pairs with the slot's seq_cst exchange: either retire() sees this thread as
  // reading, or this raise loads the new list.
  if (record_->depth++ == 0) record_->epoch.fetch_add(1, std::memory_order_seq_cst);
}

ReadGuard::~ReadGuard() {
  if (--record_->depth == 0) record_->epoch.fetch_add(1, std::memory_order_release);
}

void retire(const void* object, void (*destroy)(const void*)) {
  Retired r{object, destroy, {}};
  for (ThreadRecord* t = g_records.load(std::memory_order_acquire); t != nullptr; t = t->next) {
    uint64_t epoch = t->epoch.load(std::memory_order_seq_cst);
    if (epoch % 2 == 1) r.readers.emplace_back(t, epoch);
  }
  std::vector<Retired>& pending = retired();
  pending.push_back(std::move(r));
  std::erase_if(pending, [](const Retired& p) {
    if (p.still_read()) return false;
    p.destroy(p.object);
    return true;
  });
}

std::size_t pending() { return retired().size(); }

}  // namespace corvane::reclaim
