"""Device: one device session, from start-up to release, over the C interface.

`with Device(sn, license, appid, folder) as device:` initialises the device, waits for its
login and starts the conversation service; leaving the block releases the device, and once
that has returned no handler of the device runs again. The operations raise corvane.Error
when their result is not the operation's success, take and give str (None for absent) and
the records of corvane.records, and give results as values instead of out-arguments.

Threads: the operations may be called from any thread, also from handlers, except close(),
which a handler must not call (the vendor library cannot release a device from its own
threads). Handlers run on the vendor library's threads with the interpreter's lock held, as
ctypes gives it; the package's own work there is short and takes no lock across a call into
the library. Interpreter shutdown releases every device still running first (atexit), so no
callback ever reaches a finalising interpreter.
"""

import asyncio
import atexit
import ctypes
import logging
import threading
from ctypes import c_int32, c_uint32, c_uint64, c_void_p
from typing import List, Optional, Union

from . import _convert, _native, failures
from ._convert import number, owned, units
from .enums import QZCA_CHAT_TYPE_CS, QZCA_EVENT_CS, enum_or_int
from .errors import Error, check
from .events import Event
from .failures import ContainedFailure
from .records import (QZ_BINDER_INFO_CS, QZ_DEVICE_PROFILE_CS, QZCA_PARAM_CONTEXT_CS,
                      QZCA_PARAM_STATE_CS)
from .requests import DeviceClosedError, Pending, Reply, RequestEvent, Router

logger = logging.getLogger("corvane")

Request = Union[str, bytes, bytearray, memoryview]

# Set while a thread runs one of the package's callbacks, so that close() can refuse there.
_inside = threading.local()

_ANSWERS = {name for name, _, result, _ in _native.EVENTS if result is not None}


def _arguments(letters: str, raw: tuple) -> list:
    """The Python values of a callback's native arguments, by the letters of _native.EVENTS."""
    values, i = [], 0
    for letter in letters:
        if letter == "s":
            values.append(_convert.text_of_units(raw[i], raw[i + 1]))
            i += 2
            continue
        value = raw[i]
        if letter == "b":
            value = _convert.read_record("binder", value)
        elif letter == "L":
            value = _convert.read_list("binder_list", value)
        elif letter == "R":
            value = _convert.read_record("response", value)
        values.append(value)
        i += 1
    return values


