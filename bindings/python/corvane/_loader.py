"""Finds and loads the native corvane library, once, on first use.

Tried in this order, the first that loads wins:
  1. the file the environment variable CORVANE_LIBRARY names (when it is set, nothing else
     is tried, so a wrong setting is never hidden by another library);
  2. a library beside the package (libcorvane.so*, corvane.dll, libcorvane*.dylib in the
     folder of this module), for a copy installed into the package;
  3. the system's own search: libcorvane.so.0.1 (then libcorvane.so) through the dynamic
     loader's path on Linux, corvane.dll on Windows, and ctypes.util.find_library.
When none loads, LibraryNotFoundError says everything that was tried and why it failed.
"""

import ctypes
import ctypes.util
import glob
import os
import sys
import threading
from typing import List, Optional, Tuple

ENVIRONMENT_VARIABLE = "CORVANE_LIBRARY"


class LibraryNotFoundError(OSError):
    """No native corvane library could be loaded; the message lists every attempt."""


def _beside_package() -> List[str]:
    here = os.path.dirname(os.path.abspath(__file__))
    found: List[str] = []
    for pattern in ("libcorvane.so", "libcorvane.so.*", "corvane.dll", "libcorvane*.dylib"):
        found.extend(sorted(glob.glob(os.path.join(here, pattern))))
    return found


def _system_names() -> List[str]:
    if sys.platform == "win32":
        names = ["corvane.dll"]
    elif sys.platform == "darwin":
        names = ["libcorvane.dylib"]
    else:
        names = ["libcorvane.so.0.1", "libcorvane.so"]
    found = ctypes.util.find_library("corvane")
    if found and found not in names:
        names.append(found)
    return names


def _candidates() -> List[Tuple[str, str]]:
    """(where, name) pairs in the order they are tried."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [(f"${ENVIRONMENT_VARIABLE}", named)]
    here = os.path.dirname(os.path.abspath(__file__))
    beside = [("beside the package", path) for path in _beside_package()]
    if not beside:
        beside = [("beside the package", os.path.join(here, "libcorvane.so / corvane.dll"))]
    return beside + [("on the system path", name) for name in _system_names()]


def load() -> ctypes.CDLL:
    """The loaded library. CDLL releases the interpreter's lock during every call, which
    the vendor library's threads need to run their callbacks while a call waits for them."""
    attempts: List[str] = []
    for where, name in _candidates():
        if where == "beside the package" and not os.path.exists(name):
            attempts.append(f"  {where}: no library in {os.path.dirname(name)}")
            continue
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            attempts.append(f"  {where}: {name}: {error}")
    raise LibraryNotFoundError(
        "could not load the native corvane library; tried:\n" + "\n".join(attempts) +
        f"\nset {ENVIRONMENT_VARIABLE} to the path of libcorvane.so or corvane.dll")


_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def library() -> ctypes.CDLL:
    global _library
    with _lock:
        if _library is None:
            _library = load()
        return _library
