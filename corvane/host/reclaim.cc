#include "corvane/host/reclaim.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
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

#ifdef _WIN32
// Whether the thread that holds a record has ended, told by a handle to the thread: it is
// signalled once nothing of the thread runs any more. A fiber-local slot's callback is no such
// point: other slots' callbacks, and on some systems DLL notifications and thread_local
// destructors, run after it; and a raise made after the thread's emulated TLS was freed finds
// no record, takes another, and would set the slot anew where no callback hands it back.
class Holder final {
 public:
  // Makes the calling thread the holder. False when no handle is left: the record then stays
  // with this thread for the life of the process.
  bool hold() {
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                         SYNCHRONIZE, FALSE, 0)) {
      return false;
    }
    thread_.store(self, std::memory_order_release);
    return true;
  }
  // Makes the calling thread the holder if the holder has ended.
  bool take_if_ended() {
    // Taken out while it is looked at, so that one thread at a time waits on it and closes it.
    HANDLE thread = thread_.exchange(nullptr, std::memory_order_acquire);
    if (thread == nullptr) return false;
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
      thread_.store(thread, std::memory_order_release);
      return false;
    }
    CloseHandle(thread);
    hold();
    return true;
  }

 private:
  std::atomic<HANDLE> thread_{nullptr};
};
#else
// Whether the thread that holds a record has ended, told by a robust mutex that the thread
// locks and never unlocks: once the thread has ended, after its thread_local destructors and
// its pthread-key destructors, the next lock reports that the holder died.
class Holder final {
 public:
  // Makes the calling thread the holder. False when the mutex cannot be made: the record then
  // stays with this thread for the life of the process.
  bool hold() {
    pthread_mutexattr_t robust;
    if (pthread_mutexattr_init(&robust) != 0) return false;
    const bool made = pthread_mutexattr_setrobust(&robust, PTHREAD_MUTEX_ROBUST) == 0 &&
                      pthread_mutex_init(&lock_, &robust) == 0;
    pthread_mutexattr_destroy(&robust);
    made_ = made && pthread_mutex_lock(&lock_) == 0;
    return made_;
  }
  // Makes the calling thread the holder if the holder has ended.
  bool take_if_ended() {
    if (!made_) return false;
    const int locked = pthread_mutex_trylock(&lock_);
    if (locked == EOWNERDEAD) pthread_mutex_consistent(&lock_);
    return locked == EOWNERDEAD || locked == 0;
  }

 private:
  pthread_mutex_t lock_;
  bool made_ = false;  // immutable once the record is published
};
#endif

}  // namespace

// One per thread that has raised. A record goes to a new thread only once the thread that held
// it has ended, so that whatever that thread runs while it ends (a thread_local destructor that
// logs, a pthread-key destructor that calls into the library) still raises with a record no
// other thread has. Records are never freed; there are at most as many as threads that raised
// and were alive at one time.
struct alignas(64) ThreadRecord {
  MarkChunk first;
  ThreadRecord* next = nullptr;  // immutable once published
  // Written by the holder only; atomic because the next holder resets it.
  std::atomic<uint32_t> depth{0};
  // A line of its own: threads starting look at it, threads raising never.
  alignas(64) Holder holder;
};

namespace {

std::atomic<ThreadRecord*> g_records{nullptr};

// Readies a record taken from an ended thread. A thread ended inside a raise (by the system,
// from a handler) left marks set, which nothing of it reads any more. Each exchange reads the
// ended thread's last store to the mark, so all it read under the mark comes before what the
// new holder does, and before any sweep that sees the new holder's marks.
void reset(ThreadRecord* record) {
  record->depth.store(0, std::memory_order_relaxed);
  for (MarkChunk* c = &record->first; c != nullptr; c = c->next.load(std::memory_order_acquire)) {
    for (auto& mark : c->marks) mark.exchange(nullptr, std::memory_order_acq_rel);
  }
}

ThreadRecord* acquire_record() {
  for (ThreadRecord* r = g_records.load(std::memory_order_acquire); r != nullptr; r = r->next) {
    if (r->holder.take_if_ended()) {
      reset(r);
      return r;
    }
  }
  auto* r = new ThreadRecord;
  r->holder.hold();
  g_mark_count.fetch_add(kMarksPerChunk, std::memory_order_relaxed);
  r->next = g_records.load(std::memory_order_relaxed);
  while (!g_records.compare_exchange_weak(r->next, r, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
  return r;
}

thread_local ThreadRecord* t_record = nullptr;

// The calling thread's record, taken at its first raise. On Windows the thread's emulated TLS
// may have been freed and made anew by the time its last code runs, so a thread may take a
// second record then; both go on once it has ended.
ThreadRecord* this_thread_record() {
  if (t_record == nullptr) t_record = acquire_record();
  return t_record;
}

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
  const uint32_t depth = record->depth.load(std::memory_order_relaxed);
  MarkChunk* chunk = &record->first;
  uint32_t level = depth;
  for (; level >= kMarksPerChunk; level -= kMarksPerChunk) chunk = next_chunk(chunk);
  // Only once the mark exists: making a chunk may fail.
  record->depth.store(depth + 1, std::memory_order_relaxed);
  return {record, &chunk->marks[level]};
}

}  // namespace

// Every raise comes here: the common case takes a mark of the first chunk, with no call and
// nothing saved on the stack.
Mark enter() {
  ThreadRecord* record = t_record;
  if (record == nullptr) [[unlikely]] {
    return enter_rarely();
  }
  const uint32_t depth = record->depth.load(std::memory_order_relaxed);
  if (depth >= kMarksPerChunk) [[unlikely]] {
    return enter_rarely();
  }
  record->depth.store(depth + 1, std::memory_order_relaxed);
  return {record, &record->first.marks[depth]};
}

void leave(Mark mark) {
  // Release: this raise's reads of the object come before any sweep that sees the mark gone.
  mark.slot->store(nullptr, std::memory_order_release);
  std::atomic<uint32_t>& depth = mark.record->depth;
  depth.store(depth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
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
