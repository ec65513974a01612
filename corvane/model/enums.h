// The host enumerations: request kinds, conversation events, wake-up settings, resource
// formats, playlist actions, audio formats, word-list kinds and run modes. Each is a scoped
// enumeration over a signed 32-bit integer whose member values are also the vendor library's
// values, so a value crosses to and from the vendor library as the same integer. The gaps
// between members are deliberate; a field or argument of one of these types holds any
// 32-bit value, named or not, and the library never checks or translates it.
#pragma once

#include <cstdint>

namespace corvane {

enum class QZCA_RUN_MODE_CS : int32_t {
  run_mode_default = 0,
  run_mode_debug = 1,
  run_mode_test_env = 9,
};

enum class QZCA_CHAT_TYPE_CS : int32_t {
  qzca_chat_via_voice = 0,
  qzca_chat_via_text = 1,
  qzca_chat_only_tts = 2,
  qzca_chat_via_intent = 3,
  qzca_chat_via_wakeup_check = 4,
};

enum class QZCA_EVENT_CS : int32_t {
  qzca_event_on_idle = 0,
  qzca_event_on_request_start = 1,
  qzca_event_on_speak = 2,
  qzca_event_on_silent = 3,
  qzca_event_on_recognize = 4,
  qzca_event_on_response = 5,
  qzca_event_on_tts = 6,
  qzca_event_on_response_intermediate = 7,
  qzca_event_on_iot_info = 8,
};

enum class QZCA_WAKEUP_PROFILE_CS : int32_t {
  qzca_wakeup_profile_far = 0,
  qzca_wakeup_profile_near = 1,
};

enum class QZCA_WAKEUP_TYPE_CS : int32_t {
  qzca_wakeup_type_local = 0,
  qzca_wakeup_type_cloud = 1,
  qzca_wakeup_type_local_with_text = 2,
  qzca_wakeup_type_free = 3,
};

enum class QZCA_RESOURCE_FORMAT_CS : int32_t {
  qzca_resource_url = 0,
  qzca_resource_text = 1,
  qzca_resource_tts_id = 2,
  qzca_resource_tts_url = 3,
  qzca_resource_location = 4,
  qzca_resource_command = 5,
  qzca_resource_intent = 6,
  qzca_resource_remind = 7,
  qzca_resource_local = 89,
  qzca_resource_unknown = 99,
};

enum class QZCA_PLAYLIST_ACTION_CS : int32_t {
  qzca_playlist_replace_all = 0,
  qzca_playlist_enqueue_front = 1,
  qzca_playlist_enqueue_back = 2,
  qzca_playlist_replace_enqueue = 3,
  qzca_playlist_update_enqueue = 4,
  qzca_playlist_remove = 6,
};

enum class QZCA_AUDIO_DATA_FORMAT_CS : int32_t {
  qzca_audio_data_pcm = 0,
  qzca_audio_data_silk = 1,
  qzca_audio_data_opus = 2,
};

enum class QZCA_WORDS_TYPE_CS : int32_t {
  qzca_words_cmd = 0,
  qzca_words_contact = 1,
  qzca_words_user_json = 2,
};

}  // namespace corvane
