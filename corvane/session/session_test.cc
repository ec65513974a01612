// The session layer on the stand-in, through the shared library, as a host uses it: one
// session a process, texts refused before they are sent, requests that each get exactly
// their own events, from many threads at once, cancellation, deadlines and shutdown.
#include "corvane/session/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <coroutine>
#include <deque>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/result.h"
#include "corvane/host/utf8.h"
#include "corvane/testing/ctype_locale.h"
#include "e2e/e2e_support.h"

namespace corvane {
namespace {

using e2e::Recorder;
using e2e::set_env;

// Bounds the waits that are expected to succeed. They return as soon as the request finishes, so
// the 20 seconds are spent only when something is stuck, and then the test fails with timed_out
// instead of hanging. Plain wait() is kept for requests that have already finished.
constexpr std::chrono::seconds kPatience{20};

// Reduces a reply to its event codes in arrival order, so that one vector comparison catches a
// missing, extra or misplaced event.
std::vector<QZCA_EVENT_CS> kinds(const Reply& reply) {
  std::vector<QZCA_EVENT_CS> out;
  for (const RequestEvent& e : reply.events) out.push_back(e.event);
  return out;
}

// The tests expect start, recognize, response, idle for a simple text request; streamed voice adds
// speak and silent between start and recognize.
constexpr QZCA_EVENT_CS kStart = QZCA_EVENT_CS::qzca_event_on_request_start;
constexpr QZCA_EVENT_CS kSpeak = QZCA_EVENT_CS::qzca_event_on_speak;
constexpr QZCA_EVENT_CS kSilent = QZCA_EVENT_CS::qzca_event_on_silent;
constexpr QZCA_EVENT_CS kRecognize = QZCA_EVENT_CS::qzca_event_on_recognize;
constexpr QZCA_EVENT_CS kResponse = QZCA_EVENT_CS::qzca_event_on_response;
constexpr QZCA_EVENT_CS kIdle = QZCA_EVENT_CS::qzca_event_on_idle;

// Views the characters as bytes without copying, so the span is valid only while they live. The
// callers pass string literals, whose terminating zero string_view leaves out.
std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Every callBackOnRequest event as the host's own handler sees it.
class SessionTest : public ::testing::Test {
 protected:
  // Runs before each test, so a step time set by one test does not carry over into the next. Tests
  // that need another pace set it before they open their session.
  void SetUp() override { set_env("QUORIN_SIM_STEP_MS", "1"); }

  // An identity that open() accepts even in the "C" locale, since its fixed texts are plain ASCII.
  // Tests that need a bad one change a field of this copy.
  DeviceIdentity identity() const {
    DeviceIdentity id;
    id.sn = "SN-SESSION-0001";
    id.license = "license-session";
    id.appid = "corvane.session";
    id.folder = folder_.path().string();
    id.product_id = 7;
    return id;
  }
  // Reports with ADD_FAILURE because the fatal ASSERT macros work only in functions that return
  // void. The session is moved out because DeviceSession cannot be copied.
  DeviceSession open() {
    Result<DeviceSession> session = DeviceSession::open(identity());
    if (!session) ADD_FAILURE() << "open: " << session.error().message();
    return std::move(session).value();
  }

  // A session local to a test body is destroyed before the fixture's members, so its folder
  // outlives it.
  sim::testing::ScratchFolder folder_;
  Recorder<std::pair<std::u16string, QZCA_EVENT_CS>> plain_;
  // Declared after plain_, which the lambda writes to through this: members are destroyed in
  // reverse order, so the handler object goes before the recorder. The id is copied into a
  // u16string, so that records can be compared by value with a pair of id and event.
  testing::Scoped<CallBackOnRequest> plain_handler_{
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [this](String id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
        plain_.add({std::u16string(id.view()), event});
        return true;
      }};
};

TEST_F(SessionTest, ASecondSessionIsRefusedUntilTheFirstCloses) {
  {
    DeviceSession first = open();
    const Result<DeviceSession> second = DeviceSession::open(identity());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), session_errc::session_exists);
    EXPECT_EQ(second.error().message(), "a device session is already open in this process");
    EXPECT_NE(first.uin(), 0u);  // the first goes on as before
  }
  // The end of the block destroyed the first session, which closes it; this open succeeds only if
  // that gave the process's single place back.
  DeviceSession again = open();
  EXPECT_TRUE(again.close());
  EXPECT_TRUE(again.close());  // a second close does nothing
}

