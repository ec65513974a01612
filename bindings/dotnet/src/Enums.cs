// The host enumerations, over a signed 32-bit integer with the values the vendor library uses,
// so a value crosses to and from native code as the same integer. The gaps between members
// are deliberate; a field or argument of one of these types holds any 32-bit value, named or
// not, and nothing checks or translates it.
namespace Corvane {
  public enum QZCA_RUN_MODE_CS : int {
    run_mode_default = 0,
    run_mode_debug = 1,
    run_mode_test_env = 9,
  }

  public enum QZCA_CHAT_TYPE_CS : int {
    qzca_chat_via_voice = 0,
    qzca_chat_via_text = 1,
    qzca_chat_only_tts = 2,
    qzca_chat_via_intent = 3,
    qzca_chat_via_wakeup_check = 4,
  }

  public enum QZCA_EVENT_CS : int {
    qzca_event_on_idle = 0,
    qzca_event_on_request_start = 1,
    qzca_event_on_speak = 2,
    qzca_event_on_silent = 3,
    qzca_event_on_recognize = 4,
    qzca_event_on_response = 5,
    qzca_event_on_tts = 6,
    qzca_event_on_response_intermediate = 7,
    qzca_event_on_iot_info = 8,
  }

  public enum QZCA_WAKEUP_PROFILE_CS : int {
    qzca_wakeup_profile_far = 0,
    qzca_wakeup_profile_near = 1,
  }

  public enum QZCA_WAKEUP_TYPE_CS : int {
    qzca_wakeup_type_local = 0,
    qzca_wakeup_type_cloud = 1,
    qzca_wakeup_type_local_with_text = 2,
    qzca_wakeup_type_free = 3,
  }

  public enum QZCA_RESOURCE_FORMAT_CS : int {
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
  }

  public enum QZCA_PLAYLIST_ACTION_CS : int {
    qzca_playlist_replace_all = 0,
    qzca_playlist_enqueue_front = 1,
    qzca_playlist_enqueue_back = 2,
    qzca_playlist_replace_enqueue = 3,
    qzca_playlist_update_enqueue = 4,
    qzca_playlist_remove = 6,
  }

  public enum QZCA_AUDIO_DATA_FORMAT_CS : int {
    qzca_audio_data_pcm = 0,
    qzca_audio_data_silk = 1,
    qzca_audio_data_opus = 2,
  }

  public enum QZCA_WORDS_TYPE_CS : int {
    qzca_words_cmd = 0,
    qzca_words_contact = 1,
    qzca_words_user_json = 2,
  }
}
