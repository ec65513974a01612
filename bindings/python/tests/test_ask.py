"""ask and ask_blocking: every event of a request gathered by its id, several at once, with
time limits and cancellation."""

import asyncio
import threading
import time

import pytest

import corvane
from corvane import QZCA_CHAT_TYPE_CS, QZCA_EVENT_CS

from conftest import Recorder

IDLE = QZCA_EVENT_CS.qzca_event_on_idle


def ids_and_events(recorder, voice_id):
    return [arguments[1] for arguments in recorder.of("request") if arguments[0] == voice_id]


def test_several_asks_in_flight_each_get_their_own_events(device):
    texts = [f"hello number {n}" for n in range(6)] + ["play a song", "what's the weather"]

    async def ask_all():
        return await asyncio.gather(*(device.ask(text) for text in texts))

    replies = asyncio.run(ask_all())
    assert len({reply.voice_id for reply in replies}) == len(texts)
    for text, reply in zip(texts, replies):
        assert reply.request_text == text, text
        assert reply.events[-1].event == IDLE and not reply.stopped, text
        assert reply.responses, text
        assert all(e.response.voice_id == reply.voice_id for e in reply.events[:-1]), text
    assert len(replies[-2].responses) == 2  # the playlist comes in two responses


def test_blocking_asks_from_several_threads_at_once(device):
    replies = {}

    def ask(number):
        replies[number] = device.ask_blocking(f"thread {number}", timeout=10)

    threads = [threading.Thread(target=ask, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert {n: r.request_text for n, r in replies.items()} == {n: f"thread {n}" for n in range(8)}


def test_every_kind_of_request_ends_at_its_idle_event(device):
    cases = [  # (request, kind, an event it must bring besides start, response and idle)
        (b"\x00\x01 not text", None, QZCA_EVENT_CS.qzca_event_on_speak),
        ("play music", QZCA_CHAT_TYPE_CS.qzca_chat_via_text, QZCA_EVENT_CS.qzca_event_on_recognize),
        ("Read this aloud", QZCA_CHAT_TYPE_CS.qzca_chat_only_tts, None),
        ('{"intent":"lights.on"}', QZCA_CHAT_TYPE_CS.qzca_chat_via_intent, None),
        (b"", QZCA_CHAT_TYPE_CS.qzca_chat_via_wakeup_check, None),
    ]
    for request, kind, also in cases:
        reply = device.ask_blocking(request, kind=kind)
        kinds = [e.event for e in reply.events]
        row = (request, kind, kinds)
        assert kinds[0] == QZCA_EVENT_CS.qzca_event_on_request_start, row
        assert kinds[-1] == IDLE and QZCA_EVENT_CS.qzca_event_on_response in kinds, row
        assert also is None or also in kinds, row


def test_a_handler_answering_false_ends_the_request_there(device):
    device.on_request.add(lambda voice_id, event, *rest:
                          event != QZCA_EVENT_CS.qzca_event_on_recognize)
    reply = device.ask_blocking("stop after you heard me")
    assert reply.stopped
    assert reply.events[-1].event == QZCA_EVENT_CS.qzca_event_on_recognize


def test_a_blocking_ask_that_runs_out_of_time_cancels_its_request(device):
    recorder = Recorder(device, "request")
    with pytest.raises(TimeoutError):
        device.ask_blocking("play some music", timeout=0.012)
    time.sleep(0.2)
    for voice_id in {arguments[0] for arguments in recorder.of("request")}:
        assert IDLE not in ids_and_events(recorder, voice_id), voice_id
    assert device.ask_blocking("still there?").request_text == "still there?"


def test_cancelling_the_awaiting_task_cancels_the_request(device):
    recorder = Recorder(device, "request")

    async def cancel_midway():
        task = asyncio.ensure_future(device.ask("play some music"))
        while not recorder.of("request"):  # cancelled in the middle, after its first event
            await asyncio.sleep(0.001)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await task
        with pytest.raises(asyncio.TimeoutError):
            await asyncio.wait_for(device.ask("play more music"), 0.012)

    asyncio.run(cancel_midway())
    time.sleep(0.2)
    for voice_id in {arguments[0] for arguments in recorder.of("request")}:
        assert IDLE not in ids_and_events(recorder, voice_id), voice_id
        # Cancelled: the stand-in no longer knows the request.
        with pytest.raises(corvane.Error) as error:
            device.cancel(voice_id)
        assert error.value.code == 5006, voice_id


def test_a_refused_request_raises_and_leaves_nothing_waiting(device):
    with pytest.raises(corvane.Error) as error:
        device.ask_blocking("anything", kind=17)
    assert (error.value.code, error.value.operation) == (5003, "_quorin_request")
    assert device.ask_blocking("and now?").request_text == "and now?"
