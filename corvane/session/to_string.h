/// \file
/// to_string for every enumeration a host meets: the host model's nine, the log levels, the
/// session layer's errors and the outgoing-text fits. Each gives the member's name as it is
/// written in C++ ("qzca_event_on_response", "error"); a value without a member gives the
/// type's name and the number ("QZCA_EVENT_CS(20)"), since every enumeration may carry any
/// value. Pure functions over constant tables; any thread.
#pragma once

#include "corvane/export.h"
// The standard headers after corvane/export.h, which stops a compile below C++20 first.
#include <string>

#include "corvane/facade/outgoing_text.h"
#include "corvane/model/enums.h"
#include "corvane/session/codes.h"
#include "corvane/session/log.h"

namespace corvane {

/// The member's name, such as "run_mode_debug", or "QZCA_RUN_MODE_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_RUN_MODE_CS value);
/// The member's name, such as "qzca_chat_via_text", or "QZCA_CHAT_TYPE_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_CHAT_TYPE_CS value);
/// The member's name, such as "qzca_event_on_response", or "QZCA_EVENT_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_EVENT_CS value);
/// The member's name, such as "qzca_wakeup_profile_near", or "QZCA_WAKEUP_PROFILE_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_WAKEUP_PROFILE_CS value);
/// The member's name, such as "qzca_wakeup_type_cloud", or "QZCA_WAKEUP_TYPE_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_WAKEUP_TYPE_CS value);
/// The member's name, such as "qzca_resource_url", or "QZCA_RESOURCE_FORMAT_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_RESOURCE_FORMAT_CS value);
/// The member's name, such as "qzca_playlist_remove", or "QZCA_PLAYLIST_ACTION_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_PLAYLIST_ACTION_CS value);
/// The member's name, such as "qzca_audio_data_opus", or "QZCA_AUDIO_DATA_FORMAT_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_AUDIO_DATA_FORMAT_CS value);
/// The member's name, such as "qzca_words_contact", or "QZCA_WORDS_TYPE_CS(N)".
[[nodiscard]] CORVANE_API std::string to_string(QZCA_WORDS_TYPE_CS value);
/// The level's name ("error", "warning", "info", "debug", "trace"), or "LogLevel(N)".
[[nodiscard]] CORVANE_API std::string to_string(LogLevel value);
/// The member's name, such as "timed_out", or "session_errc(N)".
[[nodiscard]] CORVANE_API std::string to_string(session_errc value);
/// The member's name ("kAsIs", "kUnrepresentable", "kTooLong"), or "TextFit(N)".
[[nodiscard]] CORVANE_API std::string to_string(TextFit value);

}  // namespace corvane