class Device:
    """A device session; see the module's description. Each event is an attribute
    `on_<event>` (on_login_complete, on_request, on_log, ...): see corvane.events.Event."""

    def __init__(self, sn: Optional[str], license: Optional[str], appid: Optional[str],
                 folder: Optional[str] = None, *, product_id: int = 0, key_version: int = 0,
                 hardware_version: int = 0, run_mode: int = 0, start_service: bool = True,
                 login_timeout: float = 10.0):
        self._identity = (sn, license, appid, folder)  # the license is never shown
        self._numbers = tuple(number(v, c_int32, n) for v, n in (
            (product_id, "product_id"), (key_version, "key_version"),
            (hardware_version, "hardware_version"), (run_mode, "run_mode")))
        for value, name in zip(self._identity, ("sn", "license", "appid", "folder")):
            units(value, name)  # a TypeError now rather than at start-up
        self._start_service = start_service
        self._login_timeout = login_timeout
        self._lock = threading.Lock()
        self._sdk: Optional[c_void_p] = None
        self._initialised = False
        self._subscriptions: List[tuple] = []
        self._router = Router()
        self._login = threading.Event()
        self._login_code: Optional[int] = None
        for name, cpp_name, _, _ in _native.EVENTS:
            setattr(self, f"on_{name}", Event(cpp_name))

    def __repr__(self) -> str:
        state = "running" if self.running else "not running"
        return f"<corvane.Device sn={self._identity[0]!r} appid={self._identity[2]!r} {state}>"

    # ---- start-up and release -------------------------------------------------------------

    @property
    def running(self) -> bool:
        return self._sdk is not None

    def __enter__(self) -> "Device":
        self.open()
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def open(self) -> "Device":
        """Starts the device: _device_init, its login, then (unless start_service=False)
        _quorin_start_service. On any failure the device is released again and the failure
        raised: Error for a result, TimeoutError when no login came in login_timeout."""
        library = _native.lib()
        with self._lock:
            if self._sdk is not None:
                raise RuntimeError("the device is running already")
            self._sdk = _convert.create("sdk")
        _install_contained_failure_observer()
        self._login.clear()
        self._router.open()
        try:
            self._subscribe()
            _running.add(self)
            sn, license, appid, folder = self._identity
            code = library.corvane_device_init(
                self._sdk, *units(sn, "sn"), *units(license, "license"),
                *units(appid, "appid"), *units(folder, "folder"), *self._numbers)
            check(code, "_device_init")
            self._initialised = True
            if not self._login.wait(self._login_timeout):
                raise TimeoutError(f"no login within {self._login_timeout} s of _device_init")
            check(self._login_code, "login")
            if self._start_service:
                self.start_service()
        except BaseException:
            self._release()
            raise
        return self

    def close(self) -> None:
        """Releases the device (_device_uninit), ends every ask still waiting with
        DeviceClosedError, and ends the device's subscriptions: when it returns, no handler
        of this device runs or will run. A second call does nothing."""
        if getattr(_inside, "depth", 0):
            raise RuntimeError("a device cannot be released from one of its handlers; "
                               "release it from a thread of your own")
        code = self._release()
        check(code, "_device_uninit")

    def _release(self) -> int:
        with self._lock:
            sdk, self._sdk = self._sdk, None
        if sdk is None:
            return 0
        library = _native.lib()
        self._router.close()
        code = 0
        if self._initialised:
            self._initialised = False
            code = library.corvane_device_uninit(sdk)
        for subscription, _ in self._subscriptions:
            library.corvane_unsubscribe(subscription)
        self._subscriptions = []  # the callbacks' ctypes objects may go now
        library.corvane_sdk_release(sdk)
        _running.discard(self)
        return code

    def _handle(self) -> c_void_p:
        sdk = self._sdk
        if sdk is None:
            raise DeviceClosedError("the device is not running")
        return sdk

    # ---- events ----------------------------------------------------------------------------

    def _subscribe(self) -> None:
        library = _native.lib()
        for name, cpp_name, _, letters in _native.EVENTS:
            callback = _native.CALLBACK_TYPES[name](self._callback(name, cpp_name, letters))
            subscription = c_void_p()
            _convert.ok(getattr(library, f"corvane_subscribe_{name}")(
                ctypes.byref(subscription), callback, None), f"corvane_subscribe_{name}")
            self._subscriptions.append((subscription, callback))

    def _callback(self, name: str, cpp_name: str, letters: str):
        event: Event = getattr(self, f"on_{name}")
        answers = name in _ANSWERS

        def call(_user_data, *raw):
            _inside.depth = getattr(_inside, "depth", 0) + 1
            try:
                arguments = _arguments(letters, raw)
                if name == "request":
                    return 1 if self._on_request(event, *arguments) else 0
                if name == "login_complete":
                    self._login_code = arguments[0]
                    self._login.set()
                answer = event.fire(*arguments)
                return (1 if answer else 0) if answers else None
            except BaseException as exception:  # noqa: BLE001 - never into ctypes
                failures.report_exception(cpp_name, exception)
                return 0 if answers else None
            finally:
                _inside.depth -= 1

        return call

    def _on_request(self, event: Event, voice_id, kind, response, extend_info,
                    extend_info_len) -> bool:
        # The answer: the handlers' last answer when one gave one; otherwise True for a
        # request an ask waits for, and False, the library's answer without handlers, for
        # the others.
        kind = enum_or_int(QZCA_EVENT_CS, kind)
        wanted = self._router.wants(voice_id)
        answer = event.fire(voice_id, kind, response, extend_info, extend_info_len)
        answer = wanted if answer is None else bool(answer)
        self._router.deliver(voice_id, RequestEvent(kind, response, extend_info,
                                                    extend_info_len), answer)
        return answer

    # ---- requests ----------------------------------------------------------------------------

    async def ask(self, request: Request, *, kind: Optional[int] = None,
                  context: Optional[QZCA_PARAM_CONTEXT_CS] = None) -> Reply:
        """Sends a text (str, as UTF-8) or voice (bytes) request and gives every event of it
        once its last has come. Cancelling the awaiting task cancels the request; use
        asyncio.wait_for or asyncio.timeout for a time limit. DeviceClosedError when the
        device is released meanwhile."""
        loop = asyncio.get_running_loop()
        woken = loop.create_future()

        def wake():  # on a vendor thread, or on whichever thread releases the device
            try:
                loop.call_soon_threadsafe(_settle, woken)
            except RuntimeError:  # the loop is closed: nobody is waiting any more
                pass

        pending = Pending(wake)
        voice_id = self._send(pending, request, kind, context)
        try:
            await woken
        except asyncio.CancelledError:
            self._give_up(voice_id)
            raise
        return pending.outcome()

    def ask_blocking(self, request: Request, *, kind: Optional[int] = None,
                     context: Optional[QZCA_PARAM_CONTEXT_CS] = None,
                     timeout: Optional[float] = 10.0) -> Reply:
        """ask() for a thread without an event loop: waits at most `timeout` seconds (None:
        for ever), then cancels the request and raises TimeoutError."""
        done = threading.Event()
        pending = Pending(done.set)
        voice_id = self._send(pending, request, kind, context)
        if not done.wait(timeout) and not self._give_up(voice_id, pending):
            raise TimeoutError(f"request {voice_id} did not finish within {timeout} s")
        return pending.outcome()

    def _send(self, pending: Pending, request: Request, kind, context) -> str:
        if isinstance(request, str):
            data = request.encode("utf-8", "surrogatepass")
            kind = QZCA_CHAT_TYPE_CS.qzca_chat_via_text if kind is None else kind
        elif isinstance(request, (bytes, bytearray, memoryview)):
            data = bytes(request)
            kind = QZCA_CHAT_TYPE_CS.qzca_chat_via_voice if kind is None else kind
        else:
            raise TypeError(f"a request is a str (text) or bytes (voice), not "
                            f"{type(request).__name__}")
        context = QZCA_PARAM_CONTEXT_CS() if context is None else context
        return self._router.send(pending, lambda: self.request(kind, data, context))

    def _give_up(self, voice_id: str, pending: Optional[Pending] = None) -> bool:
        """Stops waiting for `voice_id` and cancels it; True when it had finished anyway."""
        self._router.forget(voice_id)
        if pending is not None and pending.finished:
            return True
        if self._sdk is not None:
            try:
                self.cancel(voice_id)
            except (Error, DeviceClosedError) as error:  # it ended meanwhile: nothing to stop
                logger.debug("cancelling %s: %s", voice_id, error)
        return False

    def request(self, kind: int, data: Optional[bytes],
                context: Optional[QZCA_PARAM_CONTEXT_CS]) -> str:
        """_quorin_request: sends `data` (None is absent) and gives the request's id; its
        events come to on_request. All of `data` is sent."""
        sdk = self._handle()
        if data is not None and not isinstance(data, bytes):
            raise TypeError(f"data must be bytes or None, not {type(data).__name__}")
        length = number(len(data) if data is not None else 0, c_uint32, "len(data)")
        kind = number(kind, c_int32, "kind")
        library = _native.lib()
        with owned(_convert.write_record("context", context), "context") as native_context, \
                owned(_convert.create("voice_id"), "voice_id") as voice_id:
            code = library.corvane_quorin_request(sdk, voice_id, kind, data, length, length,
                                                  native_context)
            check(code, "_quorin_request")
            return self._voice_id(voice_id)

    @staticmethod
    def _voice_id(handle) -> str:
        out = c_void_p()
        _convert.ok(_native.lib().corvane_voice_id_get(ctypes.byref(out), handle),
                    "corvane_voice_id_get")
        return _convert.take_string(out if out.value else None)

    def cancel(self, voice_id: Optional[str]) -> None:
        """_quorin_request_cancel."""
        self._call("corvane_quorin_request_cancel", "_quorin_request_cancel",
                   *units(voice_id, "voice_id"))

    def request_cmd(self, cmd: Optional[str], sub_cmd: Optional[str] = None,
                    param: Optional[str] = None) -> str:
        """_quorin_request_cmd: gives the command's id."""
        sdk = self._handle()
        arguments = (*units(cmd, "cmd"), *units(sub_cmd, "sub_cmd"), *units(param, "param"))
        with owned(_convert.create("voice_id"), "voice_id") as voice_id:
            check(_native.lib().corvane_quorin_request_cmd(sdk, voice_id, *arguments),
                  "_quorin_request_cmd")
            return self._voice_id(voice_id)

    # ---- operations ----------------------------------------------------------------------------

    def _call(self, function: str, operation: str, *arguments, success: int = 0) -> None:
        sdk = self._handle()
        check(getattr(_native.lib(), function)(sdk, *arguments), operation, success)

    def start_service(self) -> None:
        """_quorin_start_service (open() calls it unless start_service=False)."""
        self._call("corvane_quorin_start_service", "_quorin_start_service")

    def sdk_version(self) -> str:
        """_device_get_sdk_version: the vendor library's version, such as "2.1.0.517"."""
        out = c_void_p()
        self._call_out("corvane_device_get_sdk_version", "_device_get_sdk_version", out)
        return _convert.take_string(out if out.value else None)

    def uin(self) -> int:
        """_device_get_uin: the device's account number."""
        out = c_uint64()
        self._call_out("corvane_device_get_uin", "_device_get_uin", out)
        return out.value

    def _call_out(self, function: str, operation: str, out) -> None:
        sdk = self._handle()
        check(getattr(_native.lib(), function)(ctypes.byref(out), sdk), operation)

    def refresh_qr_code(self) -> None:
        """_device_refresh_qr_code: the code comes with on_qr_code_refresh."""
        self._call("corvane_device_refresh_qr_code", "_device_refresh_qr_code")

    def update_nickname(self, nickname: Optional[str]) -> None:
        """_device_update_device_nickname: the outcome comes with on_nickname_update."""
        self._call("corvane_device_update_device_nickname", "_device_update_device_nickname",
                   *units(nickname, "nickname"))

    def update_avatar(self, jpg_file_path: Optional[str]) -> None:
        """_device_update_device_avatar."""
        self._call("corvane_device_update_device_avatar", "_device_update_device_avatar",
                   *units(jpg_file_path, "jpg_file_path"))

    def profile(self) -> QZ_DEVICE_PROFILE_CS:
        """_device_get_device_profile."""
        with owned(_convert.create("profile"), "profile") as profile:
            self._call("corvane_device_get_device_profile", "_device_get_device_profile",
                       profile)
            return _convert.read_record("profile", profile)

    def binders(self) -> List[QZ_BINDER_INFO_CS]:
        """_device_get_binder_list: the bound binders and pending bind requests."""
        return self._binder_list("corvane_device_get_binder_list", "_device_get_binder_list")

    def unverified_bind_requests(self) -> List[QZ_BINDER_INFO_CS]:
        """_device_get_all_unverify_bind_request."""
        return self._binder_list("corvane_device_get_all_unverify_bind_request",
                                 "_device_get_all_unverify_bind_request")

    def _binder_list(self, function: str, operation: str) -> List[QZ_BINDER_INFO_CS]:
        with owned(_convert.create("binder_list"), "binder_list") as binder_list:
            self._call(function, operation, binder_list)
            return _convert.read_list("binder_list", binder_list)

    def erase_binder(self, binder_user_name: Optional[str]) -> None:
        """_device_erase_binder."""
        self._call("corvane_device_erase_binder", "_device_erase_binder",
                   *units(binder_user_name, "binder_user_name"))

    def erase_all_binders(self) -> None:
        """_device_erase_all_binders."""
        self._call("corvane_device_erase_all_binders", "_device_erase_all_binders")

    def handle_binder_verify_request(self, user_name: Optional[str], is_accept: bool) -> None:
        """_device_handle_binder_verify_request: accepts or refuses a bind request."""
        self._call("corvane_device_handle_binder_verify_request",
                   "_device_handle_binder_verify_request", *units(user_name, "user_name"),
                   _convert.flag(is_accept, "is_accept"))

    def update_binder_alias(self, user_name: Optional[str], alias: Optional[str]) -> None:
        """_device_update_binder_alias."""
        self._call("corvane_device_update_binder_alias", "_device_update_binder_alias",
                   *units(user_name, "user_name"), *units(alias, "alias"))

    def report_state(self, state: Optional[QZCA_PARAM_STATE_CS]) -> None:
        """_quorin_report_state."""
        with owned(_convert.write_record("state", state), "state") as native_state:
            self._call("corvane_quorin_report_state", "_quorin_report_state", native_state)

    def set_words_list(self, type: int, words: Optional[List[Optional[str]]]) -> None:
        """_quorin_set_words_list (type: a QZCA_WORDS_TYPE_CS)."""
        type = number(type, c_int32, "type")
        with owned(_convert.write_list("string_list", words, "words"), "string_list") as native:
            self._call("corvane_quorin_set_words_list", "_quorin_set_words_list", type, native)

    def set_app_list(self, words: Optional[List[Optional[str]]]) -> None:
        """_quorin_set_app_list: the upload's outcome comes with on_quorin_upload_data."""
        with owned(_convert.write_list("string_list", words, "words"), "string_list") as native:
            self._call("corvane_quorin_set_app_list", "_quorin_set_app_list", native)

    def set_device_availability(self, availability: int) -> None:
        """_quorin_set_device_availability."""
        self._call("corvane_quorin_set_device_availability", "_quorin_set_device_availability",
                   number(availability, c_int32, "availability"))

    def enable_v2a(self, enable: bool) -> None:
        """_quorin_enable_V2A."""
        self._call("corvane_quorin_enable_v2a", "_quorin_enable_V2A",
                   _convert.flag(enable, "enable"))

    def decode(self, key: Optional[str], org_file: str, dest_file: str) -> None:
        """_quorin_decode: decodes the protected file `org_file` into `dest_file`; raises
        DecodeError when the library reports that it did not get through (0)."""
        self._decode("corvane_quorin_decode", "_quorin_decode", key, org_file, dest_file)

    def decode_video(self, key: Optional[str], org_file: str, dest_file: str) -> None:
        """_quorin_decode_video: decode() for video files (only their first 131072 bytes
        are protected)."""
        self._decode("corvane_quorin_decode_video", "_quorin_decode_video", key, org_file,
                     dest_file)

    def _decode(self, function: str, operation: str, key, org_file, dest_file) -> None:
        self._call(function, operation, *units(key, "key"), *units(_path(org_file), "org_file"),
                   *units(_path(dest_file), "dest_file"), success=1)


