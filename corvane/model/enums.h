/// \file
/// The host enumerations: request kinds, conversation events, wake-up settings, resource
/// formats, playlist actions, audio formats, word-list kinds and run modes. Each is a scoped
/// enumeration over a signed 32-bit integer whose member values are also the vendor library's
/// values, so a value crosses to and from the vendor library as the same integer. The gaps
/// between members are deliberate; a field or argument of one of these types holds any
/// 32-bit value, named or not, and the library never checks or translates it.
#pragma once

#include <cstdint>

namespace corvane {

/// The device's run mode: the `run_mode` of _device_init, passed there as a plain integer.
enum class QZCA_RUN_MODE_CS : int32_t {
  run_mode_default = 0,   ///< the ordinary mode
  run_mode_debug = 1,     ///< the debug mode
  run_mode_test_env = 9,  ///< the vendor's test environment
};

/// The kind of a request: the `type` of _quorin_request.
enum class QZCA_CHAT_TYPE_CS : int32_t {
  qzca_chat_via_voice = 0,         ///< voice: the bytes are audio
  qzca_chat_via_text = 1,          ///< text: the bytes are the UTF-8 text
  qzca_chat_only_tts = 2,          ///< text to be spoken (TTS) only
  qzca_chat_via_intent = 3,        ///< an intent
  qzca_chat_via_wakeup_check = 4,  ///< a check of the wake-up word
};

/// The conversation event of a callBackOnRequest: the request's step that the vendor library
/// reports (see docs/requests.md for the order).
enum class QZCA_EVENT_CS : int32_t {
  qzca_event_on_idle = 0,                   ///< the request's last event; it carries no record
  qzca_event_on_request_start = 1,          ///< the request has started
  qzca_event_on_speak = 2,                  ///< speech began (voice requests)
  qzca_event_on_silent = 3,                 ///< speech ended (voice requests)
  qzca_event_on_recognize = 4,              ///< the request was understood: `request_text` holds it
  qzca_event_on_response = 5,               ///< a response, with its resource groups
  qzca_event_on_tts = 6,                    ///< text to speech
  qzca_event_on_response_intermediate = 7,  ///< an intermediate response
  qzca_event_on_iot_info = 8,               ///< information for connected (IoT) devices
};

/// How far the speaker is from the device: the `wakeup_profile` of a request context.
enum class QZCA_WAKEUP_PROFILE_CS : int32_t {
  qzca_wakeup_profile_far = 0,   ///< far field
  qzca_wakeup_profile_near = 1,  ///< near field
};

/// How the device was woken: the `wakeup_type` of a request context.
enum class QZCA_WAKEUP_TYPE_CS : int32_t {
  qzca_wakeup_type_local = 0,            ///< by the device itself
  qzca_wakeup_type_cloud = 1,            ///< by the service
  qzca_wakeup_type_local_with_text = 2,  ///< by the device, with the wake-up word as text
  qzca_wakeup_type_free = 3,             ///< without a wake-up word
};

/// What a response resource holds: the `format` of QZCA_PARAM_RESOURCE_CS.
enum class QZCA_RESOURCE_FORMAT_CS : int32_t {
  qzca_resource_url = 0,       ///< a URL to play
  qzca_resource_text = 1,      ///< a text
  qzca_resource_tts_id = 2,    ///< the id of a spoken text
  qzca_resource_tts_url = 3,   ///< the URL of a spoken text
  qzca_resource_location = 4,  ///< a location
  qzca_resource_command = 5,   ///< a command
  qzca_resource_intent = 6,    ///< an intent
  qzca_resource_remind = 7,    ///< a reminder
  qzca_resource_local = 89,    ///< a resource on the device
  qzca_resource_unknown = 99,  ///< a resource of no known format
};

/// What a response does to the playlist: the `play_behavior` of QZCA_PARAM_RESPONSE_CS.
enum class QZCA_PLAYLIST_ACTION_CS : int32_t {
  qzca_playlist_replace_all = 0,      ///< replaces the whole playlist
  qzca_playlist_enqueue_front = 1,    ///< adds to its front
  qzca_playlist_enqueue_back = 2,     ///< adds to its back
  qzca_playlist_replace_enqueue = 3,  ///< replaces what is queued
  qzca_playlist_update_enqueue = 4,   ///< updates what is queued
  qzca_playlist_remove = 6,           ///< removes from it
};

/// The coding of audio data: the `format` of QZCA_PARAM_AUDIO_DATA_CS.
enum class QZCA_AUDIO_DATA_FORMAT_CS : int32_t {
  qzca_audio_data_pcm = 0,   ///< PCM
  qzca_audio_data_silk = 1,  ///< SILK
  qzca_audio_data_opus = 2,  ///< Opus
};

/// The kind of a word list: the `type` of _quorin_set_words_list.
enum class QZCA_WORDS_TYPE_CS : int32_t {
  qzca_words_cmd = 0,        ///< command words
  qzca_words_contact = 1,    ///< contact names
  qzca_words_user_json = 2,  ///< the host's own words, as JSON
};

}  // namespace corvane
