/// \file
/// fmt formatters for what a host prints: host strings (as UTF-8), every enumeration (by
/// to_string) and log records ("info device StandIn::init (stand_in.cc:230): text").
/// Header-only; installed when corvane was built where fmt (Debian's libfmt-dev) was found.
///
///   fmt::print("{} said {}\n", event.event, event.response->Getrsp_text());
#pragma once

#include "corvane/export.h"
// The standard and fmt headers after corvane/export.h, which stops a compile below C++20.
#include <fmt/format.h>

#include <string>
#include <string_view>

#include "corvane/host/string.h"
#include "corvane/host/utf8.h"
#include "corvane/session/log.h"
#include "corvane/session/to_string.h"

namespace corvane::fmt_detail {

/// Formats a value through a text of it, with the options of a string ("{:>20}").
template <class T>
struct TextFormatter : fmt::formatter<std::string_view> {
  /// The text, formatted as a string.
  template <class FormatContext>
  auto format(const T& value, FormatContext& ctx) const {
    const std::string text = text_of(value);
    return fmt::formatter<std::string_view>::format(text, ctx);
  }

 private:
  static std::string text_of(const String& s) { return to_utf8(s); }
  static std::string text_of(const LogRecord& r) {
    return to_string(r.level) + " " + r.tag + " " + r.function + " (" + r.file + ":" +
           std::to_string(r.line) + "): " + r.text;
  }
  template <class E>
  static std::string text_of(E e) {
    return to_string(e);
  }
};

}  // namespace corvane::fmt_detail

/// \cond
// The formatters: fmt::formatter<T> for each T, through fmt_detail::TextFormatter.
// A host string as its UTF-8 text; the absent string as the empty text.
template <>
struct fmt::formatter<corvane::String> : corvane::fmt_detail::TextFormatter<corvane::String> {};
// A log record: level, tag, function, file and line, then the text.
template <>
struct fmt::formatter<corvane::LogRecord> : corvane::fmt_detail::TextFormatter<corvane::LogRecord> {
};
template <>
struct fmt::formatter<corvane::QZCA_RUN_MODE_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_RUN_MODE_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_CHAT_TYPE_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_CHAT_TYPE_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_EVENT_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_EVENT_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_WAKEUP_PROFILE_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_WAKEUP_PROFILE_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_WAKEUP_TYPE_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_WAKEUP_TYPE_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_RESOURCE_FORMAT_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_RESOURCE_FORMAT_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_PLAYLIST_ACTION_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_PLAYLIST_ACTION_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_AUDIO_DATA_FORMAT_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_AUDIO_DATA_FORMAT_CS> {};
template <>
struct fmt::formatter<corvane::QZCA_WORDS_TYPE_CS>
    : corvane::fmt_detail::TextFormatter<corvane::QZCA_WORDS_TYPE_CS> {};
template <>
struct fmt::formatter<corvane::LogLevel> : corvane::fmt_detail::TextFormatter<corvane::LogLevel> {};
template <>
struct fmt::formatter<corvane::session_errc>
    : corvane::fmt_detail::TextFormatter<corvane::session_errc> {};
template <>
struct fmt::formatter<corvane::TextFit> : corvane::fmt_detail::TextFormatter<corvane::TextFit> {};
/// \endcond
