/// \file
/// Result<T>: the value of a session operation that succeeded, or the std::error_code of one
/// that failed; never both and never neither. It is [[nodiscard]], so a result that is
/// ignored is a compiler warning. Result<void> carries only the error. Test success by the
/// Result itself (or `!error()`), not by comparing error() with `std::error_code()`: in the
/// Windows build every module linked with -static has its own std::system_category(), so an
/// empty error_code made in corvane.dll does not compare equal to one made in the host.
///
/// A Result is a plain value: copyable when T is, movable, and safe to read from several
/// threads at once when nothing changes it.
#pragma once

#include "corvane/export.h"
// The standard headers after corvane/export.h, which stops a compile below C++20 first.
#include <optional>
#include <system_error>
#include <utility>

#include "corvane/session/codes.h"

namespace corvane {

/// A value of type T, or the error that took its place.
///
/// Thread safety: distinct objects: safe; shared objects: safe to read at once, unsafe
/// while one thread changes it.
template <class T>
class [[nodiscard]] Result {
 public:
  /// Success, holding `value`.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  /// Failure with `error`, which must not be the empty error_code.
  Result(std::error_code error) : error_(error) {}  // NOLINT(google-explicit-constructor)
  /// Failure with a session_errc.
  Result(session_errc error) : error_(error) {}  // NOLINT(google-explicit-constructor)

  /// True when it holds a value.
  bool has_value() const noexcept { return value_.has_value(); }
  /// True when it holds a value.
  explicit operator bool() const noexcept { return has_value(); }

  /// The value; throws std::system_error with the error when there is none.
  T& value() & {
    check();
    return *value_;
  }
  /// The value; throws std::system_error with the error when there is none.
  const T& value() const& {
    check();
    return *value_;
  }
  /// The value, moved out; throws std::system_error with the error when there is none.
  T&& value() && {
    check();
    return std::move(*value_);
  }
  /// The value, which must be there.
  T& operator*() & noexcept { return *value_; }
  /// The value, which must be there.
  const T& operator*() const& noexcept { return *value_; }
  /// The value's members, which must be there.
  T* operator->() noexcept { return &*value_; }
  /// The value's members, which must be there.
  const T* operator->() const noexcept { return &*value_; }

  /// The error; the empty error_code when it holds a value.
  std::error_code error() const noexcept { return error_; }

 private:
  void check() const {
    if (!value_) throw std::system_error(error_);
  }

  std::optional<T> value_;
  std::error_code error_;
};

/// Success or the error of an operation that gives no value.
///
/// Thread safety: distinct objects: safe; shared objects: safe to read at once.
template <>
class [[nodiscard]] Result<void> {
 public:
  /// Success.
  Result() = default;
  /// Failure with `error`; the empty error_code is success.
  Result(std::error_code error) : error_(error) {}  // NOLINT(google-explicit-constructor)
  /// Failure with a session_errc.
  Result(session_errc error) : error_(error) {}  // NOLINT(google-explicit-constructor)

  /// True on success.
  bool has_value() const noexcept { return !error_; }
  /// True on success.
  explicit operator bool() const noexcept { return has_value(); }
  /// Throws std::system_error with the error on failure.
  void value() const {
    if (error_) throw std::system_error(error_);
  }
  /// The error; the empty error_code on success.
  std::error_code error() const noexcept { return error_; }

 private:
  std::error_code error_;
};

}  // namespace corvane
