// One table of names per enumeration, looked up by value.
#include "corvane/session/to_string.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace corvane {
namespace {

using Names = std::initializer_list<std::pair<int32_t, std::string_view>>;

template <class E>
std::string name_of(E value, std::string_view type, Names names) {
  const auto number = static_cast<int32_t>(value);
  for (const auto& [v, name] : names) {
    if (v == number) return std::string(name);
  }
  return std::string(type) + "(" + std::to_string(number) + ")";
}

}  // namespace

std::string to_string(QZCA_RUN_MODE_CS value) {
  return name_of(value, "QZCA_RUN_MODE_CS",
                 {{0, "run_mode_default"}, {1, "run_mode_debug"}, {9, "run_mode_test_env"}});
}

std::string to_string(QZCA_CHAT_TYPE_CS value) {
  return name_of(value, "QZCA_CHAT_TYPE_CS",
                 {{0, "qzca_chat_via_voice"},
                  {1, "qzca_chat_via_text"},
                  {2, "qzca_chat_only_tts"},
                  {3, "qzca_chat_via_intent"},
                  {4, "qzca_chat_via_wakeup_check"}});
}

std::string to_string(QZCA_EVENT_CS value) {
  return name_of(value, "QZCA_EVENT_CS",
                 {{0, "qzca_event_on_idle"},
                  {1, "qzca_event_on_request_start"},
                  {2, "qzca_event_on_speak"},
                  {3, "qzca_event_on_silent"},
                  {4, "qzca_event_on_recognize"},
                  {5, "qzca_event_on_response"},
                  {6, "qzca_event_on_tts"},
                  {7, "qzca_event_on_response_intermediate"},
                  {8, "qzca_event_on_iot_info"}});
}

std::string to_string(QZCA_WAKEUP_PROFILE_CS value) {
  return name_of(value, "QZCA_WAKEUP_PROFILE_CS",
                 {{0, "qzca_wakeup_profile_far"}, {1, "qzca_wakeup_profile_near"}});
}

std::string to_string(QZCA_WAKEUP_TYPE_CS value) {
  return name_of(value, "QZCA_WAKEUP_TYPE_CS",
                 {{0, "qzca_wakeup_type_local"},
                  {1, "qzca_wakeup_type_cloud"},
                  {2, "qzca_wakeup_type_local_with_text"},
                  {3, "qzca_wakeup_type_free"}});
}

std::string to_string(QZCA_RESOURCE_FORMAT_CS value) {
  return name_of(value, "QZCA_RESOURCE_FORMAT_CS",
                 {{0, "qzca_resource_url"},
                  {1, "qzca_resource_text"},
                  {2, "qzca_resource_tts_id"},
                  {3, "qzca_resource_tts_url"},
                  {4, "qzca_resource_location"},
                  {5, "qzca_resource_command"},
                  {6, "qzca_resource_intent"},
                  {7, "qzca_resource_remind"},
                  {89, "qzca_resource_local"},
                  {99, "qzca_resource_unknown"}});
}

std::string to_string(QZCA_PLAYLIST_ACTION_CS value) {
  return name_of(value, "QZCA_PLAYLIST_ACTION_CS",
                 {{0, "qzca_playlist_replace_all"},
                  {1, "qzca_playlist_enqueue_front"},
                  {2, "qzca_playlist_enqueue_back"},
                  {3, "qzca_playlist_replace_enqueue"},
                  {4, "qzca_playlist_update_enqueue"},
                  {6, "qzca_playlist_remove"}});
}

std::string to_string(QZCA_AUDIO_DATA_FORMAT_CS value) {
  return name_of(
      value, "QZCA_AUDIO_DATA_FORMAT_CS",
      {{0, "qzca_audio_data_pcm"}, {1, "qzca_audio_data_silk"}, {2, "qzca_audio_data_opus"}});
}

std::string to_string(QZCA_WORDS_TYPE_CS value) {
  return name_of(value, "QZCA_WORDS_TYPE_CS",
                 {{0, "qzca_words_cmd"}, {1, "qzca_words_contact"}, {2, "qzca_words_user_json"}});
}

std::string to_string(LogLevel value) {
  return name_of(value, "LogLevel",
                 {{1, "error"}, {2, "warning"}, {3, "info"}, {4, "debug"}, {5, "trace"}});
}

std::string to_string(session_errc value) {
  return name_of(value, "session_errc",
                 {{1, "session_exists"},
                  {2, "closed"},
                  {3, "timed_out"},
                  {4, "cancelled"},
                  {5, "text_unrepresentable"},
                  {6, "text_too_long"},
                  {7, "invalid_text"},
                  {8, "decode_failed"},
                  {9, "request_finished"}});
}

std::string to_string(TextFit value) {
  return name_of(value, "TextFit", {{0, "kAsIs"}, {1, "kUnrepresentable"}, {2, "kTooLong"}});
}

}  // namespace corvane