def _path(path):
    """A path as the str the library opens; os.PathLike objects too."""
    if path is None or isinstance(path, str):
        return path
    if hasattr(path, "__fspath__"):
        path = path.__fspath__()
        if isinstance(path, str):
            return path
    raise TypeError(f"a path must be a str or os.PathLike of str, not {type(path).__name__}")


def _settle(future) -> None:
    if not future.done():
        future.set_result(None)


# ---- the process: devices still running, and the contained-failure observer ------------------

class _Running:
    """The devices that are running, held so that none is collected while it runs."""

    def __init__(self):
        self._lock = threading.Lock()
        self._devices: List[Device] = []

    def add(self, device: Device) -> None:
        with self._lock:
            if device not in self._devices:
                self._devices.append(device)

    def discard(self, device: Device) -> None:
        with self._lock:
            if device in self._devices:
                self._devices.remove(device)

    def take_all(self) -> List[Device]:
        with self._lock:
            devices, self._devices = self._devices, []
            return devices


_running = _Running()
_observer_lock = threading.Lock()
_observer_callback = None


def _on_contained_failure(_user_data, event, message) -> None:
    try:
        failures.report(ContainedFailure(event.decode("utf-8", "replace") if event else "",
                                         message.decode("utf-8", "replace") if message else None))
    except BaseException:  # noqa: BLE001 - never into ctypes
        pass


def _install_contained_failure_observer() -> None:
    global _observer_callback
    with _observer_lock:
        if _observer_callback is None:
            callback = _native.ContainedFailureFn(_on_contained_failure)
            _convert.ok(_native.lib().corvane_set_contained_failure_observer(callback, None),
                        "corvane_set_contained_failure_observer")
            _observer_callback = callback


@atexit.register
def _release_at_exit() -> None:
    """Releases every device still running, then removes the observer, before the
    interpreter finalises: after this, nothing calls into Python."""
    global _observer_callback
    for device in _running.take_all():
        try:
            device._release()
        except BaseException as exception:  # noqa: BLE001 - the others still get released
            logger.error("releasing %r at exit: %r", device, exception)
    with _observer_lock:
        if _observer_callback is not None:
            _native.lib().corvane_set_contained_failure_observer(
                _native.ContainedFailureFn(), None)
            _observer_callback = None
