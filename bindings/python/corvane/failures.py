"""Failures contained on the vendor library's threads, reported and never lost.

Two kinds reach the same report: an exception a Python handler raises (the package's own
dispatch catches it, so it never reaches ctypes or the vendor library), and a failure the
C interface contained at one of its entry points. Each is logged on the logger "corvane"
(level ERROR, with the traceback for a Python exception) and then handed to the observer
installed with `set_contained_failure_observer`, on the thread it happened on. An exception
the observer raises is logged and swallowed.
"""

import logging
import threading
from dataclasses import dataclass
from typing import Callable, Optional

logger = logging.getLogger("corvane")


@dataclass(frozen=True)
class ContainedFailure:
    event: str                      # the event being raised, such as "callBackOnRequest"
    message: Optional[str]          # str() of the exception, or the native failure's text
    exception: Optional[BaseException] = None  # None for a failure contained natively


Observer = Callable[[ContainedFailure], None]

_lock = threading.Lock()
_observer: Optional[Observer] = None


def set_contained_failure_observer(observer: Optional[Observer]) -> Optional[Observer]:
    """Installs `observer` (None for none) and returns the one it replaces. Any thread."""
    global _observer
    if observer is not None and not callable(observer):
        raise TypeError("the contained-failure observer must be callable or None")
    with _lock:
        previous, _observer = _observer, observer
    return previous


def report(failure: ContainedFailure) -> None:
    """Logs `failure` and hands it to the observer; never raises."""
    try:
        if failure.exception is not None:
            logger.error("a handler of %s raised %r", failure.event, failure.exception,
                         exc_info=failure.exception)
        else:
            logger.error("a failure was contained in %s: %s", failure.event, failure.message)
        observer = _observer
        if observer is not None:
            observer(failure)
    except BaseException as escaped:  # noqa: BLE001 - nothing may unwind into ctypes
        try:
            logger.error("the contained-failure observer raised %r", escaped, exc_info=escaped)
        except BaseException:  # noqa: BLE001
            pass


def report_exception(event: str, exception: BaseException) -> None:
    report(ContainedFailure(event, str(exception), exception))
