"""Requests as the caller means them: everything one request brings, gathered by its id.

The vendor library answers a request with a run of conversation events on its own threads,
each tagged with the request's id, and ends it with the idle event. The Router keeps the
requests that Device.ask sent and files every event of theirs with its request, until the
request's last event: the idle event, or an event the device answered False to (the vendor
library sends nothing more after that). Events of other requests pass by untouched.

The vendor library may report a request's first events before the call that sent it has
returned the id. While a request is being sent, events of ids nobody waits for are kept
and given to the request whose id the call returns; the rest are dropped once no request
is being sent any more.

Every method may be called from any thread. The lock is never held while the vendor
library is called or while the asker is woken (an Event set, or a callback handed to
loop.call_soon_threadsafe), so nothing here waits for a vendor thread.
"""

import threading
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Tuple

from .enums import QZCA_EVENT_CS
from .records import QZCA_PARAM_RESPONSE_CS


class DeviceClosedError(RuntimeError):
    """The device was released while a request was waiting for its events."""


@dataclass
class RequestEvent:
    """One event of a request, with the values its callBackOnRequest raise carried."""
    event: int  # a QZCA_EVENT_CS member, or the plain int the vendor library gave
    response: QZCA_PARAM_RESPONSE_CS
    extend_info: str
    extend_info_len: int


@dataclass
class Reply:
    """Everything a request brought, in the order it came."""
    voice_id: str
    events: List[RequestEvent] = field(default_factory=list)
    # True when the device answered False to an event before the idle event, which ended
    # the request there.
    stopped: bool = False

    @property
    def responses(self) -> List[QZCA_PARAM_RESPONSE_CS]:
        """The records of the response events, in order."""
        return [e.response for e in self.events
                if e.event == QZCA_EVENT_CS.qzca_event_on_response]

    @property
    def request_text(self) -> Optional[str]:
        """The request as the service understood it: the last text an event carried."""
        texts = [e.response.request_text for e in self.events if e.response.request_text]
        return texts[-1] if texts else None


class Pending:
    """One request being gathered; `notify` is called once, on any thread, when it ends."""

    def __init__(self, notify: Callable[[], None]):
        self._notify = notify
        self.voice_id: Optional[str] = None
        self._events: List[RequestEvent] = []
        self._stopped = False
        self._failure: Optional[BaseException] = None
        self.finished = False  # set under the router's lock, before `notify` is called

    def outcome(self) -> Reply:
        """The reply of a finished request, or the exception that ended it."""
        if self._failure is not None:
            raise self._failure
        return Reply(self.voice_id or "", list(self._events), self._stopped)


class Router:
    def __init__(self):
        self._lock = threading.Lock()
        self._pending: Dict[str, Pending] = {}
        self._sending = 0
        self._closed = False
        self._early: Dict[str, List[Tuple[RequestEvent, bool]]] = {}

    def send(self, pending: Pending, call: Callable[[], str]) -> str:
        """Runs `call`, which sends the request and returns its id, and files `pending`
        under that id with any events that came first. What `call` raises passes on."""
        with self._lock:
            if self._closed:
                raise DeviceClosedError("the device is being released")
            self._sending += 1
        voice_id = None
        finished = False
        try:
            voice_id = call()
        finally:
            with self._lock:
                self._sending -= 1
                if voice_id is not None:
                    pending.voice_id = voice_id
                    self._pending[voice_id] = pending
                    for event, answer in self._early.pop(voice_id, []):
                        finished = finished or self._file_locked(voice_id, event, answer)
                if self._sending == 0:
                    self._early.clear()
        if finished:
            pending._notify()
        return voice_id

    def wants(self, voice_id: str) -> bool:
        """Whether an event of `voice_id` belongs, or may belong, to a request of ours."""
        with self._lock:
            return voice_id in self._pending or self._sending > 0

    def deliver(self, voice_id: str, event: RequestEvent, answer: bool) -> None:
        """Files an event that the device answered with `answer`."""
        with self._lock:
            pending = self._pending.get(voice_id)
            if pending is None:
                if self._sending > 0:
                    self._early.setdefault(voice_id, []).append((event, answer))
                return
            finished = self._file_locked(voice_id, event, answer)
        if finished:
            pending._notify()

    def _file_locked(self, voice_id: str, event: RequestEvent, answer: bool) -> bool:
        """Files one event of a request still gathering; True when it was the last."""
        pending = self._pending.get(voice_id)
        if pending is None:  # an event after the last, among those that came early
            return False
        pending._events.append(event)
        idle = event.event == QZCA_EVENT_CS.qzca_event_on_idle
        if not idle and answer:
            return False
        pending._stopped = not idle
        pending.finished = True
        del self._pending[voice_id]
        return True

    def forget(self, voice_id: Optional[str]) -> None:
        """Stops gathering for `voice_id` (its asker gave up); later events pass by."""
        with self._lock:
            self._pending.pop(voice_id, None)

    def open(self) -> None:
        """Takes requests again after close()."""
        with self._lock:
            self._closed = False

    def close(self) -> None:
        """Refuses new requests and ends every request still gathering, each with a
        DeviceClosedError of its own. Called before the device is released: the release
        waits for handlers in progress, and one of them may be waiting for an ask."""
        with self._lock:
            self._closed = True
            pending = list(self._pending.values())
            self._pending.clear()
            for p in pending:
                p._failure = DeviceClosedError("the device was released")
                p.finished = True
        for p in pending:
            p._notify()
