// The staging of a request's bytes for one call of quorin_request. A request of up to
// kFixedSize bytes is copied into a zero-filled buffer inside the object, so it costs no heap
// allocation and, below kFixedSize, is followed by a zero byte; a longer one is copied into
// one heap buffer of exactly its length, not zero-filled, freed with the object. Lives on
// the stack of the operation that sends it, on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvane/host/list.h"

namespace corvane {

class StagingBuffer final {
 public:
  static constexpr size_t kFixedSize = 2048;

  // Copies bytes 0 to length - 1 of `raw`. A length beyond the array throws the host's index
  // error, std::out_of_range, before anything is allocated.
  StagingBuffer(const ByteArray& raw, uint32_t length);
  StagingBuffer(const StagingBuffer&) = delete;
  StagingBuffer& operator=(const StagingBuffer&) = delete;

  const char* data() const { return heap_ ? heap_.get() : fixed_; }
  bool on_heap() const { return heap_ != nullptr; }

 private:
  std::unique_ptr<char[]> heap_;
  char fixed_[kFixedSize];  // zero-filled only when it is the one used
};

}  // namespace corvane
