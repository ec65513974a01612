"""The C interface (corvane/c/corvane.h) as ctypes declarations, and nothing above them.

Every function is declared here with its argument and result types, once, from tables that
follow the header: the operations one by one, the records' accessor pairs from their field
lists, the lists and the events by kind. Handles are opaque pointers (c_void_p). A string
goes in as a pointer to UTF-16 units and a length in units; it comes out as a corvane_string
handle, or, in an event callback, as units and a length lent for the call.

`lib()` loads the library on first use (_loader.py) and declares everything on it.
"""

import ctypes
import threading
from ctypes import (CFUNCTYPE, POINTER, c_char_p, c_int32, c_size_t, c_uint16, c_uint32,
                    c_uint64, c_void_p)

from . import _loader

Handle = c_void_p
Units = POINTER(c_uint16)
OutHandle = POINTER(c_void_p)

# Record fields, in the header's order: (field, kind). A kind is a scalar type of the
# accessor pair, "string" (a corvane_string), "skill", or the handle kind of a record or
# list the field refers to.
RECORD_FIELDS = {
    "skill": [("name", "string"), ("id", "string"), ("type", c_int32)],
    "context": [
        ("id", "string"), ("speak_timeout", c_uint32), ("silent_timeout", c_uint32),
        ("voice_request_begin", c_int32), ("voice_request_end", c_int32),
        ("wakeup_profile", c_int32), ("wakeup_type", c_int32), ("wakeup_word", "string"),
        ("request_param", c_uint64), ("local_tts_version", c_int32), ("skill_info", "skill"),
    ],
    "state": [
        ("skill_info", "skill"), ("play_state", c_uint32), ("availability", c_uint32),
        ("play_id", "string"), ("play_content", "string"), ("play_offset", c_uint64),
        ("play_mode", c_uint32), ("resource_type", c_uint32), ("resource_name", "string"),
        ("performer", "string"), ("collection", "string"), ("cover_url", "string"),
        ("volume", c_int32), ("brightness", c_int32),
    ],
    "resource": [
        ("format", c_int32), ("id", "string"), ("content", "string"), ("play_count", c_int32),
        ("offset", c_uint32), ("extend_buffer", "string"),
    ],
    "res_group": [("resources", "resource_list"), ("resources_size", c_uint32)],
    "response": [
        ("skill_info", "skill"), ("last_skill_info", "skill"), ("error_code", c_int32),
        ("voice_id", "string"), ("context", "context"), ("request_text", "string"),
        ("response_type", c_uint32), ("response_data", "string"), ("intent_info", "string"),
        ("resource_groups_size", c_uint32), ("resource_groups", "res_group_list"),
        ("has_more_playlist", c_int32), ("has_history_playlist", c_int32),
        ("is_recovery", c_int32), ("is_notify", c_int32), ("wakeup_flag", c_uint32),
        ("play_behavior", c_int32), ("resource_list_type", c_int32), ("rsp_text", "string"),
        ("control_id", c_uint32), ("control_value", "string"),
        ("has_more_playlist_up", c_int32),
    ],
    "binder": [
        ("user_name", "string"), ("nick_name", "string"), ("gender", c_int32),
        ("head_url", "string"), ("type", c_int32), ("remark", "string"),
    ],
    "profile": [
        ("default_device_name", "string"), ("default_head_url", "string"),
        ("device_name", "string"), ("head_url", "string"),
    ],
}

# List kinds and the kind of their items.
LISTS = {"binder_list": "binder", "string_list": "string", "resource_list": "resource",
         "res_group_list": "res_group"}

# Event callbacks: the suffix of corvane_subscribe_<event>, the C++ name of the event, the
# callback's result type (None for void) and its parameters after user_data, by letter:
# i int32, I uint32, Q uint64, s a string (units and length: two parameters), and the
# handle kinds b a binder, L a binder list, R a response.
EVENTS = [
    ("net_status_change", "callBackOnNetStatusChange", None, "i"),
    ("login_complete", "callBackOnLoginComplete", None, "i"),
    ("quorin_upload_data", "callBackOnQuorinUploadData", None, "si"),
    ("logout_complete", "callBackOnLogOutComplete", None, "i"),
    ("nickname_update", "callBackOnNicknameUpdate", None, "is"),
    ("avatar_update", "callBackOnAvatarUpdate", None, "is"),
    ("binder_list_change", "callBackOnBinderListChange", None, "iL"),
    ("binder_verify", "callBackOnBinderVerify", None, "b"),
    ("qr_code_refresh", "callBackOnQrCodeRefresh", None, "isII"),
    ("log", "callBackOnLog", None, "ississ"),
    ("request", "callBackOnRequest", c_int32, "siRsI"),
    ("net_delay", "callBackOnNetDelay", c_int32, "sQ"),
    ("request_cmd", "callBackOnRequestCMD", None, "sis"),
]
_LETTERS = {"i": (c_int32,), "I": (c_uint32,), "Q": (c_uint64,), "s": (Units, c_size_t),
            "b": (Handle,), "L": (Handle,), "R": (Handle,)}


def callback_type(result, letters):
    """The CFUNCTYPE of an event callback: user_data, then the parameters of `letters`."""
    parameters = [c_void_p]
    for letter in letters:
        parameters.extend(_LETTERS[letter])
    return CFUNCTYPE(result, *parameters)


CALLBACK_TYPES = {name: callback_type(result, letters) for name, _, result, letters in EVENTS}
ContainedFailureFn = CFUNCTYPE(None, c_void_p, c_char_p, c_char_p)

