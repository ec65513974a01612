// The destination of one Windows-style conversion call: it counts every unit the text needs
// and writes whole characters while they fit, so one pass serves both the sizing call
// (no buffer) and the converting call. Once a character does not fit, nothing more is
// written and the call's result is 0, as Windows reports a destination that is too small.
#pragma once

#include <climits>
#include <cstddef>

namespace corvane::platform {

template <typename Unit>
class OutputBuffer {
 public:
  // dst may be null only with capacity 0, which is a sizing call.
  OutputBuffer(Unit* dst, size_t capacity) : dst_(dst), capacity_(capacity) {}

  // Adds one character of `n` units; it is written only if all of them fit.
  void put(const Unit* units, size_t n) {
    if (dst_ != nullptr && !overflow_) {
      if (count_ + n > capacity_) {
        overflow_ = true;
      } else {
        for (size_t i = 0; i < n; ++i) dst_[count_ + i] = units[i];
      }
    }
    count_ += n;
  }
  void put(Unit unit) { put(&unit, 1); }

  // Where `n` more units may be written straight into the destination, or null when they
  // might not fit (or this is a sizing call). The writer then calls advance with the units
  // it wrote, at most n.
  Unit* room_for(size_t n) {
    return dst_ != nullptr && !overflow_ && n <= capacity_ - count_ ? dst_ + count_ : nullptr;
  }
  void advance(size_t n) { count_ += n; }

  // The call's result: the units needed (sizing) or written; 0 when they did not fit.
  int result() const {
    if (overflow_ || count_ > static_cast<size_t>(INT_MAX)) return 0;
    return static_cast<int>(count_);
  }

 private:
  Unit* dst_;
  size_t capacity_;
  size_t count_ = 0;
  bool overflow_ = false;
};

}  // namespace corvane::platform
