"""The Router alone: what a vendor library that reports a request's first events before the
call that sent it returns would do, which the stand-in never does."""

from corvane.enums import QZCA_EVENT_CS
from corvane.records import QZCA_PARAM_RESPONSE_CS
from corvane.requests import DeviceClosedError, Pending, RequestEvent, Router

import pytest


def event(kind):
    return RequestEvent(kind, QZCA_PARAM_RESPONSE_CS(), "", 0)


START, RESPONSE, IDLE = (QZCA_EVENT_CS.qzca_event_on_request_start,
                         QZCA_EVENT_CS.qzca_event_on_response, QZCA_EVENT_CS.qzca_event_on_idle)


def test_events_that_come_before_the_id_is_known_go_to_their_request():
    router, woken = Router(), []
    pending = Pending(lambda: woken.append(True))

    def send():
        assert router.wants("req-1") and router.wants("req-other")
        router.deliver("req-1", event(START), True)
        router.deliver("req-other", event(START), True)
        return "req-1"

    assert router.send(pending, send) == "req-1"
    assert not router.wants("req-other")  # kept only while a request was being sent
    router.deliver("req-1", event(RESPONSE), True)
    router.deliver("req-1", event(IDLE), True)
    reply = pending.outcome()
    assert [e.event for e in reply.events] == [START, RESPONSE, IDLE]
    assert woken == [True] and not reply.stopped and not router.wants("req-1")


def test_a_request_that_ends_before_its_call_returns_is_finished_at_once():
    router, woken = Router(), []
    pending = Pending(lambda: woken.append(True))

    def send():
        router.deliver("req-2", event(START), True)
        router.deliver("req-2", event(IDLE), True)
        return "req-2"

    router.send(pending, send)
    assert woken == [True] and pending.finished
    assert len(pending.outcome().events) == 2


def test_a_false_answer_ends_the_request_as_stopped_and_a_failed_send_files_nothing():
    router = Router()
    pending = Pending(lambda: None)
    router.send(pending, lambda: "req-3")
    router.deliver("req-3", event(START), False)
    assert pending.outcome().stopped

    def refused():
        router.deliver("req-4", event(START), True)
        raise RuntimeError("refused")

    with pytest.raises(RuntimeError):
        router.send(Pending(lambda: None), refused)
    assert not router.wants("req-4")


def test_close_ends_every_request_still_gathering_and_refuses_new_ones():
    router, woken = Router(), []
    requests = [Pending(lambda: woken.append(True)) for _ in range(3)]
    for number, pending in enumerate(requests):
        router.send(pending, lambda n=number: f"req-{n}")
    router.close()
    assert woken == [True] * 3
    for pending in requests:
        with pytest.raises(DeviceClosedError):
            pending.outcome()
    with pytest.raises(DeviceClosedError):
        router.send(Pending(lambda: None), lambda: "req-late")
