// Host reference collections: the host list and the host byte array. Both are reached
// through shared handles (ListRef, ByteArrayRef); a null handle is "absent", and copying
// a handle never copies the collection. Neither is thread-safe: like the host's own
// collections, one thread at a time may change one. An index out of range throws
// std::out_of_range, the host's own error, which passes to the caller unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

// A host reference: a shared handle on a host object; null is "absent".
template <class T>
using Ref = std::shared_ptr<T>;

template <class T>
class List final {
 public:
  List() = default;
  List(std::initializer_list<T> items) : items_(items) {}

  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  const T& item(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) {
      throw std::out_of_range("host list index " + std::to_string(index) + " out of range");
    }
    return items_[static_cast<size_t>(index)];
  }
  void clear() { items_.clear(); }
  void add(T item) { items_.push_back(std::move(item)); }
  // Room for `count` items in all, so that adding up to that many allocates nothing more;
  // for the library filling a list whose size it knows. Changes nothing the host sees.
  void reserve(size_t count) { items_.reserve(count); }

 private:
  std::vector<T> items_;
};

template <class T>
using ListRef = Ref<List<T>>;

template <class T>
ListRef<T> make_list(std::initializer_list<T> items = {}) {
  return std::make_shared<List<T>>(items);
}

class ByteArray final {
 public:
  explicit ByteArray(size_t length) : bytes_(length) {}
  explicit ByteArray(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t length() const { return bytes_.size(); }
  uint8_t at(size_t index) const { return bytes_.at(index); }
  uint8_t& at(size_t index) { return bytes_.at(index); }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

using ByteArrayRef = Ref<ByteArray>;

}  // namespace corvane
