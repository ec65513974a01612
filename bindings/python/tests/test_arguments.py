"""What crosses the C interface, and what is refused before or by it: strings unit for unit
(None absent, "" empty, lone surrogates too), numbers only where they fit, and results that
are not success as corvane.Error with code, name and text."""

import os
import subprocess
import sys

import pytest

import corvane
from corvane import _convert, _loader
from corvane.records import (QZCA_PARAM_CONTEXT_CS, QZCA_PARAM_RES_GROUP_CS,
                             QZCA_PARAM_RESOURCE_CS, QZCA_PARAM_RESPONSE_CS, QZCA_PARAM_SKILL_CS)

from conftest import APPID, LICENSE, SN, make_device


def round_trip(kind, record):
    handle = _convert.write_record(kind, record)
    with _convert.owned(handle, kind):
        return _convert.read_record(kind, handle)


def test_records_cross_the_c_interface_unchanged():
    cases = [
        ("context", QZCA_PARAM_CONTEXT_CS()),
        ("context", QZCA_PARAM_CONTEXT_CS(
            id="", wakeup_word="lone \ud800 and \udfff, pair 🎧, zero \0 inside",
            speak_timeout=2**32 - 1, request_param=2**64 - 1, local_tts_version=-2**31,
            voice_request_end=True, wakeup_type=17,
            skill_info=QZCA_PARAM_SKILL_CS("名前", "", -1))),
        ("response", QZCA_PARAM_RESPONSE_CS(
            voice_id="req-1", context=QZCA_PARAM_CONTEXT_CS(id="ctx"), resource_groups_size=7,
            play_behavior=5, is_notify=True,
            resource_groups=[QZCA_PARAM_RES_GROUP_CS(),
                             QZCA_PARAM_RES_GROUP_CS(resources=[
                                 QZCA_PARAM_RESOURCE_CS(format=99, content="x", offset=5),
                                 QZCA_PARAM_RESOURCE_CS(id="")], resources_size=2)])),
    ]
    for kind, record in cases:
        assert round_trip(kind, record) == record, record


def test_values_that_cannot_cross_are_refused_before_the_call():
    cases = [
        (QZCA_PARAM_CONTEXT_CS(speak_timeout=-1), OverflowError),
        (QZCA_PARAM_CONTEXT_CS(request_param=2**64), OverflowError),
        (QZCA_PARAM_CONTEXT_CS(local_tts_version=2**31), OverflowError),
        (QZCA_PARAM_CONTEXT_CS(id=b"bytes"), TypeError),
        (QZCA_PARAM_CONTEXT_CS(speak_timeout=1.5), TypeError),
        (QZCA_PARAM_RESPONSE_CS(), TypeError),  # not a context
    ]
    for record, exception in cases:
        with pytest.raises(exception):
            _convert.write_record("context", record)


def test_operations_refuse_bad_arguments(device):
    context = QZCA_PARAM_CONTEXT_CS()
    cases = [  # (what, call, the exception, the result code for corvane.Error)
        ("absent user", lambda: device.erase_binder(None), corvane.Error, 5005),
        ("absent nickname", lambda: device.update_nickname(None), corvane.Error, 5005),
        ("absent path", lambda: device.update_avatar(None), corvane.Error, 5005),
        ("absent verify user", lambda: device.handle_binder_verify_request(None, True),
         corvane.Error, 5005),
        ("absent data", lambda: device.request(1, None, context), corvane.Error, 5005),
        ("absent context", lambda: device.request(1, b"hi", None), corvane.Error, 5005),
        ("absent command", lambda: device.request_cmd(None), corvane.Error, 5005),
        ("absent state", lambda: device.report_state(None), corvane.Error, 5005),
        ("no words", lambda: device.set_words_list(0, []), corvane.Error, 5005),
        ("absent apps", lambda: device.set_app_list(None), corvane.Error, 5005),
        ("empty command", lambda: device.request_cmd(""), corvane.Error, 5003),
        ("unknown user", lambda: device.erase_binder("u_nobody"), corvane.Error, 5006),
        ("unknown request", lambda: device.cancel("req-0-0"), corvane.Error, 5006),
        ("missing file", lambda: device.decode("k", "/nonexistent/in", os.devnull),
         corvane.DecodeError, 0),
        ("user as int", lambda: device.erase_binder(42), TypeError, None),
        ("words as str", lambda: device.set_app_list("com.example"), TypeError, None),
        ("word as bytes", lambda: device.set_app_list([b"x"]), TypeError, None),
        ("availability", lambda: device.set_device_availability(2**31), OverflowError, None),
        ("words type", lambda: device.set_words_list(-2**31 - 1, ["a"]), OverflowError, None),
        ("request as int", lambda: device.ask_blocking(42), TypeError, None),
        ("state as context", lambda: device.report_state(context), TypeError, None),
        ("path as int", lambda: device.decode("k", 3, "out"), TypeError, None),
    ]
    for what, call, exception, code in cases:
        with pytest.raises(exception) as raised:
            call()
        if code is not None:
            error = raised.value
            assert error.code == code, what
            assert error.name and error.text and error.operation, what
    assert device.ask_blocking("still fine").request_text == "still fine"


def test_a_result_that_is_not_success_names_its_code(tmp_path):
    error = corvane.Error(5005, "_device_erase_binder")
    assert (error.code, error.name) == (5005, "missing_argument")
    assert "5005" in error.text and str(error).startswith("_device_erase_binder: ")
    assert corvane.Error(123456).name == "unknown"

    # A start-up that fails leaves nothing running: an absent serial number, then a login
    # the stand-in refuses (an empty license).
    for device, code in [(corvane.Device(None, LICENSE, APPID, str(tmp_path)), 5005),
                         (corvane.Device(SN, "", APPID, str(tmp_path)), 5010)]:
        with pytest.raises(corvane.Error) as raised:
            with device:
                pass
        assert raised.value.code == code and not device.running
    with make_device(tmp_path) as device:  # and the next one starts as usual
        assert device.running
    with pytest.raises(TypeError):
        corvane.Device(SN, LICENSE, APPID, 42)
    with pytest.raises(OverflowError):
        corvane.Device(SN, LICENSE, APPID, product_id=2**31)


def test_a_library_that_does_not_load_is_named_with_every_attempt(monkeypatch, tmp_path):
    monkeypatch.setenv(_loader.ENVIRONMENT_VARIABLE, str(tmp_path / "libnothing.so"))
    with pytest.raises(corvane.LibraryNotFoundError) as raised:
        _loader.load()
    assert "$CORVANE_LIBRARY" in str(raised.value) and "libnothing.so" in str(raised.value)

    # Without the setting: beside the package, then the system's search, each named.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("CORVANE_LIBRARY", "LD_LIBRARY_PATH", "LD_PRELOAD")}
    environment["PYTHONPATH"] = os.path.dirname(os.path.dirname(corvane.__file__))
    result = subprocess.run(
        [sys.executable, "-c", "import corvane; corvane.library_version()"],
        env=environment, capture_output=True, text=True, cwd=str(tmp_path))
    assert result.returncode != 0
    assert "LibraryNotFoundError" in result.stderr
    for attempt in ("beside the package", "on the system path", "libcorvane.so.0.1",
                    "set CORVANE_LIBRARY"):
        assert attempt in result.stderr, attempt
