// The fuzzer's bytes, read front to back. Every read succeeds: past the end it gives zeros
// and empty runs, so a short input is simply a run that makes fewer choices, and a seed can
// be written by hand (one byte picks a case, the bytes after it are the case's data).
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::fuzzing {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return size_ - pos_; }

  uint8_t u8() { return empty() ? 0 : data_[pos_++]; }
  bool flag() { return (u8() & 1) != 0; }
  // Little-endian, as the bytes of a native record hold it.
  template <class T>
  T number() {
    T value{};
    const size_t n = std::min(sizeof(T), remaining());
    std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }
  // A value in [0, bound): small inputs pick small values.
  size_t below(size_t bound) { return bound == 0 ? 0 : u8() % bound; }

  // Up to `n` bytes (fewer at the end of the input).
  std::string_view bytes(size_t n) {
    n = std::min(n, remaining());
    std::string_view run(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return run;
  }
  // A run whose length is the next byte (at most `max`).
  std::string_view counted(size_t max = 255) { return bytes(std::min<size_t>(u8(), max)); }
  // Fills `size` bytes of `dst` from the input; what the input lacks stays as it was.
  void fill(void* dst, size_t size) {
    const std::string_view run = bytes(size);
    std::memcpy(dst, run.data(), run.size());
  }
  // The rest of the input.
  std::string_view rest() { return bytes(remaining()); }

  // UTF-16 units, two bytes each, little-endian.
  std::u16string units(size_t max_units) {
    std::u16string text;
    while (text.size() < max_units && remaining() >= 2) text += number<char16_t>();
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A C string the vendor library hands over: null, or zero-terminated bytes (which may hold
// zeros of their own) in a heap block of exactly their size, so a read past the terminator
// is caught by AddressSanitizer.
class CString {
 public:
  CString() = default;
  explicit CString(std::string_view text) : storage_(std::make_unique<char[]>(text.size() + 1)) {
    std::memcpy(storage_.get(), text.data(), text.size());
  }
  // Null one time in eight; otherwise a counted run of the input.
  static CString from(Input& in) {
    if (in.below(8) == 0) return CString();
    return CString(in.counted());
  }

  const char* get() const { return storage_.get(); }
  // The text up to its first zero byte; empty for null.
  std::string_view text() const {
    return storage_ ? std::string_view(storage_.get()) : std::string_view();
  }

 private:
  std::unique_ptr<char[]> storage_;
};

// An array of exactly `n` zero-filled native records on the heap, as the vendor library hands
// one over beside a count: a read past its end is caught by AddressSanitizer. With n == 0 the
// pointer is still a valid one, but its one element is poisoned, so that reading what the
// count says is not there is caught too.
template <class T>
struct NativeArrayDeleter {
  void operator()(T* p) const {
    ASAN_UNPOISON_MEMORY_REGION(p, sizeof(T));
    delete[] p;
  }
};
template <class T>
using NativeArray = std::unique_ptr<T[], NativeArrayDeleter<T>>;

template <class T>
NativeArray<T> native_array(size_t n) {
  NativeArray<T> array(new T[std::max<size_t>(n, 1)]());
  if (n == 0) ASAN_POISON_MEMORY_REGION(array.get(), sizeof(T));
  return array;
}

}  // namespace corvane::fuzzing
