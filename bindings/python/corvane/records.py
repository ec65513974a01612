"""The host records as Python objects: one attribute per field, with the field's name.

A fresh record holds the host model's empty values: None for every text (absent, which is
not the empty text), 0 for numbers, False for flags, a fresh skill, an absent context and
empty lists where the host model creates them. The library fills new records for every
event and result, and keeps no reference to them: they are the caller's to keep or change.

A flag is declared bool and an enumerated field has its enumeration's member as default:
that is how the conversions know what an int32 of the C interface means. The skill record
is a value: frozen, so that a skill read from a record and changed
(`dataclasses.replace`) never changes the record it came from.
"""

from dataclasses import dataclass, field
from typing import List, Optional

from .enums import (QZCA_PLAYLIST_ACTION_CS, QZCA_RESOURCE_FORMAT_CS, QZCA_WAKEUP_PROFILE_CS,
                    QZCA_WAKEUP_TYPE_CS)


@dataclass(frozen=True)
class QZCA_PARAM_SKILL_CS:
    name: Optional[str] = None
    id: Optional[str] = None
    type: int = 0


@dataclass
class QZCA_PARAM_CONTEXT_CS:
    """The context of a request; the library also echoes one with each response."""
    id: Optional[str] = None
    speak_timeout: int = 0
    silent_timeout: int = 0
    voice_request_begin: bool = False
    voice_request_end: bool = False
    wakeup_profile: int = QZCA_WAKEUP_PROFILE_CS.qzca_wakeup_profile_far
    wakeup_type: int = QZCA_WAKEUP_TYPE_CS.qzca_wakeup_type_local
    wakeup_word: Optional[str] = None
    request_param: int = 0
    local_tts_version: int = 0
    skill_info: QZCA_PARAM_SKILL_CS = field(default_factory=QZCA_PARAM_SKILL_CS)


@dataclass
class QZCA_PARAM_STATE_CS:
    """A playback state report, the argument of Device.report_state."""
    skill_info: QZCA_PARAM_SKILL_CS = field(default_factory=QZCA_PARAM_SKILL_CS)
    play_state: int = 0
    availability: int = 0
    play_id: Optional[str] = None
    play_content: Optional[str] = None
    play_offset: int = 0
    play_mode: int = 0
    resource_type: int = 0
    resource_name: Optional[str] = None
    performer: Optional[str] = None
    collection: Optional[str] = None
    cover_url: Optional[str] = None
    volume: int = 0
    brightness: int = 0


@dataclass
class QZCA_PARAM_RESOURCE_CS:
    format: int = QZCA_RESOURCE_FORMAT_CS.qzca_resource_url
    id: Optional[str] = None
    content: Optional[str] = None
    play_count: int = 0
    offset: int = 0
    extend_buffer: Optional[str] = None


@dataclass
class QZCA_PARAM_RES_GROUP_CS:
    # A plain field, as in the host model: not tied to len(resources).
    resources: List[QZCA_PARAM_RESOURCE_CS] = field(default_factory=list)
    resources_size: int = 0


@dataclass
class QZCA_PARAM_RESPONSE_CS:
    skill_info: QZCA_PARAM_SKILL_CS = field(default_factory=QZCA_PARAM_SKILL_CS)
    last_skill_info: QZCA_PARAM_SKILL_CS = field(default_factory=QZCA_PARAM_SKILL_CS)
    error_code: int = 0
    voice_id: Optional[str] = None
    context: Optional[QZCA_PARAM_CONTEXT_CS] = None
    request_text: Optional[str] = None
    response_type: int = 0
    response_data: Optional[str] = None
    intent_info: Optional[str] = None
    resource_groups_size: int = 0
    resource_groups: List[QZCA_PARAM_RES_GROUP_CS] = field(default_factory=list)
    has_more_playlist: bool = False
    has_history_playlist: bool = False
    is_recovery: bool = False
    is_notify: bool = False
    wakeup_flag: int = 0
    play_behavior: int = QZCA_PLAYLIST_ACTION_CS.qzca_playlist_replace_all
    resource_list_type: int = 0
    rsp_text: Optional[str] = None
    control_id: int = 0
    control_value: Optional[str] = None
    has_more_playlist_up: bool = False


@dataclass
class QZ_BINDER_INFO_CS:
    """A user bound to the device, or one asking to be."""
    user_name: Optional[str] = None
    nick_name: Optional[str] = None
    gender: int = 0
    head_url: Optional[str] = None
    type: int = 0
    remark: Optional[str] = None


@dataclass
class QZ_DEVICE_PROFILE_CS:
    default_device_name: Optional[str] = None
    default_head_url: Optional[str] = None
    device_name: Optional[str] = None
    head_url: Optional[str] = None