TEST_F(SessionTest, TheSessionsSubscriptionsEndWhenItCloses) {
  DeviceSession session = open();
  std::atomic<int> calls{0};
  session.subscribe(&ClassDeviceSDK::add_callBackOnNetStatusChange,
                    &ClassDeviceSDK::remove_callBackOnNetStatusChange, [&](int32_t) { ++calls; });
  // Raises the event directly, so the count does not depend on what the device does. The same call
  // is repeated after close() and must leave the count at 1.
  ClassDeviceSDK::on_net_status_changed(1);
  EXPECT_EQ(calls.load(), 1);
  ASSERT_TRUE(session.close());
  ClassDeviceSDK::on_net_status_changed(1);
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(SessionTest, OpenRefusesIdentityTextsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    DeviceIdentity identity;
    session_errc error;
  };
  // Applies one change to a fresh valid identity, so each case has a single bad field and its
  // error can come from nothing else. The parameter is auto because every lambda passed in has its
  // own type.
  auto with = [this](auto change) {
    DeviceIdentity id = identity();
    change(id);
    return id;
  };
  // Malformed and unrepresentable are told apart: "app\xC3" ends in a lead byte without its
  // continuation, so it is not UTF-8 at all, while the serial is well-formed UTF-8 that the "C"
  // locale cannot carry.
  const Case cases[] = {
      {"CJK serial in the C locale", with([](auto& id) { id.sn = "SN-\xE4\xB8\xAD"; }),
       session_errc::text_unrepresentable},
      {"license of 600 bytes", with([](auto& id) { id.license = std::string(600, 'k'); }),
       session_errc::text_too_long},
      {"malformed UTF-8 app id", with([](auto& id) { id.appid = "app\xC3"; }),
       session_errc::invalid_text},
      {"folder the ANSI code page lacks", with([](auto& id) { id.folder += "/\xE4\xB8\xAD"; }),
       session_errc::text_unrepresentable},
  };
  for (const Case& c : cases) {
    const Result<DeviceSession> session = DeviceSession::open(c.identity);
    ASSERT_FALSE(session) << c.name;
    EXPECT_EQ(session.error(), c.error) << c.name;
  }
  // Nothing was started, and nothing holds the process's one session.
  DeviceSession session = open();
  EXPECT_TRUE(session.close());
}

TEST_F(SessionTest, ALoginThatFailsIsTheLoginsResult) {
  DeviceIdentity id = identity();
  id.license.clear();  // the stand-in refuses the login
  const Result<DeviceSession> session = DeviceSession::open(id);
  ASSERT_FALSE(session);
  // The error is the login's own result code, not a session_errc: an empty license passes the text
  // checks, so open() gets as far as the login.
  EXPECT_EQ(session.error(), result_error(result::kLoginFailed));
  DeviceSession after = open();  // the failed one was released
}

// In the "C" locale the session refuses a nickname ClassDeviceSDK would send as "", and
// sends nothing; in a UTF-8 locale it sends the text exactly.
TEST_F(SessionTest, ANonAsciiNicknameIsRefusedInTheCLocaleAndSentExactlyInUtf8) {
  const std::string nickname = "Gr\xC3\xBC\xC3\x9F dich \xE4\xBD\xA0\xE5\xA5\xBD";
  Recorder<String> names;
  testing::Scoped<CallBackOnNicknameUpdate> on_name{
      &ClassDeviceSDK::add_callBackOnNicknameUpdate,
      &ClassDeviceSDK::remove_callBackOnNicknameUpdate,
      [&](int32_t, String name) { names.add(name); }};
  DeviceSession session = open();
  // Reads the profile anew on each call, so it shows what the device holds now. A failed profile()
  // gives a placeholder text instead of dereferencing an empty result.
  const auto device_name = [&] {
    const auto profile = session.profile();
    return profile ? to_utf8((*profile)->Getdevice_name()) : std::string("(no profile)");
  };
  const std::string before = device_name();

  // The refusal below depends on this locale, so the test stops here if something changed it.
  // Passing nullptr only asks for the current locale.
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  const Result<void> refused = session.update_nickname(nickname);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), session_errc::text_unrepresentable);
  EXPECT_EQ(device_name(), before);
  // ClassDeviceSDK keeps its own rule: success, and the name becomes "".
  ClassDeviceSDK sdk;
  EXPECT_EQ(sdk._device_update_device_nickname(from_utf8(nickname)), 0);
  ASSERT_TRUE(names.wait_for_count(1));
  EXPECT_EQ(device_name(), "");
  EXPECT_EQ(names.values().size(), 1u);  // the refusal sent nothing