_S = (Units, c_size_t)  # a string argument
# The operations and the other functions: name, result type, argument types.
FUNCTIONS = [
    ("corvane_c_version", c_int32, ()),
    ("corvane_library_version", c_char_p, ()),
    ("corvane_result_text", c_char_p, (c_int32,)),
    ("corvane_result_name", c_char_p, (c_int32,)),
    ("corvane_string_release", c_int32, (Handle,)),
    ("corvane_string_utf16", c_int32, (POINTER(Units), POINTER(c_size_t), Handle)),
    ("corvane_sdk_create", c_int32, (OutHandle,)),
    ("corvane_sdk_release", c_int32, (Handle,)),
    ("corvane_device_init", c_int32,
     (Handle, *_S, *_S, *_S, *_S, c_int32, c_int32, c_int32, c_int32)),
    ("corvane_device_uninit", c_int32, (Handle,)),
    ("corvane_quorin_start_service", c_int32, (Handle,)),
    ("corvane_device_get_sdk_version", c_int32, (OutHandle, Handle)),
    ("corvane_device_get_uin", c_int32, (POINTER(c_uint64), Handle)),
    ("corvane_device_refresh_qr_code", c_int32, (Handle,)),
    ("corvane_device_update_device_nickname", c_int32, (Handle, *_S)),
    ("corvane_device_update_device_avatar", c_int32, (Handle, *_S)),
    ("corvane_device_get_device_profile", c_int32, (Handle, Handle)),
    ("corvane_device_get_binder_list", c_int32, (Handle, Handle)),
    ("corvane_device_get_all_unverify_bind_request", c_int32, (Handle, Handle)),
    ("corvane_device_erase_binder", c_int32, (Handle, *_S)),
    ("corvane_device_erase_all_binders", c_int32, (Handle,)),
    ("corvane_device_handle_binder_verify_request", c_int32, (Handle, *_S, c_int32)),
    ("corvane_device_update_binder_alias", c_int32, (Handle, *_S, *_S)),
    ("corvane_quorin_request", c_int32,
     (Handle, Handle, c_int32, ctypes.c_char_p, c_size_t, c_uint32, Handle)),
    ("corvane_quorin_request_cancel", c_int32, (Handle, *_S)),
    ("corvane_quorin_request_cmd", c_int32, (Handle, Handle, *_S, *_S, *_S)),
    ("corvane_quorin_report_state", c_int32, (Handle, Handle)),
    ("corvane_quorin_set_words_list", c_int32, (Handle, c_int32, Handle)),
    ("corvane_quorin_set_app_list", c_int32, (Handle, Handle)),
    ("corvane_quorin_set_device_availability", c_int32, (Handle, c_int32)),
    ("corvane_quorin_enable_v2a", c_int32, (Handle, c_int32)),
    ("corvane_quorin_decode", c_int32, (Handle, *_S, *_S, *_S)),
    ("corvane_quorin_decode_video", c_int32, (Handle, *_S, *_S, *_S)),
    ("corvane_voice_id_create", c_int32, (OutHandle,)),
    ("corvane_voice_id_release", c_int32, (Handle,)),
    ("corvane_voice_id_get", c_int32, (OutHandle, Handle)),
    ("corvane_unsubscribe", c_int32, (Handle,)),
    ("corvane_set_contained_failure_observer", c_int32, (ContainedFailureFn, c_void_p)),
]


def _record_functions():
    for kind, fields in RECORD_FIELDS.items():
        yield f"corvane_{kind}_create", c_int32, (OutHandle,)
        yield f"corvane_{kind}_release", c_int32, (Handle,)
        for field, field_kind in fields:
            getter, setter = f"corvane_{kind}_get_{field}", f"corvane_{kind}_set_{field}"
            if field_kind == "string":
                yield getter, c_int32, (OutHandle, Handle)
                yield setter, c_int32, (Handle, Units, c_size_t)
            elif isinstance(field_kind, str):
                yield getter, c_int32, (OutHandle, Handle)
                yield setter, c_int32, (Handle, Handle)
            else:
                yield getter, c_int32, (POINTER(field_kind), Handle)
                yield setter, c_int32, (Handle, field_kind)


def _list_functions():
    for kind, item in LISTS.items():
        yield f"corvane_{kind}_create", c_int32, (OutHandle,)
        yield f"corvane_{kind}_release", c_int32, (Handle,)
        yield f"corvane_{kind}_count", c_int32, (POINTER(c_int32), Handle)
        yield f"corvane_{kind}_item", c_int32, (OutHandle, Handle, c_int32)
        if item == "string":
            yield f"corvane_{kind}_add", c_int32, (Handle, Units, c_size_t)
        else:
            yield f"corvane_{kind}_add", c_int32, (Handle, Handle)


def _event_functions():
    for name, _, _, _ in EVENTS:
        yield f"corvane_subscribe_{name}", c_int32, (OutHandle, CALLBACK_TYPES[name], c_void_p)


# The C interface's major version this package is written for, and the least minor one.
C_VERSION_MAJOR, C_VERSION_MINOR = 1, 0


def _declare(library):
    version = library.corvane_c_version
    version.restype, version.argtypes = c_int32, ()
    major, minor = version() // 10000, version() // 100 % 100
    if major != C_VERSION_MAJOR or minor < C_VERSION_MINOR:
        raise _loader.LibraryNotFoundError(
            f"{library._name} has C interface {major}.{minor}; this package needs "
            f"{C_VERSION_MAJOR}.{C_VERSION_MINOR} or a later {C_VERSION_MAJOR}.x")
    for table in (FUNCTIONS, _record_functions(), _list_functions(), _event_functions()):
        for name, result, arguments in table:
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
    return library


_lock = threading.Lock()
_declared = None


def lib():
    """The native library with every function of the C interface declared."""
    global _declared
    with _lock:
        if _declared is None:
            _declared = _declare(_loader.library())
        return _declared
