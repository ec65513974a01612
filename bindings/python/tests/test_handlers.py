"""Handlers: added and removed as callables or decorators, and their exceptions reported
through logging and the contained-failure observer, never lost and never fatal."""

import logging
import threading

import pytest

import corvane
from corvane import QZCA_EVENT_CS

from conftest import make_device


@pytest.fixture
def observed():
    failures = []
    previous = corvane.set_contained_failure_observer(failures.append)
    yield failures
    corvane.set_contained_failure_observer(previous)


def test_handlers_are_added_removed_and_called_once_per_addition(device):
    calls = []

    @device.on_net_delay
    def twice(voice_id, time):
        calls.append(voice_id)

    device.on_net_delay.add(twice)
    reply = device.ask_blocking("hello")
    assert calls == [reply.voice_id, reply.voice_id]
    device.on_net_delay.remove(twice)
    device.on_net_delay.remove(lambda *a: None)  # never added: nothing changes
    device.ask_blocking("again")
    assert len(calls) == 3
    device.on_net_delay.remove(twice)
    device.ask_blocking("and again")
    assert len(calls) == 3 and len(device.on_net_delay) == 0
    with pytest.raises(TypeError):
        device.on_log.add("not callable")


def test_an_exception_in_a_handler_is_reported_and_the_rest_goes_on(device, observed, caplog):
    after = []

    def broken(voice_id, event, *rest):
        raise ValueError(f"broken at {event!r}")

    device.on_request.add(broken)
    device.on_request.add(lambda voice_id, event, *rest: after.append(event))
    with caplog.at_level(logging.ERROR, logger="corvane"):
        reply = device.ask_blocking("hello despite it all")
    assert reply.request_text == "hello despite it all" and not reply.stopped
    assert after == [e.event for e in reply.events]  # the handler after it ran every time
    assert len(observed) == len(reply.events)
    failure = observed[0]
    assert failure.event == "callBackOnRequest" and isinstance(failure.exception, ValueError)
    assert failure.message.startswith("broken at")
    logged = [r for r in caplog.records if r.name == "corvane"]
    assert len(logged) == len(reply.events) and logged[0].exc_info[0] is ValueError


def test_exceptions_on_the_calling_thread_and_in_the_observer_are_contained(tmp_path, caplog):
    # Log lines of _device_init come on the calling thread, during the call.
    device = make_device(tmp_path)
    threads = set()

    def broken_log(*arguments):
        threads.add(threading.get_ident())
        raise RuntimeError("log handler")

    def broken_observer(failure):
        raise KeyError("observer")

    device.on_log.add(broken_log)
    previous = corvane.set_contained_failure_observer(broken_observer)
    try:
        with caplog.at_level(logging.ERROR, logger="corvane"), device:
            assert device.sdk_version()
    finally:
        corvane.set_contained_failure_observer(previous)
    assert threading.get_ident() in threads
    messages = [r.getMessage() for r in caplog.records]
    assert any("callBackOnLog" in m and "log handler" in m for m in messages)
    assert any("observer raised" in m for m in messages)


def test_a_handler_may_call_the_device_but_not_release_it(device, observed):
    answers = []

    @device.on_request
    def call_back_in(voice_id, event, *rest):
        if event == QZCA_EVENT_CS.qzca_event_on_recognize:
            answers.append(device.sdk_version())
            device.close()

    device.ask_blocking("call me back")
    assert answers == ["2.1.0.517"]
    assert device.running
    assert [type(f.exception) for f in observed] == [RuntimeError]
    assert "from one of its handlers" in observed[0].message