#if defined(_WIN32)
  GTEST_SKIP() << "this C runtime has no UTF-8 locale";
#else
  testing::CtypeLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  ASSERT_TRUE(session.update_nickname(nickname));
  // The first notification was the empty name sent through ClassDeviceSDK, so the session's own is
  // the second, values()[1].
  ASSERT_TRUE(names.wait_for_count(2));
  EXPECT_EQ(device_name(), nickname);
  // The notification widens each byte it was given: those are the UTF-8 bytes, exactly.
  std::string sent;
  // Undoes the widening one unit at a time: byte 0xC3 arrives as the unit 0x00C3 and becomes 0xC3
  // again.
  for (char16_t unit : names.values()[1].view()) sent += static_cast<char>(unit & 0xFF);
  EXPECT_EQ(sent, nickname);
#endif
}

TEST_F(SessionTest, RequestsFromManyThreadsAtOnceEachGetExactlyTheirOwnEvents) {
  // Steps of 0 ms: the first events of a request often come before its _quorin_request has
  // returned its id.
  set_env("QUORIN_SIM_STEP_MS", "0");
  DeviceSession session = open();
  // 8 threads with 6 requests each make 48 requests; at 4 events apiece the host's handler must
  // have seen 192 by the end.
  constexpr int kThreads = 8, kEach = 6;
  // Sized before any thread starts, and each thread writes only its own element, so no lock is
  // needed; the strings are read after the joins.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string text = "hello " + std::to_string(t) + "-" + std::to_string(i);
        Result<Request> request = session.request_text(text);
        if (!request) {
          failures[t] += text + ": " + request.error().message() + "; ";
          continue;
        }
        const Result<Reply> reply = request->wait_for(kPatience);
        if (!reply) {
          failures[t] += text + ": " + reply.error().message() + "; ";
          continue;
        }
        const std::vector<QZCA_EVENT_CS> want = {kStart, kRecognize, kResponse, kIdle};
        if (kinds(*reply) != want) failures[t] += text + ": wrong events; ";
        for (const RequestEvent& e : reply->events) {
          // The idle event comes with a fresh response record, so there is no voice id in it to
          // compare.
          if (e.event == kIdle) continue;
          if (to_utf8(e.response->GetVoiceId()) != request->id()) {
            failures[t] += text + ": an event of another request; ";
          }
        }
        const auto last = reply->last_response();
        // Each text is unique, such as "hello 3-4", so the echoed "You said: hello 3-4" shows that
        // the answer was not swapped with one from another thread.
        if (!last || to_utf8(last->Getrsp_text()) != "You said: " + text) {
          failures[t] += text + ": another request's answer; ";
        }
        if (!reply->net_delay) failures[t] += text + ": no network delay; ";
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  // The host's own handler saw every one of those events as well.
  EXPECT_TRUE(plain_.wait_for_count(kThreads * kEach * 4));
}

TEST_F(SessionTest, EventsOfRequestsTheSessionDidNotSendReachThePlainEventsAlone) {
  DeviceSession session = open();
  ClassDeviceSDK sdk;
  const auto [code, id] = e2e::send_text(sdk, "weather please");
  ASSERT_EQ(code, 0);
  // Waits for the idle event of the foreign id, so that request is over before the session sends
  // its own. It is the only one in flight, which is why looking at the last record is enough.
  ASSERT_TRUE(plain_.wait([&](const auto& seen) {
    return !seen.empty() && seen.back() == std::pair{id, kIdle};
  }));
  Result<Request> own = session.request_text("and mine");
  ASSERT_TRUE(own);
  const Result<Reply> reply = own->wait_for(kPatience);
  ASSERT_TRUE(reply);
  EXPECT_EQ(kinds(*reply), (std::vector{kStart, kRecognize, kResponse, kIdle}));
}

