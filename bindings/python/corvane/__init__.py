"""corvane for Python: drive a quorinSDK device through corvane's C interface.

    import corvane
    with corvane.Device("SN-0001", license, "my.app", folder) as device:
        reply = device.ask_blocking("what's the weather")
        print(reply.responses[0].rsp_text)

See "Using corvane from Python" in corvane's README.md.
"""

from ._loader import ENVIRONMENT_VARIABLE, LibraryNotFoundError
from .device import Device
from .enums import (QZCA_AUDIO_DATA_FORMAT_CS, QZCA_CHAT_TYPE_CS, QZCA_EVENT_CS,
                    QZCA_PLAYLIST_ACTION_CS, QZCA_RESOURCE_FORMAT_CS, QZCA_RUN_MODE_CS,
                    QZCA_WAKEUP_PROFILE_CS, QZCA_WAKEUP_TYPE_CS, QZCA_WORDS_TYPE_CS)
from .errors import DecodeError, Error
from .events import Event
from .failures import ContainedFailure, set_contained_failure_observer
from .records import (QZ_BINDER_INFO_CS, QZ_DEVICE_PROFILE_CS, QZCA_PARAM_CONTEXT_CS,
                      QZCA_PARAM_RES_GROUP_CS, QZCA_PARAM_RESOURCE_CS, QZCA_PARAM_RESPONSE_CS,
                      QZCA_PARAM_SKILL_CS, QZCA_PARAM_STATE_CS)
from .requests import DeviceClosedError, Reply, RequestEvent

__version__ = "0.1.0"

__all__ = [
    "ENVIRONMENT_VARIABLE", "LibraryNotFoundError", "Device", "Event", "Reply", "RequestEvent",
    "Error", "DecodeError", "DeviceClosedError", "ContainedFailure",
    "set_contained_failure_observer", "library_version", "c_interface_version",
    "QZCA_AUDIO_DATA_FORMAT_CS", "QZCA_CHAT_TYPE_CS", "QZCA_EVENT_CS", "QZCA_PLAYLIST_ACTION_CS",
    "QZCA_RESOURCE_FORMAT_CS", "QZCA_RUN_MODE_CS", "QZCA_WAKEUP_PROFILE_CS",
    "QZCA_WAKEUP_TYPE_CS", "QZCA_WORDS_TYPE_CS", "QZ_BINDER_INFO_CS", "QZ_DEVICE_PROFILE_CS",
    "QZCA_PARAM_CONTEXT_CS", "QZCA_PARAM_RES_GROUP_CS", "QZCA_PARAM_RESOURCE_CS",
    "QZCA_PARAM_RESPONSE_CS", "QZCA_PARAM_SKILL_CS", "QZCA_PARAM_STATE_CS",
]


def library_version() -> str:
    """The loaded native library's version, such as "0.1.0"."""
    from . import _native
    return _native.lib().corvane_library_version().decode("ascii")


def c_interface_version() -> int:
    """The loaded library's C interface version (major * 10000 + minor * 100 + patch)."""
    from . import _native
    return _native.lib().corvane_c_version()
