/// \file
/// The host string: nullable, immutable UTF-16 text. Absent and empty are different values
/// and stay different wherever a record stores or returns them. A present string is one heap
/// block holding a reference count, the length and the units, always followed by a zero unit;
/// the empty string and the absent one allocate nothing. Copies share the block and count it
/// atomically, so a string may be copied, read and dropped from any number of threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "corvane/export.h"

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace corvane {
namespace string_detail {

/// Whether the process has had only one thread so far. The C library clears the flag before a
/// second thread starts and never sets it again, so while it holds no other thread can touch a
/// count, which then needs no atomic instruction: the rule libstdc++'s shared_ptr follows.
/// Without such a flag every count is atomic. Internal to String.
inline bool single_threaded() noexcept {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

}  // namespace string_detail

/// A host string: UTF-16 text, or absent.
///
/// Thread safety: distinct objects: safe; shared objects: safe (immutable).
class CORVANE_API String final {
 public:
  /// The absent string.
  String() noexcept = default;
  /// Present strings; a null pointer gives the absent string.
  ///@{
  String(const std::u16string& text);  // NOLINT(google-explicit-constructor): host text converts
  String(std::u16string_view text);    // NOLINT(google-explicit-constructor)
  String(const char16_t* text);        // NOLINT(google-explicit-constructor)
  ///@}

  /// A new present string written in place: `fill(char16_t* units)` writes its units straight
  /// into the string's one allocation, which has room for `length` of them. A `fill` that
  /// returns a count wrote only that many (at most `length`), for a conversion that learns
  /// its length as it goes; one that returns nothing wrote all `length`. If `fill` throws,
  /// nothing is kept.
  template <class Fill>
  static String make(size_t length, Fill&& fill);

  /// Copies share the block; a moved-from string is absent.
  ///@{
  String(const String& other) noexcept : block_(other.block_) { retain(); }
  String(String&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  String& operator=(const String& other) noexcept {
    String(other).swap(*this);
    return *this;
  }
  String& operator=(String&& other) noexcept {
    String(std::move(other)).swap(*this);
    return *this;
  }
  ///@}
  ~String() { release(); }

  /// True for the absent string.
  bool is_absent() const noexcept { return block_ == nullptr; }
  /// The text; empty for the absent string. A present string's units are followed by a zero
  /// unit, so view().data() of a present string, empty or not, is zero-terminated.
  std::u16string_view view() const noexcept {
    return block_ ? std::u16string_view(units(block_), block_->length) : std::u16string_view();
  }
  /// The number of UTF-16 units; 0 for the absent string.
  size_t length() const noexcept { return block_ ? block_->length : 0; }
  /// True when there are no units: the empty and the absent string.
  bool empty() const noexcept { return length() == 0; }
  /// The unit at `i`, which must be below length().
  char16_t operator[](size_t i) const { return view()[i]; }

  /// Exchanges the two strings' texts.
  void swap(String& other) noexcept { std::swap(block_, other.block_); }

  /// True when both are absent, or both present with the same units.
  friend bool operator==(const String& a, const String& b) noexcept {
    if (a.block_ == b.block_) return true;
    return a.is_absent() == b.is_absent() && a.view() == b.view();
  }

 private:
  // The units follow the header in the same allocation. A count of zero marks the one
  // static block of the empty string, which is never counted or freed, so that threads
  // making empty strings write no memory they share.
  struct Block {
    std::atomic<size_t> references;
    size_t length;
  };
  static char16_t* units(Block* block) noexcept { return reinterpret_cast<char16_t*>(block + 1); }

  // Takes over a block whose one reference the caller held.
  enum AdoptTag { kAdopt };
  String(Block* block, AdoptTag) noexcept : block_(block) {}

  // A block with room for `length` units and the zero after them, counted once; throws
  // std::length_error for a length no block can hold, std::bad_alloc when memory is out.
  static Block* allocate(size_t length);
  static void free_block(Block* block) noexcept;
  // The string of `block` once its first `length` units are written: the empty string when
  // there are none, and a block of the right size when far fewer came than it has room for.
  static String finish(Block* block, size_t length);

  void retain() const noexcept {
    if (block_ == nullptr) return;
    std::atomic<size_t>& references = block_->references;
    const size_t count = references.load(std::memory_order_relaxed);
    if (count == 0) return;
    if (string_detail::single_threaded()) {
      references.store(count + 1, std::memory_order_relaxed);
    } else {
      references.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void release() noexcept {
    if (block_ == nullptr) return;
    std::atomic<size_t>& references = block_->references;
    const size_t count = references.load(std::memory_order_relaxed);
    if (count == 0) return;
    if (string_detail::single_threaded()) {
      if (count == 1) {
        free_block(block_);
      } else {
        references.store(count - 1, std::memory_order_relaxed);
      }
    } else if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      free_block(block_);
    }
  }

  Block* block_ = nullptr;
};

template <class Fill>
String String::make(size_t length, Fill&& fill) {
  if (length == 0) return finish(nullptr, 0);
  struct Owner {
    Block* block;
    ~Owner() {
      if (block != nullptr) free_block(block);
    }
  } owner{allocate(length)};
  size_t written = length;
  if constexpr (std::is_void_v<std::invoke_result_t<Fill&, char16_t*>>) {
    fill(units(owner.block));
  } else {
    written = static_cast<size_t>(fill(units(owner.block)));
  }
  return finish(std::exchange(owner.block, nullptr), written);
}

}  // namespace corvane