TEST_F(SessionTest, AVoiceRequestStreamedInChunksIsHeardWhole) {
  DeviceSession session = open();
  RequestOptions options;
  options.context_id = "ctx-voice";
  Result<VoiceRequest> voice = session.begin_voice(bytes("play "), options);
  ASSERT_TRUE(voice);
  ASSERT_TRUE(voice->send(bytes("some ")));
  ASSERT_TRUE(voice->end(bytes("music")));
  const Result<Reply> reply = voice->wait_for(kPatience);
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(kinds(*reply),
            (std::vector{kStart, kSpeak, kSilent, kRecognize, kResponse, kResponse, kIdle}));
  // Index 3 is the recognize event, after start, speak and silent. Its text is the three chunks
  // joined in sending order, which shows that none was lost or taken for a request of its own.
  EXPECT_EQ(to_utf8(reply->events[3].response->Getrequest_text()), "play some music");
  EXPECT_EQ(to_utf8(reply->events[3].response->Getcontext()->Getid()), "ctx-voice");
  // A finished stream takes no more chunks.
  EXPECT_EQ(voice->send(bytes("more")).error(), session_errc::request_finished);
}

TEST_F(SessionTest, CancellingFinishesTheRequestAndTheVendorSendsNothingMore) {
  set_env("QUORIN_SIM_STEP_MS", "40");  // far from its end when it is cancelled
  DeviceSession session = open();
  struct Case {
    const char* name;
    std::function<void(const Request&, std::stop_source&)> cancel;
  };
  const Case cases[] = {
      {"by the request", [](const Request& r, std::stop_source&) { EXPECT_TRUE(r.cancel()); }},
      {"by its stop token", [](const Request&, std::stop_source& s) { s.request_stop(); }},
  };
  for (const Case& c : cases) {
    std::stop_source stop;
    RequestOptions options;
    options.stop_token = stop.get_token();
    Result<Request> request = session.request_text("play some music", options);
    ASSERT_TRUE(request) << c.name;
    const std::u16string id = std::u16string(from_utf8(request->id()).view());
    // Cancels only after the start event was seen, so the cancellation interrupts a request that
    // is really running.
    ASSERT_TRUE(plain_.wait([&](const auto& seen) {
      return std::find(seen.begin(), seen.end(), std::pair{id, kStart}) != seen.end();
    })) << c.name;
    c.cancel(*request, stop);
    // Both ways are judged by the reply, because request_stop() does not return the outcome of the
    // vendor's cancel.
    const Result<Reply> reply = request->wait_for(kPatience);
    EXPECT_EQ(reply.error(), session_errc::cancelled) << c.name;
    EXPECT_TRUE(request->cancel()) << c.name << ": twice is harmless";
  }
  // A token stopped before the request was sent cancels it at once.
  std::stop_source stopped;
  stopped.request_stop();
  RequestOptions options;
  options.stop_token = stopped.get_token();
  Result<Request> late = session.request_text("hello", options);
  ASSERT_TRUE(late);
  // No wait comes first: with a token already stopped, the request must be finished by the time
  // request_text returns.
  EXPECT_TRUE(late->ready());
  EXPECT_EQ(late->wait().error(), session_errc::cancelled);
  ASSERT_TRUE(session.close());
  // Nothing came after the cancellations: no request reached its idle event.
  for (const auto& [id, event] : plain_.values()) EXPECT_NE(event, kIdle) << to_utf8(id);
}

TEST_F(SessionTest, ADeadlineThatPassesLeavesTheRequestToBeWaitedForAgain) {
  set_env("QUORIN_SIM_STEP_MS", "20");
  DeviceSession session = open();
  Result<Request> request = session.request_text("hello");
  ASSERT_TRUE(request);
  // With steps of 20 ms the request is still running after 1 ms. The timeout ends only this wait,
  // so the same handle gets the full reply below.
  const Result<Reply> early = request->wait_for(std::chrono::milliseconds(1));
  EXPECT_EQ(early.error(), session_errc::timed_out);
  EXPECT_FALSE(request->ready());
  const Result<Reply> reply = request->wait_for(kPatience);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->events.back().event, kIdle);
}

