"""python -m corvane.demo: one whole device session on the stand-in vendor library.

Each step makes its calls, prints them with what came back, waits (with a time limit, never
a fixed sleep) for the events it expects and checks them; every event is printed as it
comes, behind the thread it came on. The session ends with "corvane.demo: N of M steps
passed", and the exit status is 0 only when every step passed. The device's license (the
setting CORVANE_DEMO_LICENSE, or the stand-in's demo license) is never printed.
"""

import argparse
import asyncio
import os
import sys
import tempfile
import threading
import traceback

import corvane
from corvane import _native
from corvane import QZCA_EVENT_CS, QZCA_PARAM_CONTEXT_CS, QZCA_PARAM_SKILL_CS, QZCA_PARAM_STATE_CS

SERIAL = "QZ-PY-DEMO-0001"
APP_ID = "corvane.python.demo"
# The stand-in accepts any license that is not empty; a real one comes from the setting.
DEFAULT_LICENSE = "demo-license-5f1c9a7e2b4d"
NON_ASCII = "Grüß dich! 你好 🎧"
TIMEOUT = 10.0

_output = threading.Lock()


def say(line: str) -> None:
    """Writes one whole line: events print from several threads at once."""
    with _output:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Watcher:
    """Prints every event as it comes and keeps it, for the steps to wait for."""

    def __init__(self, device: corvane.Device, license: str):
        self._license = license  # hidden wherever a log line holds it
        self._changed = threading.Condition()
        self._seen = []
        self._main = threading.get_ident()
        self._threads = {}
        for name, _, _, _ in _native.EVENTS:
            getattr(device, f"on_{name}").add(self._printer(name))

    def _thread(self) -> str:
        ident = threading.get_ident()
        if ident == self._main:
            return "host"
        return f"vendor thread {self._threads.setdefault(ident, len(self._threads) + 1)}"

    def _printer(self, name):
        def show(*arguments):
            with self._changed:
                label = self._thread()
                self._seen.append((name, arguments))
                self._changed.notify_all()
            if name == "log":
                level, tag, _, _, _, data = arguments
                data = (data or "").replace(self._license, "<license>")
                say(f"  [{label}] log {level} {tag}: {data}")
            elif name == "request":
                voice_id, event, response = arguments[:3]
                event = getattr(event, "name", event)
                say(f"  [{label}] request {voice_id} {event} {response.rsp_text or ''}")
            else:
                say(f"  [{label}] {name}{tuple(_short(a) for a in arguments)}")
        return show

    def wait(self, name, matches=lambda *arguments: True, timeout=TIMEOUT):
        with self._changed:
            return self._changed.wait_for(
                lambda: next((a for n, a in self._seen if n == name and matches(*a)), None),
                timeout)

    def count(self) -> int:
        with self._changed:
            return len(self._seen)

    def more_after(self, count: int, timeout: float) -> bool:
        """Whether more than `count` events come within `timeout` seconds."""
        with self._changed:
            return self._changed.wait_for(lambda: len(self._seen) > count, timeout)


def _short(value):
    if isinstance(value, list):
        return f"[{len(value)} binders]"
    if isinstance(value, corvane.QZ_BINDER_INFO_CS):
        return f"{value.user_name} ({value.nick_name})"
    return value


