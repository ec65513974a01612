#include "corvane/host/reclaim.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif
#ifdef __linux__
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace corvane::reclaim {

namespace detail {
std::atomic<bool> g_plain_marks{false};
}  // namespace detail

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

bool barrier_refused_by_environment() {
  const char* value = std::getenv("CORVANE_NO_PROCESS_BARRIER");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// The process-wide barrier of the system: barrier_ready() makes it usable, or says that it
// is not, once; barrier() makes every thread of the process pass a full memory barrier, and
// is false when it could not.
#if defined(_WIN32)
using FlushProcessWriteBuffersFunction = VOID(WINAPI*)();
FlushProcessWriteBuffersFunction g_flush_process_write_buffers = nullptr;  // set once, by ready

bool barrier_ready() {
  // Wine has the function but makes it do nothing (up to 8.0 at least), so under Wine the
  // marks stay sequentially consistent.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) return false;
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return false;
  g_flush_process_write_buffers = reinterpret_cast<FlushProcessWriteBuffersFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "FlushProcessWriteBuffers")));
  return g_flush_process_write_buffers != nullptr;
}
bool barrier() {
  g_flush_process_write_buffers();
  return true;
}
#elif defined(__linux__)
long membarrier(int command) { return ::syscall(__NR_membarrier, command, 0u, 0); }

bool barrier_ready() {
  const long commands = membarrier(MEMBARRIER_CMD_QUERY);
  return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
         membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
bool barrier() { return membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0; }
#else
bool barrier_ready() { return false; }
bool barrier() { return false; }
#endif

// Whether marks are plain stores, decided by the first caller: every thread's first raise and
// every sweep ask, so the choice is made before any mark is set or read.
bool plain_marks() {
  static const bool plain = [] {
    const bool chosen = !kThreadSanitizer && !barrier_refused_by_environment() && barrier_ready();
    detail::g_plain_marks.store(chosen, std::memory_order_relaxed);
    return chosen;
  }();
  return plain;
}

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

}  // namespace

thread_local constinit std::atomic<const void*>* detail::t_first_mark = nullptr;

namespace {

// The calling thread's record, taken at its first raise. On Windows the thread's emulated TLS
// may have been freed and made anew by the time its last code runs, so a thread may take a
// second record then; both go on once it has ended.
ThreadRecord* this_thread_record() {
  if (t_record == nullptr) {
    t_record = acquire_record();
    detail::t_first_mark = &t_record->first.marks[0];
  }
  return t_record;
}

// The chunk after `chunk`, made when missing. The link is published before any mark in the
// new chunk is set, and both are seq_cst, so a sweep that must see such a mark sees the link
// (with plain marks, both come before the thread passes the sweep's barrier).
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
  constexpr size_t kMinimumBatch = 64;
  const auto next_batch = [&r] {
    r.sweep_at =
        r.retired.size() + 2 * g_mark_count.load(std::memory_order_relaxed) + kMinimumBatch;
  };
  // Plain marks are seen only once every thread has passed the barrier; should it fail, no
  // mark can be trusted to be seen, and nothing is freed.
  if (plain_marks() && !barrier()) {
    next_batch();
    return {};
  }
  const std::vector<const void*> marked = marked_objects();
  const auto unread = std::partition(r.retired.begin(), r.retired.end(), [&](const Retired& e) {
    return std::binary_search(marked.begin(), marked.end(), e.object);
  });
  std::vector<Retired> freed(unread, r.retired.end());
  r.retired.erase(unread, r.retired.end());
  next_batch();
  return freed;
}

void destroy_all(const std::vector<Retired>& freed) {
  for (const Retired& e : freed) e.destroy(e.object);
}

}  // namespace

// The first free mark of the thread's record, in a chunk made when all are taken.
Mark detail::enter_rarely() {
  plain_marks();
  MarkChunk* chunk = &this_thread_record()->first;
  for (;;) {
    for (auto& mark : chunk->marks) {
      if (mark.load(std::memory_order_relaxed) == nullptr) return {&mark};
    }
    chunk = next_chunk(chunk);
  }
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

bool uses_process_barrier() { return plain_marks(); }

std::size_t pending() {
  Reclaimer& r = reclaimer();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.retired.size();
}

}  // namespace corvane::reclaim
