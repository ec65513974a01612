"""An event of a Device: an ordered list of callables, added and removed at any time.

`event.add(fn)` (or `@event` as a decorator) appends a handler and returns it;
`event.remove(fn)` takes away its last occurrence (nothing happens when it is not there).
The same callable added twice runs twice. Raising reads the list once, so a handler added
or removed while the event is being raised counts from the next raise; handlers may add or
remove handlers and call the device.

Handlers run on the vendor library's threads (sometimes on the thread of the call that
caused them), one event at a time per thread but several events at once on different
threads. An exception a handler raises is reported (failures.py) and the handlers after it
still run.
"""

import threading
from typing import Callable, Tuple

from . import failures


class Event:
    def __init__(self, name: str):
        self.name = name  # the C++ interface's name of the event, such as "callBackOnLog"
        self._lock = threading.Lock()
        self._handlers: Tuple[Callable, ...] = ()

    def add(self, handler: Callable) -> Callable:
        if not callable(handler):
            raise TypeError(f"a handler of {self.name} must be callable, not {handler!r}")
        with self._lock:
            self._handlers = self._handlers + (handler,)
        return handler

    __call__ = add  # @device.on_log

    def remove(self, handler: Callable) -> None:
        with self._lock:
            handlers = self._handlers
            for i in range(len(handlers) - 1, -1, -1):
                if handlers[i] == handler:
                    self._handlers = handlers[:i] + handlers[i + 1:]
                    return

    def __len__(self) -> int:
        return len(self._handlers)

    def __repr__(self) -> str:
        return f"<corvane event {self.name} with {len(self._handlers)} handlers>"

    def fire(self, *args):
        """Calls every handler with `args`; gives the last answer that is not None, or None."""
        answer = None
        for handler in self._handlers:
            try:
                result = handler(*args)
            except Exception as exception:  # noqa: BLE001 - reported, never lost or fatal
                failures.report_exception(self.name, exception)
                continue
            if result is not None:
                answer = result
        return answer