class Session:
    def __init__(self, folder: str, own_text):
        license = os.environ.get("CORVANE_DEMO_LICENSE") or DEFAULT_LICENSE
        self.folder = folder
        self.own_text = own_text
        self.device = corvane.Device(SERIAL, license, APP_ID, folder, product_id=4242,
                                     key_version=1, hardware_version=3)
        self.watch = Watcher(self.device, license)

    def steps(self):
        steps = [("start-up and the conversation service", self.start_up),
                 ("identity, profile and nickname", self.identity),
                 ("binders", self.binders),
                 ("a QR code and a visitor who binds", self.qr_code),
                 ("a text request answered with a playlist", self.playlist),
                 ("several requests in flight at once", self.in_flight),
                 ("a request in non-ASCII text", self.non_ascii),
                 ("a command, a state report, lists and switches", self.settings),
                 ("decoding", self.decoding),
                 ("release", self.release)]
        if self.own_text:
            steps.insert(-1, ("your text", self.your_text))
        return steps

    def run(self) -> int:
        steps = self.steps()
        passed = 0
        try:
            for number, (name, body) in enumerate(steps, 1):
                say(f"step {number} of {len(steps)}: {name}")
                try:
                    problem = body()
                except Exception as error:  # noqa: BLE001 - a step that fails, not the demo
                    problem = f"{type(error).__name__}: {error}"
                    traceback.print_exc()
                say(f"  -> {'passed' if not problem else 'FAILED: ' + problem}")
                passed += not problem
        finally:
            if self.device.running:
                self.device.close()
        say(f"corvane.demo: {passed} of {len(steps)} steps passed")
        return 0 if passed == len(steps) else 1

    def start_up(self):
        self.device.open()
        say(f"  device started: {self.device!r} (license not shown)")
        if not self.watch.wait("login_complete", lambda code: code == 0):
            return "no login"

    def identity(self):
        version, uin, profile = self.device.sdk_version(), self.device.uin(), self.device.profile()
        say(f"  version {version}, uin {uin}, device name {profile.device_name!r}")
        self.device.update_nickname("Living Room Speaker")
        if not self.watch.wait("nickname_update", lambda c, n: n == "Living Room Speaker"):
            return "no nickname update"
        if version.count(".") != 3:
            return f"version {version!r}"

    def binders(self):
        binders = self.device.binders()
        for binder in binders:
            say(f"  {binder.user_name}: {binder.nick_name} (type {binder.type})")
        bound = [b for b in binders if b.type == 1]
        pending = [b for b in binders if b.type == 2]
        if not bound or not pending:
            return "no binders or no pending request"
        self.device.update_binder_alias(bound[0].user_name, "Grandma")
        if not self.watch.wait("binder_list_change", lambda c, l: any(
                b.nick_name == "Grandma" for b in l)):
            return "the alias did not come back"
        self.device.handle_binder_verify_request(pending[0].user_name, False)
        self.device.erase_binder(bound[-1].user_name)
        if not self.watch.wait("binder_list_change", lambda c, l: all(
                b.user_name not in (pending[0].user_name, bound[-1].user_name) for b in l)):
            return "the refused request or the erased binder is still listed"

    def qr_code(self):
        self.device.refresh_qr_code()
        refreshed = self.watch.wait("qr_code_refresh")
        if not refreshed or refreshed[0] != 0 or not os.path.isfile(refreshed[1]):
            return f"no QR code image: {refreshed}"
        say(f"  QR code image {refreshed[1]}, expires in {refreshed[3]} s")
        verify = self.watch.wait("binder_verify")
        if not verify:
            return "nobody asked to bind"
        visitor = verify[0].user_name
        self.device.handle_binder_verify_request(visitor, True)
        if not self.watch.wait("binder_list_change", lambda c, l: any(
                b.user_name == visitor and b.type == 1 for b in l)):
            return f"{visitor} was not bound"

    def playlist(self):
        context = QZCA_PARAM_CONTEXT_CS(id="demo-context-1", speak_timeout=5000,
                                        silent_timeout=800, wakeup_word="Hey Quorin",
                                        skill_info=QZCA_PARAM_SKILL_CS("Demo", "skill.demo"))
        reply = self.device.ask_blocking("play some music", context=context, timeout=TIMEOUT)
        for response in reply.responses:
            say(f"  response: {response.rsp_text!r}")
            for group in response.resource_groups:
                for resource in group.resources:
                    say(f"    {getattr(resource.format, 'name', resource.format)}: "
                          f"{resource.content}")
        if len(reply.responses) != 2 or reply.events[-1].event != QZCA_EVENT_CS.qzca_event_on_idle:
            return f"{len(reply.responses)} responses"

    def in_flight(self):
        texts = ["what's the weather", "play a song", "hello there", "turn on the light"]

        async def ask_all():
            return await asyncio.gather(*(self.device.ask(t) for t in texts))

        replies = asyncio.run(asyncio.wait_for(ask_all(), TIMEOUT))
        for text, reply in zip(texts, replies):
            say(f"  {reply.voice_id}: {text!r} -> {len(reply.events)} events, "
                  f"{len(reply.responses)} responses")
        wrong = [t for t, r in zip(texts, replies) if r.request_text != t]
        if wrong:
            return f"answers to the wrong request: {wrong}"

    def non_ascii(self):
        reply = self.device.ask_blocking(NON_ASCII, timeout=TIMEOUT)
        say(f"  sent {NON_ASCII!r}, heard {reply.request_text!r}")
        if reply.request_text != NON_ASCII:
            return "the text did not come back unchanged"

    def your_text(self):
        reply = self.device.ask_blocking(self.own_text, timeout=TIMEOUT)
        for response in reply.responses:
            say(f"  response: {response.rsp_text!r}")

    def settings(self):
        command = self.device.request_cmd("volume", "set", '{"level":5}')
        say(f"  command {command}")
        self.device.report_state(QZCA_PARAM_STATE_CS(
            skill_info=QZCA_PARAM_SKILL_CS("Music", "skill.music", 2), play_state=1,
            play_id="song-101", play_offset=12000, volume=40, resource_name="Lied für dich"))
        self.device.set_words_list(corvane.QZCA_WORDS_TYPE_CS.qzca_words_contact,
                                   ["Anna", "李波"])
        self.device.set_app_list(["com.example.music", "com.example.radio"])
        uploaded = self.watch.wait("quorin_upload_data")
        self.device.set_device_availability(1)
        self.device.enable_v2a(True)
        if not uploaded or uploaded[1] != 0:
            return f"upload result {uploaded}"

    def decoding(self):
        # The stand-in's decoder undoes itself: decoding a decoded file gives it back.
        original = bytes((i * 7) % 251 for i in range(200000))
        paths = [os.path.join(self.folder, n) for n in ("plain.bin", "once.bin", "twice.bin")]
        with open(paths[0], "wb") as plain:
            plain.write(original)
        for decode in (self.device.decode, self.device.decode_video):
            decode("media-key", paths[0], paths[1])
            decode("media-key", paths[1], paths[2])
            with open(paths[2], "rb") as twice:
                if twice.read() != original:
                    return f"{decode.__name__} did not give the file back"
            say(f"  {decode.__name__}: {len(original)} bytes there and back")

    def release(self):
        self.device.close()
        if not self.watch.wait("logout_complete"):
            return "no logout"
        if self.watch.more_after(self.watch.count(), 0.2):
            return "an event came after the release"


def main(arguments=None) -> int:
    parser = argparse.ArgumentParser(prog="python -m corvane.demo", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", help="the device's folder (default: a temporary one)")
    parser.add_argument("--text", help="also send a text request of your own")
    options = parser.parse_args(arguments)
    if options.folder:
        os.makedirs(options.folder, exist_ok=True)
        return Session(options.folder, options.text).run()
    with tempfile.TemporaryDirectory(prefix="corvane-demo-") as folder:
        return Session(folder, options.text).run()


if __name__ == "__main__":
    sys.exit(main())
