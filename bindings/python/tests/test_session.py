"""A whole device session on the stand-in through the Python package, step by step."""

import asyncio
import os
import time

import pytest

import corvane
from corvane import QZCA_EVENT_CS, QZCA_PARAM_SKILL_CS, QZCA_PARAM_STATE_CS, QZCA_RESOURCE_FORMAT_CS

from conftest import PRODUCT_ID, Recorder, make_device

EVENTS = ("net_status_change", "login_complete", "logout_complete", "nickname_update",
          "binder_list_change", "binder_verify", "qr_code_refresh", "quorin_upload_data", "log")


def test_a_whole_session(tmp_path):
    device = make_device(tmp_path)
    events = Recorder(device, *EVENTS)
    with device:
        # Start-up: the login came before the device was handed over.
        assert events.of("login_complete") == [(0,)]
        events.wait_for("net_status_change", lambda status: status == 1)
        assert any(data for *_, data in events.of("log"))

        # Identity and profile.
        assert device.sdk_version() == "2.1.0.517"
        assert device.uin() >= 2**63
        profile = device.profile()
        assert (profile.default_device_name, profile.device_name) == (
            "Quorin Speaker", "Küchen-Lautsprecher")
        assert profile.head_url == f"https://img.quorin-sim.invalid/device/{PRODUCT_ID}.png"
        device.update_nickname("Living Room Speaker")
        events.wait_for("nickname_update", lambda code, name: name == "Living Room Speaker")

        # Binders: three bound, one asking; non-ASCII nick names come back unchanged.
        binders = device.binders()
        bound = {b.user_name: b.nick_name for b in binders if b.type == 1}
        assert bound == {"u_10001_alice": "Alice", "u_10002_libo": "李波",
                         "u_10003_chloe": "Chloé 🎧"}
        assert [b.user_name for b in binders if b.type == 2] == ["u_20001_dan"]
        assert all(b.remark is None for b in binders)
        device.update_binder_alias("u_10001_alice", "Grandma")
        events.wait_for("binder_list_change", lambda code, binders: any(
            b.nick_name == "Grandma" for b in binders))
        device.erase_binder("u_10003_chloe")
        events.wait_for("binder_list_change", lambda code, binders: all(
            b.user_name != "u_10003_chloe" for b in binders))

        # A QR code, then a visitor who scans it and is accepted.
        device.refresh_qr_code()
        code, path, expire_time, expire_in = events.wait_for("qr_code_refresh")
        assert code == 0 and expire_in == 300 and os.path.isfile(path)
        (visitor,) = events.wait_for("binder_verify")
        device.handle_binder_verify_request(visitor.user_name, True)
        events.wait_for("binder_list_change", lambda code, binders: any(
            b.user_name == visitor.user_name and b.type == 1 for b in binders))

        # A text request answered with a playlist in two responses.
        reply = device.ask_blocking("play some music")
        assert [e.event for e in reply.events][-1] == QZCA_EVENT_CS.qzca_event_on_idle
        first, second = reply.responses
        assert (len(first.resource_groups), len(second.resource_groups)) == (3, 2)
        assert first.resource_groups_size == 3 and first.has_more_playlist
        song = first.resource_groups[0].resources[0]
        assert song.format == QZCA_RESOURCE_FORMAT_CS.qzca_resource_url
        assert song.content.startswith("https://media.quorin-sim.invalid/song/")
        assert first.skill_info.id == "skill.music" and first.context is not None
        assert reply.request_text == "play some music"
        assert all(e.response.voice_id == reply.voice_id for e in reply.events[:-1])

        # The same through asyncio, in non-ASCII text.
        text = "Grüß dich! 你好 🎧"
        reply = asyncio.run(device.ask(text))
        assert reply.request_text == text
        assert reply.responses[0].resource_groups[0].resources[0].content == f"You said: {text}"

        # A command, a state report, lists and switches.
        assert device.request_cmd("volume", "set", '{"level":5}').startswith("cmd-")
        device.report_state(QZCA_PARAM_STATE_CS(
            skill_info=QZCA_PARAM_SKILL_CS("Music", "skill.music", 2), play_state=1,
            play_id="song-101", play_offset=2**40, volume=-1, resource_name="Lied für dich"))
        device.set_words_list(corvane.QZCA_WORDS_TYPE_CS.qzca_words_contact, ["Anna", None, "李"])
        device.set_app_list(["com.example.music", "com.example.radio"])
        voice_id, result = events.wait_for("quorin_upload_data")
        assert voice_id.startswith("upl-") and result == 0
        device.set_device_availability(1)
        device.enable_v2a(True)

        # Decoding: the stand-in's decoder is its own inverse, so decoding twice gives the
        # original back, and decoding once changes every chunk.
        original = bytes(range(256)) * 700  # 179200 bytes: beyond the video's decoded part
        plain, once, twice = (tmp_path / n for n in ("plain.bin", "once.bin", "twice.bin"))
        plain.write_bytes(original)
        for decode in (device.decode, device.decode_video):
            decode("media-key", plain, once)
            decode("media-key", str(once), str(twice))
            assert twice.read_bytes() == original
            assert once.read_bytes()[:4096] != original[:4096]
        assert once.read_bytes()[131072:] == original[131072:]  # video: the rest as it was

    # Release: the logout came before close returned, and nothing after it.
    assert events.of("logout_complete") == [(0,)]
    count = len(events.seen)
    assert not device.running
    with pytest.raises(corvane.DeviceClosedError):
        device.sdk_version()
    time.sleep(0.1)
    assert len(events.seen) == count
