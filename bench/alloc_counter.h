// Heap allocation counting for the benchmarks: the bench binaries replace the global
// operator new, which counts every allocation made through it on the calling thread. Every
// allocation of the library and of the standard library's containers goes through it. Each
// thread has its own count, so a benchmark reads the allocations of its own work only.
#pragma once

#include <cstdint>

namespace corvane::bench {

// Allocations made on this thread so far, not counting those made while a NotCounted
// object was alive on it.
uint64_t allocations();

// Leaves out the allocations made on this thread during its lifetime, such as those of a
// stand-in vendor call, which are not the library's.
class NotCounted final {
 public:
  NotCounted();
  ~NotCounted();
  NotCounted(const NotCounted&) = delete;
  NotCounted& operator=(const NotCounted&) = delete;
};

// The average number of allocations one call of `work` makes, over `times` calls.
template <class Work>
double allocations_per_call(Work&& work, int times = 1000) {
  const uint64_t before = allocations();
  for (int i = 0; i < times; ++i) work();
  return static_cast<double>(allocations() - before) / times;
}

}  // namespace corvane::bench
