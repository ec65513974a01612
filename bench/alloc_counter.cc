// The replaced global allocation functions of the bench binaries. The array, nothrow and
// sized forms all reach these two by the standard library's default definitions.
#include "bench/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace corvane::bench {
namespace {

constinit thread_local uint64_t counted = 0;
constinit thread_local int paused = 0;

void count_one() {
  if (paused == 0) ++counted;
}

}  // namespace

uint64_t allocations() { return counted; }

NotCounted::NotCounted() { ++paused; }
NotCounted::~NotCounted() { --paused; }

}  // namespace corvane::bench

void* operator new(std::size_t size) {
  corvane::bench::count_one();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t align) {
  corvane::bench::count_one();
  const auto alignment = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
