"""The host model's enumerations, with the names and values of the C++ interface.

A field or argument of one of these types carries any 32-bit value unchanged, named or not:
what the library hands back is the member when the value has one and a plain int otherwise
(`enum_or_int`), and what a caller passes may be a member or an int.
"""

import enum


class QZCA_RUN_MODE_CS(enum.IntEnum):
    run_mode_default = 0
    run_mode_debug = 1
    run_mode_test_env = 9


class QZCA_CHAT_TYPE_CS(enum.IntEnum):
    qzca_chat_via_voice = 0
    qzca_chat_via_text = 1
    qzca_chat_only_tts = 2
    qzca_chat_via_intent = 3
    qzca_chat_via_wakeup_check = 4


class QZCA_EVENT_CS(enum.IntEnum):
    qzca_event_on_idle = 0
    qzca_event_on_request_start = 1
    qzca_event_on_speak = 2
    qzca_event_on_silent = 3
    qzca_event_on_recognize = 4
    qzca_event_on_response = 5
    qzca_event_on_tts = 6
    qzca_event_on_response_intermediate = 7
    qzca_event_on_iot_info = 8


class QZCA_WAKEUP_PROFILE_CS(enum.IntEnum):
    qzca_wakeup_profile_far = 0
    qzca_wakeup_profile_near = 1


class QZCA_WAKEUP_TYPE_CS(enum.IntEnum):
    qzca_wakeup_type_local = 0
    qzca_wakeup_type_cloud = 1
    qzca_wakeup_type_local_with_text = 2
    qzca_wakeup_type_free = 3


class QZCA_RESOURCE_FORMAT_CS(enum.IntEnum):
    qzca_resource_url = 0
    qzca_resource_text = 1
    qzca_resource_tts_id = 2
    qzca_resource_tts_url = 3
    qzca_resource_location = 4
    qzca_resource_command = 5
    qzca_resource_intent = 6
    qzca_resource_remind = 7
    qzca_resource_local = 89
    qzca_resource_unknown = 99


class QZCA_PLAYLIST_ACTION_CS(enum.IntEnum):
    qzca_playlist_replace_all = 0
    qzca_playlist_enqueue_front = 1
    qzca_playlist_enqueue_back = 2
    qzca_playlist_replace_enqueue = 3
    qzca_playlist_update_enqueue = 4
    qzca_playlist_remove = 6


class QZCA_AUDIO_DATA_FORMAT_CS(enum.IntEnum):
    qzca_audio_data_pcm = 0
    qzca_audio_data_silk = 1
    qzca_audio_data_opus = 2


class QZCA_WORDS_TYPE_CS(enum.IntEnum):
    qzca_words_cmd = 0
    qzca_words_contact = 1
    qzca_words_user_json = 2


def enum_or_int(enumeration, value):
    """The member of `enumeration` whose value is `value`, or `value` itself when none is."""
    try:
        return enumeration(value)
    except ValueError:
        return value