TEST_F(SessionTest, ClosingFinishesRequestsInFlightAsClosed) {
  set_env("QUORIN_SIM_STEP_MS", "40");
  DeviceSession session = open();
  std::vector<Request> requests;
  for (const char* text : {"play some music", "what's the weather", "hello"}) {
    Result<Request> r = session.request_text(text);
    ASSERT_TRUE(r);
    requests.push_back(std::move(r).value());
  }
  Recorder<std::error_code> done;
  // Registered while the request is in flight, so it is close() that triggers the callback, with
  // the same error that wait() gives.
  requests[0].on_done([&](const Result<Reply>& r) { done.add(r.error()); });
  ASSERT_TRUE(session.close());
  for (const Request& r : requests) EXPECT_EQ(r.wait().error(), session_errc::closed);
  ASSERT_TRUE(done.wait_for_count(1));
  EXPECT_EQ(done.values()[0], session_errc::closed);
  EXPECT_TRUE(requests[0].cancel());  // finished: nothing to cancel
}

// A coroutine that starts at once and is never awaited itself.
struct Detached {
  struct promise_type {
    Detached get_return_object() { return {}; }
    // The body runs in the caller at once, up to its first real suspension.
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Not suspending at the end lets the frame free itself; Detached keeps no handle with which
    // anyone else could destroy it.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

TEST_F(SessionTest, ACoroutineResumesOnTheVendorsThreadOrThroughItsExecutor) {
  set_env("QUORIN_SIM_STEP_MS", "20");  // the first is still in flight when it is awaited
  DeviceSession session = open();
  Result<Request> first = session.request_text("hello");
  Result<Request> second = session.request_text("what's the weather");
  ASSERT_TRUE(first && second);
  Recorder<std::thread::id> resumed;
  std::mutex queue_mutex;
  std::deque<std::function<void()>> queue;  // the test thread's own executor
  // May be called on the vendor's thread while the test thread takes work out, hence the mutex. It
  // only stores the work; nothing resumes until the loop below runs it.
  const Executor on_test_thread = [&](std::function<void()> work) {
    std::lock_guard<std::mutex> hold(queue_mutex);
    queue.push_back(std::move(work));
  };
  // The captures live in this lambda object, not in the coroutine's frame, so the object must
  // outlive the coroutine. Calling a temporary lambda instead would leave the captures dangling
  // after the first suspension.
  auto await_both = [&]() -> Detached {
    const Result<Reply> a = co_await *first;
    resumed.add(std::this_thread::get_id());
    // With an executor the await suspends even if the second request has already finished, so the
    // resumption goes through the queue in either case.
    const Result<Reply> b = co_await second->resume_on(on_test_thread);
    resumed.add(std::this_thread::get_id());
    EXPECT_TRUE(a && b);
  };
  // Returns at the first co_await, as that request is still in flight; the rest of the body runs
  // later on other threads' or the loop's initiative.
  await_both();
  ASSERT_TRUE(resumed.wait_for_count(1));
  EXPECT_NE(resumed.values()[0], std::this_thread::get_id());
  // The second resumption waits in the queue until this thread runs it.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (resumed.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> hold(queue_mutex);
      if (!queue.empty()) {
        work = std::move(queue.front());
        queue.pop_front();
      }
    }
    // Runs outside the lock: the resumed coroutine could hand new work to the executor, which
    // would deadlock on a mutex this thread still held.
    if (work) work();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_EQ(resumed.values()[1], std::this_thread::get_id());
}

TEST(Decode, AFileThatCannotBeDecodedIsDecodeFailed) {
  // Runs without a session. These texts are plain ASCII and pass the checks, so the error comes
  // from the decoder itself.
  EXPECT_EQ(decode_audio("key", "/nonexistent/in.bin", "/nonexistent/out.wav").error(),
            session_errc::decode_failed);
  // The input does not matter here: the key cannot be expressed in the "C" locale, and that is
  // reported instead of decode_failed.
  EXPECT_EQ(decode_video("\xE4\xB8\xAD", "in", "out").error(), session_errc::text_unrepresentable);
}

}  // namespace
}  // namespace corvane
