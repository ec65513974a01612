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

// A reading mark of the calling thread: enter() gives the slot of the next nesting level
// (a handler that raises another event reads two lists at once), leave() clears it and
// gives the level back. Used through ReadGuard.
struct Mark {
  struct ThreadRecord* record;
  std::atomic<const void*>* slot;
};
Mark enter();
void leave(Mark mark);

// Loads the object published in `source` and keeps it from being freed until destroyed.
template <class T>
class ReadGuard final {
 public:
  explicit ReadGuard(const std::atomic<const T*>& source) : mark_(enter()) {
    const T* object = source.load(std::memory_order_acquire);
    for (;;) {
      // seq_cst pairs with the slot's seq_cst exchange and with the sweep's loads: either
      // the sweep sees this mark, or the second load finds the object already replaced.
      mark_.slot->store(object, std::memory_order_seq_cst);
      const T* again = source.load(std::memory_order_seq_cst);
      if (again == object) break;
      object = again;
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
