"""Releasing a device while requests are in flight, by close() and by interpreter exit."""

import asyncio
import os
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import corvane

from conftest import LICENSE, Recorder, make_device


def test_close_ends_every_ask_in_flight_and_nothing_comes_after(tmp_path):
    device = make_device(tmp_path)
    recorder = Recorder(device, "request", "logout_complete")
    blocked = []

    def ask_in_a_thread():
        try:
            device.ask_blocking("play some music", timeout=10)
        except corvane.DeviceClosedError as error:
            blocked.append(error)

    async def ask_and_close():
        asks = [asyncio.ensure_future(device.ask(f"play song {n}")) for n in range(4)]
        while not recorder.of("request"):
            await asyncio.sleep(0.001)
        device.close()  # on the loop's thread: the asks are woken through the loop
        return await asyncio.gather(*asks, return_exceptions=True)

    device.open()
    thread = threading.Thread(target=ask_in_a_thread)
    thread.start()
    outcomes = asyncio.run(ask_and_close())
    thread.join(10)
    assert [type(o) for o in outcomes] == [corvane.DeviceClosedError] * 4
    assert len(blocked) == 1
    assert recorder.of("logout_complete") == [(0,)]
    count = len(recorder.seen)
    time.sleep(0.2)
    assert len(recorder.seen) == count
    with pytest.raises(corvane.DeviceClosedError):
        device.ask_blocking("after close")
    device.close()  # a second time: nothing


def test_interpreter_exit_releases_a_running_device_first(tmp_path):
    script = textwrap.dedent(f"""
        import atexit
        import threading
        import time

        # Registered before corvane's own: runs after it, once the device is released,
        # and gives the asking thread the time to say how its ask ended.
        atexit.register(lambda: asker.join(5))
        import corvane

        device = corvane.Device("SN-EXIT", {LICENSE!r}, "corvane.exit", {str(tmp_path)!r})
        device.on_logout_complete.add(lambda code: print("logout", code, flush=True))
        seen = set()
        device.on_request.add(lambda voice_id, *arguments: seen.add(voice_id) or True)
        device.open()

        def ask():
            try:
                device.ask_blocking("play some music", timeout=30)
            except corvane.DeviceClosedError:
                print("ask ended: device released", flush=True)

        asker = threading.Thread(target=ask, daemon=True)
        asker.start()
        sent = {{device.request(1, f"play song {{n}}".encode(), corvane.QZCA_PARAM_CONTEXT_CS())
                for n in range(5)}}
        while not seen - sent:  # until the ask is under way too
            time.sleep(0.001)
        print("exiting", flush=True)
    """)
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.path.dirname(os.path.dirname(corvane.__file__))
    result = subprocess.run([sys.executable, "-c", script], env=environment,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "exiting" and "logout 0" in lines, result.stdout
    assert "ask ended: device released" in lines, result.stdout
    assert "Error" not in result.stderr and "Exception" not in result.stderr, result.stderr


def test_close_ends_an_ask_that_a_handler_waits_for(tmp_path):
    # The release waits for the handlers in progress, and the vendor library drops the
    # answers still to come: an ask a handler waits for must end when the release begins.
    device = make_device(tmp_path)
    recorder = Recorder(device, "request")
    outcome = []

    @device.on_qr_code_refresh
    def ask_from_a_handler(*arguments):
        try:
            device.ask_blocking("play some music", timeout=5)
            outcome.append("finished")
        except Exception as error:  # noqa: BLE001 - what ended it is the point
            outcome.append(type(error))

    device.open()
    device.refresh_qr_code()
    recorder.wait_for("request")  # the handler's request is under way
    started = time.monotonic()
    device.close()
    assert time.monotonic() - started < 2
    assert outcome == [corvane.DeviceClosedError]
