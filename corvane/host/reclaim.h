// Safe reclamation of the handler lists that event slots replace.
//
// A raise protects the list it reads by writing its address into a slot of a record that
// belongs to the raising thread alone, so raises on many threads share no memory they
// write. A slot that replaces a list retires the old one, which is freed once no thread's
// record names it. Retiring may be called from any thread, under any lock of the caller's
// or none, and never waits: lists are swept in batches, each sweep reading every thread's
// record once, so a change costs the same however many lists are waiting, and what waits
// is bounded by the number of raises under way, not by how long they take. A thread may raise
// until it has ended, from its thread_local and pthread-key destructors too (on Windows, from
// fiber-local callbacks and DLL notifications of its exit).
#pragma once

#include <atomic>
#include <cstddef>

namespace corvane::reclaim {

// A reading mark of the calling thread: a slot of its record that holds the object a raise
// reads, free while it holds null. enter() gives the first free one (a handler that raises
// another event reads two lists at once), leave() frees it again. Used through ReadGuard.
// A raise that finds its source empty leaves its mark null: it reads nothing and calls
// nothing, so no raise nests inside it.
struct Mark {
  std::atomic<const void*>* slot;
};

namespace detail {
// The first mark of the calling thread's record; null before the thread's first raise.
extern thread_local constinit std::atomic<const void*>* t_first_mark;
// enter() for a thread's first raise and for a nested one.
Mark enter_rarely();
}  // namespace detail

// The common case, an outermost raise on a thread that has raised before, is a load and a
// compare here, with no call and no count of nesting kept in memory: a count that every raise
// reads and writes back makes each raise wait for the last one's store.
inline Mark enter() {
  std::atomic<const void*>* first = detail::t_first_mark;
  if (first != nullptr && first->load(std::memory_order_relaxed) == nullptr) [[likely]] {
    return {first};
  }
  return detail::enter_rarely();
}

inline void leave(Mark mark) {
  // Release: this raise's reads of the object come before any sweep that sees the mark gone.
  mark.slot->store(nullptr, std::memory_order_release);
}

// How a raise's mark is ordered before its second load of the source, chosen once per
// process before its first raise or sweep.
//
// With the process barrier, the mark is a plain store that only the compiler keeps in
// place, and every sweep pays instead: before it reads the marks it makes every thread of
// the process pass a full memory barrier (membarrier's private expedited command on Linux,
// FlushProcessWriteBuffers on Windows). Each raise then either had its mark stored before its
// thread passed that barrier, so that the sweep sees it, or makes its second load after the
// barrier, which finds the object already replaced. Without one, the mark is a sequentially
// consistent store, paired with the sweeps' sequentially consistent loads. The barrier is not
// taken where the system lacks it or refuses it (an old kernel, a seccomp filter, Wine,
// whose FlushProcessWriteBuffers does nothing), in a ThreadSanitizer build (which does not
// know such barriers), or when the environment variable CORVANE_NO_PROCESS_BARRIER is set
// to anything but 0 (read once; the tests run both ways with it).
bool uses_process_barrier();

namespace detail {
// uses_process_barrier(), for the raise's inline path: false until decided, and every
// thread's first raise decides it in enter(), before the thread reads it here.
extern std::atomic<bool> g_plain_marks;
}  // namespace detail

// Loads the object published in `source` and keeps it from being freed until destroyed.
template <class T>
class ReadGuard final {
 public:
  explicit ReadGuard(const std::atomic<const T*>& source) : mark_(enter()) {
    const T* object = source.load(std::memory_order_acquire);
    // Either the sweep sees this mark, or the second load finds the object already replaced
    // (see uses_process_barrier()).
    if (detail::g_plain_marks.load(std::memory_order_relaxed)) {
      for (;;) {
        mark_.slot->store(object, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const T* again = source.load(std::memory_order_acquire);
        if (again == object) break;
        object = again;
      }
    } else {
      for (;;) {
        // seq_cst pairs with the slot's seq_cst exchange and with the sweep's loads.
        mark_.slot->store(object, std::memory_order_seq_cst);
        const T* again = source.load(std::memory_order_seq_cst);
        if (again == object) break;
        object = again;
      }
    }
    object_ = object;
  }
  ~ReadGuard() { leave(mark_); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

  const T* get() const { return object_; }

 private:
  const Mark mark_;
  const T* object_;
};

// Frees `object` with `destroy` once no raise reads it. Call it after the object was
// unpublished, from any thread; `destroy` runs on the thread of some later retire or
// collect, with no lock of the reclaimer held, so it may itself retire.
void retire(const void* object, void (*destroy)(const void*));

// Frees now every retired object that no raise reads, and gives how many stay retired.
// Retiring does this on its own in batches; for tests, and for a host that wants the memory
// back at once.
std::size_t collect();

// Objects retired and not yet freed.
std::size_t pending();

}  // namespace corvane::reclaim
