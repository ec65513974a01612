/// \file
/// Host reference collections: the host list and the host byte array. Both are reached
/// through shared handles (ListRef, ByteArrayRef); a null handle is "absent", and copying
/// a handle never copies the collection. Neither is thread-safe: like the host's own
/// collections, one thread at a time may change one. An index out of range throws
/// std::out_of_range, the host's own error, which passes to the caller unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

/// A host reference: a shared handle on a host object; null is "absent".
template <class T>
using Ref = std::shared_ptr<T>;

/// The host list: an ordered list of T (host strings, or Ref<> handles on records).
///
/// Thread safety: distinct objects: safe; shared objects: unsafe while one thread changes it.
template <class T>
class List final {
 public:
  /// The empty list.
  List() = default;
  /// A list of `items`, in order.
  List(std::initializer_list<T> items) : items_(items) {}

  /// The number of items.
  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  /// The item at `index`; std::out_of_range for an index below 0 or from count() on.
  const T& item(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) {
      throw std::out_of_range("host list index " + std::to_string(index) + " out of range");
    }
    return items_[static_cast<size_t>(index)];
  }
  /// Removes every item.
  void clear() { items_.clear(); }
  /// Adds `item` at the end.
  void add(T item) { items_.push_back(std::move(item)); }
  /// Room for `count` items in all, so that adding up to that many allocates nothing more;
  /// for the library filling a list whose size it knows. Changes nothing the host sees.
  void reserve(size_t count) { items_.reserve(count); }

 private:
  std::vector<T> items_;
};

/// A shared handle on a host list; null is the absent list.
template <class T>
using ListRef = Ref<List<T>>;

/// A new host list holding `items`.
template <class T>
ListRef<T> make_list(std::initializer_list<T> items = {}) {
  return std::make_shared<List<T>>(items);
}

/// The host byte array: a counted array of bytes, such as the bytes of a request.
///
/// Thread safety: distinct objects: safe; shared objects: unsafe while one thread changes it.
class ByteArray final {
 public:
  /// `length` zero bytes.
  explicit ByteArray(size_t length) : bytes_(length) {}
  /// Holding `bytes`.
  explicit ByteArray(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  /// The number of bytes.
  size_t length() const { return bytes_.size(); }
  /// The byte at `index`; std::out_of_range from length() on.
  uint8_t at(size_t index) const { return bytes_.at(index); }
  /// The byte at `index`, to change; std::out_of_range from length() on.
  uint8_t& at(size_t index) { return bytes_.at(index); }
  /// The first byte of length() bytes.
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

/// A shared handle on a host byte array; null is the absent array.
using ByteArrayRef = Ref<ByteArray>;

}  // namespace corvane
