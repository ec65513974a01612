#include "corvane/host/reclaim.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane::reclaim {

namespace {

// Eight marks fill one cache line, which only its owner writes. Further levels of nesting
// take further chunks, made on first use and kept for the record's life, so a mark never
// moves while a raise holds it.
constexpr uint32_t kMarksPerChunk = 8;

struct alignas(64) MarkChunk {
  std::atomic<const void*> marks[kMarksPerChunk]{};
  std::atomic<MarkChunk*> next{nullptr};  // seq_cst both ways: see next_chunk()
};

// Marks in all records; the batch of a sweep grows with it.
std::atomic<size_t> g_mark_count{0};

}  // namespace

// One per thread that has ever raised. Records are never freed (there are at most as many as
// threads alive at once); a thread that ends hands its record to the next new thread.
struct alignas(64) ThreadRecord {
  MarkChunk first;
  std::atomic<bool> in_use{true};
  ThreadRecord* next = nullptr;  // immutable once published
  uint32_t depth = 0;            // touched by the owner only
};

namespace {

std::atomic<ThreadRecord*> g_records{nullptr};

ThreadRecord* acquire_record() {
  for (ThreadRecord* r = g_records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    // Read first: a failing exchange would still take the line from the owner raising.
    bool free = false;
    if (!r->in_use.load(std::memory_order_relaxed) &&
        r->in_use.compare_exchange_strong(free, true, std::memory_order_acquire)) {
      return r;
    }
  }
  auto* r = new ThreadRecord;
  g_mark_count.fetch_add(kMarksPerChunk, std::memory_order_relaxed);
  r->next = g_records.load(std::memory_order_relaxed);
  while (!g_records.compare_exchange_weak(r->next, r, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
  return r;
}

void release_record(ThreadRecord* record) {
  record->in_use.store(false, std::memory_order_release);
}

thread_local ThreadRecord* t_record = nullptr;

#ifdef _WIN32
// MinGW keeps thread_local objects in emulated TLS, and a thread's block may be freed before
// that thread's thread_local destructors run, so a destructor would read freed memory and
// write through what it found there. A fiber-local slot's callback is handed the record
// itself when the thread ends. Should no slot be left, the thread keeps its record.
void WINAPI release_at_thread_end(void* record) {
  if (record != nullptr) release_record(static_cast<ThreadRecord*>(record));
}

ThreadRecord* this_thread_record() {
  if (t_record == nullptr) {
    static const DWORD slot = FlsAlloc(&release_at_thread_end);
    t_record = acquire_record();
    if (slot != FLS_OUT_OF_INDEXES) FlsSetValue(slot, t_record);
  }
  return t_record;
}
#else
struct RecordOwner {
  ThreadRecord* record = acquire_record();
  ~RecordOwner() { release_record(record); }
};

ThreadRecord* this_thread_record() {
  if (t_record == nullptr) {
    thread_local RecordOwner owner;
    t_record = owner.record;
  }
  return t_record;
}
#endif

// The chunk after `chunk`, made when missing. The link is published before any mark in the
// new chunk is set, and both are seq_cst, so a sweep that must see such a mark sees the link.
MarkChunk* next_chunk(MarkChunk* chunk) {
  MarkChunk* next = chunk->next.load(std::memory_order_relaxed);
  if (next == nullptr) {
    next = new MarkChunk;
    g_mark_count.fetch_add(kMarksPerChunk, std::memory_order_relaxed);
    chunk->next.store(next, std::memory_order_seq_cst);
  }
  return next;
}

struct Retired {
  const void* object;
  void (*destroy)(const void*);
};

// Objects retired and not yet freed, and the size at which the next sweep runs.
struct Reclaimer {
  std::mutex lock;
  std::vector<Retired> retired;
  size_t sweep_at = 0;
};

// Reachable for the whole process, so objects still retired at exit are not reported lost.
Reclaimer& reclaimer() {
  static auto* r = new Reclaimer;
  return *r;
}

// Every object some raise is reading now, sorted.
std::vector<const void*> marked_objects() {
  std::vector<const void*> marked;
  for (ThreadRecord* r = g_records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    for (const MarkChunk* c = &r->first; c != nullptr;
         c = c->next.load(std::memory_order_seq_cst)) {
      for (const auto& mark : c->marks) {
        if (const void* object = mark.load(std::memory_order_seq_cst)) marked.push_back(object);
      }
    }
  }
  std::sort(marked.begin(), marked.end());
  return marked;
}

// Takes out of `r` every object that no raise reads, to be destroyed by the caller once the
// lock is released (a destructor may retire in turn). The next sweep waits for a batch of
// at least twice the marks that exist, so each sweep frees at least as many objects as it
// reads marks, and what stays retired is never more than the marks plus one batch.
std::vector<Retired> sweep(Reclaimer& r) {
  const std::vector<const void*> marked = marked_objects();
  const auto unread = std::partition(r.retired.begin(), r.retired.end(), [&](const Retired& e) {
    return std::binary_search(marked.begin(), marked.end(), e.object);
  });
  std::vector<Retired> freed(unread, r.retired.end());
  r.retired.erase(unread, r.retired.end());
  constexpr size_t kMinimumBatch = 64;
  r.sweep_at = r.retired.size() + 2 * g_mark_count.load(std::memory_order_relaxed) + kMinimumBatch;
  return freed;
}

void destroy_all(const std::vector<Retired>& freed) {
  for (const Retired& e : freed) e.destroy(e.object);
}

}  // namespace

namespace {

// enter() for a thread's first raise, and for a raise nested deeper than the first chunk.
[[gnu::noinline]] Mark enter_rarely() {
  ThreadRecord* record = this_thread_record();
  uint32_t level = record->depth;
  MarkChunk* chunk = &record->first;
  for (; level >= kMarksPerChunk; level -= kMarksPerChunk) chunk = next_chunk(chunk);
  ++record->depth;  // only once the mark exists: making a chunk may fail
  return {record, &chunk->marks[level]};
}

}  // namespace

// Every raise comes here: the common case takes a mark of the first chunk, with no call and
// nothing saved on the stack.
Mark enter() {
  ThreadRecord* record = t_record;
  if (record == nullptr || record->depth >= kMarksPerChunk) [[unlikely]] {
    return enter_rarely();
  }
  return {record, &record->first.marks[record->depth++]};
}

void leave(Mark mark) {
  // Release: this raise's reads of the object come before any sweep that sees the mark gone.
  mark.slot->store(nullptr, std::memory_order_release);
  --mark.record->depth;
}

void retire(const void* object, void (*destroy)(const void*)) {
  Reclaimer& r = reclaimer();
  std::vector<Retired> freed;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    r.retired.push_back({object, destroy});
    if (r.retired.size() < r.sweep_at) return;
    freed = sweep(r);
  }
  destroy_all(freed);
}

std::size_t collect() {
  Reclaimer& r = reclaimer();
  std::vector<Retired> freed;
  size_t left = 0;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    freed = sweep(r);
    left = r.retired.size();
  }
  destroy_all(freed);
  return left;
}

std::size_t pending() {
  Reclaimer& r = reclaimer();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.retired.size();
}

}  // namespace corvane::reclaim
