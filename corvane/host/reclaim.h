// Safe reclamation of the handler lists that event slots replace.
//
// A raise marks its thread as reading for as long as it works on a list: it bumps a
// counter that belongs to that thread alone, so raises on many threads share no memory
// they write. A slot that replaces a list retires the old one; it is freed only once every
// thread that was reading at that moment has finished that raise. Retiring is done under
// the registry lock of the slot, never inside a raise's fast path, and never waits: a list
// that is still being read is freed by a later retire.
#pragma once

#include <cstdint>

namespace corvane::reclaim {

// Marks the calling thread as reading shared lists until destroyed. Nests: a handler that
// raises another event keeps the outer mark.
class ReadGuard final {
 public:
  ReadGuard();
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  struct ThreadRecord* record_;
};

// Frees `object` with `destroy` once no raise that could have seen it is still running.
// Must be called after the object was unpublished, with the registry lock held.
void retire(const void* object, void (*destroy)(const void*));

// Lists retired but not yet freed; for tests.
std::size_t pending();

}  // namespace corvane::reclaim
