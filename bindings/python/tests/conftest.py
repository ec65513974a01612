"""Fixtures for the tests, which run on the stand-in vendor library: the native library is
the one CORVANE_LIBRARY names (./build.sh test sets it to the dev or asan build's)."""

import os

import pytest

# The stand-in's pace, read at each device start-up: quick, but slow enough for a request
# to be cancelled or timed out in the middle.
os.environ.setdefault("QUORIN_SIM_STEP_MS", "5")

import corvane  # noqa: E402

SN = "SN-PY-0001"
# The stand-in accepts any license that is not empty.
LICENSE = "python-tests-license"
APPID = "corvane.python.tests"
PRODUCT_ID = 4242


def make_device(folder, **options) -> corvane.Device:
    return corvane.Device(SN, LICENSE, APPID, str(folder), product_id=PRODUCT_ID,
                          key_version=1, hardware_version=3, **options)


@pytest.fixture
def device(tmp_path):
    with make_device(tmp_path) as running:
        yield running


class Recorder:
    """Records the raises of a device's events, (event, arguments) in arrival order, from
    whichever thread they come on, and waits for the ones a test expects."""

    def __init__(self, device: corvane.Device, *names: str):
        import threading
        self._changed = threading.Condition()
        self.seen = []
        for name in names:
            getattr(device, f"on_{name}").add(self._handler(name))

    def _handler(self, name):
        def record(*arguments):
            with self._changed:
                self.seen.append((name, arguments))
                self._changed.notify_all()
        return record

    def of(self, name):
        with self._changed:
            return [arguments for seen, arguments in self.seen if seen == name]

    def wait_for(self, name, matches=lambda *arguments: True, timeout=10.0):
        """The arguments of the first raise of `name` that `matches`, waiting for one."""
        with self._changed:
            found = self._changed.wait_for(
                lambda: next((a for n, a in self.seen if n == name and matches(*a)), None),
                timeout)
        assert found is not None, f"no {name} event came within {timeout} s"
        return found
