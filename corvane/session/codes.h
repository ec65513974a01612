/// \file
/// Errors of the session layer as std::error_code, in two categories of corvane's own.
///
/// result_category() holds the result codes of ClassDeviceSDK and the vendor library: an
/// error's value is the code itself, unchanged (5005, 5011, ...), and its message is the
/// code's text from corvane/facade/result.h. session_category() holds what the session layer
/// itself refuses or reports (session_errc). Both are process-wide singletons; any thread.
#pragma once

#include "corvane/export.h"
// The standard headers after corvane/export.h, which stops a compile below C++20 first.
#include <cstdint>
#include <string>
#include <system_error>

namespace corvane {

/// What the session layer itself reports, in session_category().
enum class session_errc : int32_t {
  /// A DeviceSession is already open in this process: the vendor library is process-wide.
  session_exists = 1,
  /// The session was closed (or the request outlived it) before the operation could finish.
  closed = 2,
  /// The deadline passed first; what was waited for goes on.
  timed_out = 3,
  /// The request was cancelled: by Request::cancel() or by its stop token.
  cancelled = 4,
  /// A text holds a character that the encoding of its field (the C runtime's locale, or the
  /// ANSI code page for the local folder) cannot hold; nothing was sent.
  text_unrepresentable = 5,
  /// A text does not fit its field (511 bytes in the locale encoding); nothing was sent.
  text_too_long = 6,
  /// A text is not well-formed UTF-8, or holds a zero character; nothing was sent.
  invalid_text = 7,
  /// A protected file could not be decoded: the vendor's decoder or a file failed.
  decode_failed = 8,
  /// The request has already finished: no more voice chunks can be sent for it.
  request_finished = 9,
};

/// The category of session_errc; its name is "corvane.session".
[[nodiscard]] CORVANE_API const std::error_category& session_category() noexcept;

/// The category of ClassDeviceSDK's and the vendor library's result codes; its name is
/// "corvane.result". The value of an error is the result code; its message is
/// corvane::result_text() of it, such as "a required argument was absent; nothing was sent
/// (5005)".
[[nodiscard]] CORVANE_API const std::error_category& result_category() noexcept;

/// A session_errc as a std::error_code (found by argument-dependent lookup).
[[nodiscard]] CORVANE_API std::error_code make_error_code(session_errc e) noexcept;

/// A result code as a std::error_code in result_category(); the empty error_code for 0.
[[nodiscard]] CORVANE_API std::error_code result_error(int32_t code) noexcept;

}  // namespace corvane

/// \cond
// session_errc converts to std::error_code.
template <>
struct std::is_error_code_enum<corvane::session_errc> : std::true_type {};
/// \endcond
