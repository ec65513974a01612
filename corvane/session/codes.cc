// The two categories: one text per session_errc, and result_text() for every result code.
#include "corvane/session/codes.h"

#include "corvane/facade/result.h"

namespace corvane {
namespace {

// Turns plain integers into std::error_code values that can explain themselves. make_error_code()
// and result_error() pair a number with one of two category objects, and the text is looked up
// only when message() is called. Session texts come from the switch below, while result texts are
// delegated to result_text(). std::error_code compares categories by address, so each accessor
// must keep returning the same object.
class SessionCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "corvane.session"; }
  std::string message(int value) const override {
    switch (static_cast<session_errc>(value)) {
      case session_errc::session_exists:
        return "a device session is already open in this process";
      case session_errc::closed:
        return "the device session is closed";
      case session_errc::timed_out:
        return "the deadline passed";
      case session_errc::cancelled:
        return "the request was cancelled";
      case session_errc::text_unrepresentable:
        return "the text holds a character its encoding cannot hold; nothing was sent";
      case session_errc::text_too_long:
        return "the text is too long for its field; nothing was sent";
      case session_errc::invalid_text:
        return "the text is not well-formed UTF-8 or holds a zero character; nothing was sent";
      case session_errc::decode_failed:
        return "the file could not be decoded";
      case session_errc::request_finished:
        return "the request has already finished";
    }
    // Reached by a value without an enumerator, such as 77. With no default label in the switch,
    // compilers that check enum switches can point out a new enumerator lacking a text.
    return "unknown session error " + std::to_string(value);
  }
};

class ResultCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "corvane.result"; }
  std::string message(int value) const override { return result_text(value); }
};

}  // namespace

const std::error_category& session_category() noexcept {
  static const SessionCategory category;
  return category;
}

const std::error_category& result_category() noexcept {
  static const ResultCategory category;
  return category;
}

std::error_code make_error_code(session_errc e) noexcept {
  return {static_cast<int>(e), session_category()};
}

std::error_code result_error(int32_t code) noexcept {
  // A zero in result_category() would also test false, but would not equal a default
  // std::error_code, whose category is std::system_category().
  if (code == result::kOk) return {};
  return {code, result_category()};
}

}  // namespace corvane
