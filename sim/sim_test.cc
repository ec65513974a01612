// Black-box tests of the stand-in vendor library through its exported C functions, with plain
// C callbacks that record what arrives. Every wait is on a condition with a generous timeout;
// checks that something does NOT arrive run after a later event that would have come after
// it, or after device_uninit, which joins every thread of the stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"
#include "sim/bmp.h"
#include "sim/keyed_transform.h"
#include "sim/test_support.h"

namespace corvane::sim {
namespace {

using namespace corvane::sdk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Limit for a single wait. It is used up only when the awaited event does not come, and then the
// wait returns false and the test fails instead of hanging.
constexpr auto kPatience = std::chrono::seconds(30);
// Negative, so that it cannot be mistaken for one of the event numbers 0 to 5 that stand beside it
// in a sequence.
constexpr int kNetDelay = -1;  // stands for the delay report in a recorded event sequence

// "<prefix>-<session>-<serial>", both numbers decimal.
bool is_id(const std::string& id, const std::string& prefix) {
  // A search backwards from position 0 can match only at the very start, which makes this a prefix
  // test.
  if (id.rfind(prefix + "-", 0) != 0) return false;
  const std::string rest = id.substr(prefix.size() + 1);
  const auto dash = rest.find('-');
  const auto digits = [](const std::string& d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string::npos;
  };
  // For "req-1-12" and prefix "req", rest is "1-12" and both "1" and "12" pass. "req-1-" fails
  // because the second number is empty, and "req-1-2-3" fails because "2-3" contains a dash.
  return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Turns a null pointer into a visible marker, so that comparisons can tell a field that was null
// from one that was an empty string.
std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string("<null>"); }

void set_env(const char* name, const char* value) {
#if defined(_WIN32)
  // On Windows an empty value removes the variable, which matches unsetenv in the other branch.
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// A deep copy of one response record, taken inside the callback.
struct Seen {
  int event = 0;
  // False when the callback was given a null state_info. The record's fields then keep the
  // defaults below, while event, extend_info and extend_info_len are filled in all the same.
  bool has_record = false;
  std::string voice_id;
  std::string skill_id;
  std::string skill_name;
  std::string last_skill_id;
  std::int32_t error_code = 0;
  std::int32_t response_type = 0;
  std::string request_text;
  std::string rsp_text;
  std::string intent_info;
  std::string control_value;
  std::uint32_t control_id = 0;
  std::int32_t wakeup_flag = 0;
  std::int32_t play_behavior = 0;
  std::uint8_t has_more_playlist = 0;
  std::string context_id;
  std::string wakeup_word;
  std::string extend_info;
  std::uint32_t extend_info_len = 0;
  std::vector<std::vector<std::pair<std::int32_t, std::string>>> groups;  // format, content
};

// Builds the copy in two parts: first the callback's own arguments, then the fields of the record
// behind state_info, if there is one. It must run before the callback returns, because it follows
// the record's pointers; the result owns its strings and can be kept and compared later.
Seen copy_response(int event, const char* state_info, const char* extend, std::uint32_t len) {
  Seen s;
  s.event = event;
  s.extend_info = text(extend);
  s.extend_info_len = len;
  if (state_info == nullptr) return s;
  const auto& r = *reinterpret_cast<const _quorin_param_response*>(state_info);
  s.has_record = true;
  // voice_id is an array inside the record, so the search for its end is bounded by the array's
  // size. The other strings are pointers and go through text(), which copes with null.
  s.voice_id = std::string(r.voice_id, strnlen(r.voice_id, sizeof(r.voice_id)));
  s.skill_id = text(r.skill_info.id);
  s.skill_name = text(r.skill_info.name);
  s.last_skill_id = text(r.last_skill_info.id);
  s.error_code = r.error_code;
  s.response_type = r.response_type;
  s.request_text = text(r.request_text);
  s.rsp_text = text(r.rsp_text);
  s.intent_info = text(r.intent_info);
  s.control_value = text(r.control_value);
  s.control_id = r.control_id;
  s.wakeup_flag = r.wakeup_flag;
  s.play_behavior = r.play_behavior;
  s.has_more_playlist = r.has_more_playlist;
  s.context_id = text(r.context.id);
  s.wakeup_word = text(r.context.wakeup_word);
  // Two nested counted arrays become vectors of (format, content) pairs. A group count of 0 leaves
  // groups empty without touching the resource_groups pointer, as for the failed request, whose
  // response has no groups.
  for (std::uint32_t g = 0; g < r.resource_groups_size; ++g) {
    const auto& group = r.resource_groups[g];
    auto& out = s.groups.emplace_back();
    for (std::uint32_t i = 0; i < group.resources_size; ++i) {
      out.emplace_back(group.resources[i].format, text(group.resources[i].content));
    }
  }
  return s;
}

// One call of the log function with its strings copied. In the lines these tests look at, level 2
// is a warning and level 3 is information.
struct LogLine {
  std::int32_t level;
  std::string tag;
  std::string file;
  std::int32_t line;
  std::string function;
  std::string text;
};

// Everything the callbacks saw, behind one mutex. The callbacks are plain C functions, so the
// recorder is global; each test starts it afresh.
class Recorder {
 public:
  // Held by the callbacks while they record and by the tests while they read. It is not recursive:
  // code that already holds it must not call into the library, since a log line written on the
  // same thread would lock it again in on_log.
  std::mutex m;
  std::condition_variable cv;
  std::thread::id test_thread;
  // One readable line per device callback, in order of arrival. Details that do not fit in a line
  // go to lists, verifies and qrs.
  std::vector<std::string> device;  // "net 1", "login 0", "binders 4", ...
  std::vector<std::vector<_device_binder_info>> lists;
  std::vector<_device_binder_info> verifies;
  struct Qr {
    std::int32_t code;
    std::string path;
    std::uint32_t expire_time;
    std::uint32_t expire_in;
  };
  std::vector<Qr> qrs;
  // Keyed by voice id, so requests that overlap in time do not mix. This map keeps full copies of
  // the request callback's records; events keeps just the numbers, with the delay report in its
  // place among them.
  std::map<std::string, std::vector<Seen>> requests;
  std::map<std::string, std::vector<int>> events;  // with kNetDelay for the delay report
  std::map<std::string, std::string> commands;
  std::map<std::string, std::int32_t> uploads;
  std::vector<LogLine> logs;
  // Log lines are not entered here, so the last entry stays the last callback even when a log line
  // follows it.
  std::vector<std::string> order;  // every callback, as "kind id"
  std::set<std::thread::id> threads;
  bool released = false;  // set once device_uninit has returned
  int after_release = 0;  // callbacks that came after that
  // Request callbacks that have been entered and have not yet returned, time spent in hook and
  // answer included.
  int inflight = 0;
  int most_inflight = 0;
  // What the request callback answers, and a hook it runs first (both without the lock).
  std::function<bool(const std::string& id, int event)> answer;
  std::function<void(const std::string& id, int event)> hook;
  std::function<void()> logout_hook;  // runs first in the logout callback, without the lock
  std::function<void(const std::string& text)> log_hook;  // the same for the log function

  // Must be called with m held, since it locks nothing itself. Besides recording the order and the
  // calling thread, it wakes the waiting tests, which then evaluate their predicates again.
  void note(const std::string& what) {
    order.push_back(what);
    threads.insert(std::this_thread::get_id());
    if (released) ++after_release;
    cv.notify_all();
  }
  // pred runs with m held: it may read the recorder's fields directly but must not lock m or call
  // anything that does. Events recorded before the call count, because pred is tested before the
  // first sleep. The result is false when kPatience runs out.
  template <class Pred>
  bool wait(Pred pred) {
    std::unique_lock<std::mutex> hold(m);
    return cv.wait_for(hold, kPatience, [&] { return pred(); });
  }
  // Event 0 ends a sequence that runs its full course. A request that was cancelled, or stopped by
  // an answer of false, gets no such event, so waiting for it here would end in a timeout.
  bool wait_idle(const std::string& id) {
    return wait([&] {
      const auto it = events.find(id);
      return it != events.end() && !it->second.empty() && it->second.back() == 0;
    });
  }
};

// Points at the recorder of the current test. The callbacks use it without a null check, so SetUp
// sets it before it registers the first callback.
Recorder* g_rec = nullptr;

// Shared path for device callbacks whose whole content fits in one line. The same text goes into
// device and, through note(), into order.
void device_event(const std::string& what) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  g_rec->device.push_back(what);
  g_rec->note(what);
}

void on_net(std::int32_t status) { device_event("net " + std::to_string(status)); }
void on_login(std::int32_t code) { device_event("login " + std::to_string(code)); }
void on_logout(std::int32_t code) {
  // Runs before the mutex is taken, because the hook may call back into the library and a log line
  // written during that call would need the same mutex.
  if (g_rec->logout_hook) g_rec->logout_hook();
  device_event("logout " + std::to_string(code));
}
void on_nickname(std::int32_t code, const char* name, std::int32_t len) {
  device_event("nickname " + std::to_string(code) + " " + text(name) + " " + std::to_string(len));
}
void on_avatar(std::int32_t code, const char* url, std::int32_t) {
  device_event("avatar " + std::to_string(code) + " " + text(url));
}
void on_binders(std::int32_t code, const _device_binder_info* list, std::int32_t n) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  // Copies n records. With n equal to 0 the range is empty but an empty list is still appended,
  // which is how the erase-all notification becomes visible to next_list.
  g_rec->lists.emplace_back(list, list + n);
  g_rec->device.push_back("binders " + std::to_string(code) + " " + std::to_string(n));
  g_rec->note("binders");
}
void on_verify(_device_binder_info info) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  g_rec->verifies.push_back(info);
  g_rec->device.push_back(std::string("verify ") + info.user_name);
  g_rec->note("verify");
}
void on_qr(std::int32_t code, const char* path, std::uint32_t expire_time, std::uint32_t in) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  g_rec->qrs.push_back({code, text(path), expire_time, in});
  g_rec->device.push_back("qr " + std::to_string(code));
  g_rec->note("qr");
}

// Works in three steps: record the event under the lock, run the test's hook and answer without
// it, then lock again to count itself out. The event is therefore visible to a waiting test while
// the hook is still running, and several tests use that to act in the middle of a callback.
bool on_request(const char* voice_id, _quorin_event event, const char* state_info,
                const char* extend, std::uint32_t len) {
  const std::string id = text(voice_id);
  Seen seen = copy_response(event, state_info, extend, len);
  std::function<void(const std::string&, int)> hook;
  std::function<bool(const std::string&, int)> answer;
  {
    std::lock_guard<std::mutex> hold(g_rec->m);
    g_rec->requests[id].push_back(std::move(seen));
    g_rec->events[id].push_back(event);
    g_rec->most_inflight = std::max(g_rec->most_inflight, ++g_rec->inflight);
    // Taken as local copies while the lock is held, so that they can be called after it is
    // released. A hook may block for a long time or call the library, and other callbacks must be
    // able to record meanwhile.
    hook = g_rec->hook;
    answer = g_rec->answer;
    g_rec->note("request " + id);
  }
  if (hook) hook(id, event);
  // True lets the request go on and is the default. False ends it after this event.
  const bool result = answer ? answer(id, event) : true;
  std::lock_guard<std::mutex> hold(g_rec->m);
  --g_rec->inflight;
  return result;
}
bool on_delay(const char* voice_id, std::uint64_t ms) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  // A delay of zero milliseconds is recorded as -2, which no expected sequence contains. Comparing
  // events with kNetDelay therefore also checks that the reported delay was positive.
  g_rec->events[text(voice_id)].push_back(ms > 0 ? kNetDelay : -2);
  g_rec->note("delay " + text(voice_id));
  return true;
}
void on_cmd(const char* voice_id, std::int32_t code, const char* json) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  // Code and JSON are joined into one string, such as "0 {...}", so a single comparison covers
  // both. A command that was started without a callback has no entry here.
  g_rec->commands[text(voice_id)] = std::to_string(code) + " " + text(json);
  g_rec->note("cmd");
}
void on_upload(const char* voice_id, std::int32_t result) {
  std::lock_guard<std::mutex> hold(g_rec->m);
  g_rec->uploads[text(voice_id)] = result;
  g_rec->note("upload");
}
std::int32_t on_log(std::int32_t level, const char* tag, const char* file, std::int32_t line,
                    const char* func, const char* data) {
  if (g_rec->log_hook) g_rec->log_hook(text(data));
  std::lock_guard<std::mutex> hold(g_rec->m);
  g_rec->logs.push_back({level, text(tag), text(file), line, text(func), text(data)});
  // Notifies directly instead of calling note(). Log lines are also written on the thread that
  // called the library, so note() would add the test thread to threads and break the checks that
  // callbacks come from workers.
  g_rec->cv.notify_all();
  return 1;
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is put in place before the log function is registered, since the next library
    // call may already log through it.
    g_rec = &rec_;
    rec_.test_thread = std::this_thread::get_id();
    device_set_log_func(on_log, 5, true, true);
  }
  void TearDown() override {
    // This comes first because it ends the callbacks, which use rec_. The log function is removed
    // after it, as a release still writes log lines. For a test that has already released the
    // session the call just returns an error code, which is ignored.
    device_uninit();
    device_set_log_func(nullptr, 0, false, false);
    // Environment variables outlast the test, so they are removed here; otherwise the next test in
    // the same process would start with this one's settings.
    set_env("QUORIN_SIM_BINDERS", nullptr);
    set_env("QUORIN_SIM_STEP_MS", nullptr);
  }

  std::int32_t init(const char* sn = "SN-TEST-0001", const char* license = "LICENSE-1",
                    const std::string& folder = "") {
    // Held in a local variable so that the pointer from c_str() stays valid until device_init has
    // returned. An empty folder argument selects the test's own scratch folder.
    const std::string local = folder.empty() ? folder_.path().string() : folder;
    _device_info info{};
    info.platform_name = "UWP";
    info.sn = sn;
    info.license = license;
    info.appid = "app-1";
    info.product_id = 42;
    info.key_version = 1;
    info.hardware_version = -1;
    _device_notify notify{on_net,     on_login,  on_logout, on_nickname, on_avatar,
                          on_binders, on_verify, on_qr,     nullptr};
    _device_init_path path{local.c_str(), 104857600};
    return device_init(&info, &notify, &path);
  }
  std::int32_t start_service() {
    _quorin_callback callback{on_request, on_delay};
    _quorin_notify notify{};
    return quorin_service_start(&callback, &notify);
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test then continues
  // and fails at its own checks.
  void start() {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(start_service(), 0);
  }
  // Sends a request with a context whose id and wake-up word the responses echo.
  std::string request(std::int32_t type, const std::string& data, std::int32_t* code = nullptr) {
    _quorin_param_context context{};
    context.id = "ctx-7";
    context.wakeup_word = "hey quorin";
    char voice_id[kVoiceIdBufferSize];
    // Filled with a non-zero byte so that the search for a zero below proves that the library
    // wrote the terminator. In a zeroed buffer that check could not fail. It also guards the
    // conversion to a string at the end, which reads up to the first zero.
    std::memset(voice_id, 'X', sizeof(voice_id));
    // The length is passed separately, so data may contain zero bytes, as the voice audio case
    // does with its four bytes ending in one.
    const std::int32_t result =
        quorin_request(voice_id, static_cast<_quorin_chat_type>(type), data.data(),
                       static_cast<std::uint32_t>(data.size()), &context);
    if (code != nullptr) *code = result;
    EXPECT_NE(std::memchr(voice_id, 0, sizeof(voice_id)), nullptr);
    return voice_id;
  }
  std::vector<_device_binder_info> binder_list() {
    std::vector<_device_binder_info> out(64);
    // In and out: the capacity of the array going in, the number of records coming back, to which
    // the vector is then cut.
    std::int32_t count = 64;
    EXPECT_EQ(device_get_binder_list(out.data(), &count), 0);
    out.resize(static_cast<std::size_t>(count));
    return out;
  }
  // Waits for the next binder list notification after `seen` of them.
  std::vector<_device_binder_info> next_list(std::size_t seen) {
    // seen must be read with lists_seen() before the change is made. A worker may deliver the
    // notification before the changing call even returns, and a count taken afterwards would wait
    // for one notification too many.
    EXPECT_TRUE(rec_.wait([&] { return rec_.lists.size() > seen; }));
    std::lock_guard<std::mutex> hold(rec_.m);
    // EXPECT_TRUE does not stop on a timeout, so the size is checked again before indexing, and an
    // empty list is returned if nothing came.
    return rec_.lists.size() > seen ? rec_.lists[seen] : std::vector<_device_binder_info>{};
  }
  std::size_t lists_seen() {
    std::lock_guard<std::mutex> hold(rec_.m);
    return rec_.lists.size();
  }
  void release() {
    ASSERT_EQ(device_uninit(), 0);
    std::lock_guard<std::mutex> hold(rec_.m);
    // Set only after device_uninit has returned. A callback that finds it set arrived too late,
    // and note() counts it in after_release.
    rec_.released = true;
  }

  Recorder rec_;
  testing::ScratchFolder folder_;
};

// Reduces each record to "user_name/type", such as "u_20001_dan/2", so that a whole list can be
// compared in one line.
std::vector<std::string> names(const std::vector<_device_binder_info>& list) {
  std::vector<std::string> out;
  for (const auto& b : list) out.push_back(std::string(b.user_name) + "/" + std::to_string(b.type));
  return out;
}

TEST_F(StandInTest, StartUpReportsNetworkLoginAndAvatarInOrderOnAWorker) {
  ASSERT_EQ(init(), 0);
  {
    // The init line is written on the calling thread, before device_init returns.
    std::lock_guard<std::mutex> hold(rec_.m);
    ASSERT_FALSE(rec_.logs.empty());
    const LogLine& line = rec_.logs.back();
    EXPECT_EQ(line.level, 3);
    EXPECT_EQ(line.tag, "device");
    EXPECT_EQ(line.file, "stand_in.cc");
    EXPECT_GT(line.line, 0);
    EXPECT_EQ(line.function, "StandIn::init");
    EXPECT_THAT(line.text, HasSubstr("device_init: session"));
    EXPECT_THAT(line.text, HasSubstr("sn SN-TEST-0001"));
  }
  ASSERT_TRUE(rec_.wait([&] { return rec_.device.size() >= 3; }));
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_THAT(rec_.device, ElementsAre("net 1", "login 0",
                                       "avatar 0 https://img.quorin-sim.invalid/device/42.png"));
  // The log line above came on this thread, but log lines are not counted in threads, so what is
  // checked here is the three device callbacks.
  EXPECT_EQ(rec_.threads.count(rec_.test_thread), 0u);
}

TEST_F(StandInTest, EmptyLicenseFailsTheLoginAndTheServiceStaysShut) {
  // The empty license does not fail the call itself. The refusal arrives later as the login
  // callback's code 5010, and the calls that need a login then return 5011. The test waits for
  // that callback first, so that the outcome of the login is known before it tries them.
  ASSERT_EQ(init("SN-1", ""), 0);
  ASSERT_TRUE(rec_.wait([&] { return rec_.device.size() >= 2; }));
  {
    std::lock_guard<std::mutex> hold(rec_.m);
    EXPECT_THAT(rec_.device, ElementsAre("net 1", "login 5010"));
  }
  EXPECT_EQ(start_service(), 5011);
  EXPECT_EQ(device_refresh_dynamic_qr_code(), 5011);
  EXPECT_EQ(device_get_uin(), 0u);
}

TEST_F(StandInTest, UninitDropsAnswersJoinsAndReportsLogoutLast) {
  start();
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(request(1, "play some music"));
  // Waits until the first request has been answered at least in part, so that the release meets
  // requests that have already begun.
  ASSERT_TRUE(rec_.wait([&] { return rec_.events[ids[0]].size() >= 2; }));
  release();
  std::map<std::string, std::vector<int>> at_release;
  {
    std::lock_guard<std::mutex> hold(rec_.m);
    ASSERT_FALSE(rec_.order.empty());
    EXPECT_EQ(rec_.order.back(), "logout 0");
    EXPECT_EQ(rec_.threads.count(rec_.test_thread), 0u);
    // A snapshot from just after the release. The old ids are compared with it again once a second
    // session has run, so an answer that leaks across sessions shows up as a longer list.
    at_release = rec_.events;
  }
  // A whole new session runs from start to idle; nothing of the old one may show up meanwhile.
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(start_service(), 0);
  const std::string fresh = request(1, "hello");
  ASSERT_TRUE(rec_.wait_idle(fresh));
  ASSERT_EQ(device_uninit(), 0);
  std::lock_guard<std::mutex> hold(rec_.m);
  // A request that was dropped before its first callback has no entry in either map. Indexing then
  // yields an empty list on both sides, and the two still match.
  for (const auto& id : ids) EXPECT_EQ(rec_.events[id], at_release[id]) << id;
  EXPECT_THAT(rec_.order, ::testing::Contains(StartsWith("request " + fresh)));
}

TEST_F(StandInTest, UninitFromACallbackIsRefused) {
  std::atomic<std::int32_t> from_callback{-1};
  // Tries the release from the first callback, on a worker thread. The refusal must leave the
  // request undisturbed, which is why the test goes on to wait for its idle event before looking
  // at the code.
  rec_.hook = [&](const std::string&, int event) {
    if (event == 1) from_callback = device_uninit();
  };
  // The logout and the release's own log line come while the release is under way, on
  // threads it waits for: waiting there for its end would never end.
  std::atomic<std::int32_t> from_logout{-1};
  std::atomic<std::int32_t> from_log{-1};
  rec_.logout_hook = [&] { from_logout = device_uninit(); };
  rec_.log_hook = [&](const std::string& line) {
    if (line.find("unfinished requests") != std::string::npos) from_log = device_uninit();
  };
  start();
  const std::string id = request(1, "hello");
  ASSERT_TRUE(rec_.wait_idle(id));
  EXPECT_EQ(from_callback.load(), 5008);
  // The same call succeeds from the test thread, and it triggers the logout and log hooks above.
  // Both have run by the time it returns, so their results can be read right away.
  EXPECT_EQ(device_uninit(), 0);
  EXPECT_EQ(from_logout.load(), 5008);
  EXPECT_EQ(from_log.load(), 5008);
  // TearDown calls into the library again after these locals are gone. rec_.hook needs no reset,
  // because no request callback can follow the release.
  rec_.logout_hook = nullptr;  // both refer to this test's locals
  rec_.log_hook = nullptr;
}

TEST_F(StandInTest, SecondUninitWaitsForTheReleaseUnderWay) {
  // Reads rec_.logs without locking, so it may be called only from predicates passed to rec_.wait,
  // which hold the mutex.
  const auto logged = [&](const std::string& what) {
    return std::any_of(rec_.logs.begin(), rec_.logs.end(),
                       [&](const LogLine& l) { return l.text.find(what) != std::string::npos; });
  };
  // The first callback stays in progress until the second device_uninit has returned or has
  // said that it waits for the release under way.
  bool second_returned = false;  // guarded by rec_.m
  std::atomic<bool> hook_returned{false};
  rec_.hook = [&](const std::string&, int event) {
    if (event != 1) return;
    // Two ways out. If the second call waits as it should, its log line lets this callback finish.
    // If it returns early instead, second_returned ends the wait, so the test reports a failure
    // rather than hanging.
    rec_.wait([&] { return second_returned || logged("waiting for the release"); });
    hook_returned = true;
  };
  start();
  request(1, "hello");
  // The event is recorded before the hook runs, so from here on the first callback is in progress
  // and the release has something to wait for.
  ASSERT_TRUE(rec_.wait([&] { return !rec_.events.empty(); }));
  std::atomic<std::int32_t> first{-1};
  std::thread releaser([&] { first = device_uninit(); });
  // Without this wait the test thread might get to device_uninit first, and the two calls would
  // swap roles.
  ASSERT_TRUE(rec_.wait([&] { return logged("unfinished requests"); }));  // the release began
  const std::int32_t second = device_uninit();
  // Read before second_returned is set. Setting the flag first could release the hook, and an
  // early return of the second call would then go unnoticed.
  const bool callback_done = hook_returned;
  {
    std::lock_guard<std::mutex> hold(rec_.m);
    second_returned = true;
    rec_.cv.notify_all();
  }
  releaser.join();
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(second, 5001);  // as after a release
  EXPECT_TRUE(callback_done) << "the second device_uninit returned while a callback still ran";
  {
    std::lock_guard<std::mutex> hold(rec_.m);
    EXPECT_EQ(rec_.order.back(), "logout 0");
  }
  EXPECT_EQ(init(), 0);  // the release is over: a new session starts at once
}

TEST_F(StandInTest, CallsOutOfOrderReturnErrorCodes) {
  struct Case {
    const char* name;
    std::function<std::int32_t()> call;
    std::int32_t expected;
  };
  char id[kVoiceIdBufferSize];
  _quorin_param_state state{};
  const char* words[] = {"a"};
  std::int32_t count = 0;
  _device_profile profile{};
  // The tables go with the phases of a session: before init, before the service starts, and with
  // the service running. Each table is run completely before the next phase begins, so the order
  // of the blocks matters. Here the missing session is reported even where arguments are poor,
  // except for the init call itself, which has nothing but its arguments to judge.
  const std::vector<Case> before_init = {
      {"uninit", [] { return device_uninit(); }, 5001},
      {"service start", [&] { return start_service(); }, 5001},
      {"request", [&] { return quorin_request(id, {}, "hi", 2, nullptr); }, 5001},
      {"cancel", [] { return quorin_request_cancel("req-1-1"); }, 5001},
      {"command", [&] { return quorin_request_cmd(id, "c", "", "", nullptr); }, 5001},
      {"upload", [&] { return quorin_upload_data(id, {}, words, 1, nullptr); }, 5001},
      {"report state", [&] { return quorin_report_state(&state); }, 5001},
      {"words", [&] { return quorin_set_wordslist({}, words, 1); }, 5001},
      {"availability", [] { return quorin_set_device_availability(1); }, 5001},
      {"v2a", [] { return quorin_enable_v2a(true); }, 5001},
      {"binder list", [&] { return device_get_binder_list(nullptr, &count); }, 5001},
      {"erase", [] { return device_erase_binders("u"); }, 5001},
      {"erase all", [] { return device_erase_all_binders(); }, 5001},
      {"verify", [] { return device_handle_binder_verify_request("u", true); }, 5001},
      {"alias", [] { return device_update_binder_alias("u", "a"); }, 5001},
      {"qr", [] { return device_refresh_dynamic_qr_code(); }, 5001},
      {"profile", [&] { return device_get_device_profile(&profile); }, 5001},
      {"nickname", [] { return device_update_device_nickname("n"); }, 5001},
      {"init without records", [] { return device_init(nullptr, nullptr, nullptr); }, 5003},
  };
  for (const auto& c : before_init) EXPECT_EQ(c.call(), c.expected) << c.name;
  // The buffer is filled first so that the zero found at its start must have been written by the
  // refused call.
  std::memset(id, 'X', sizeof(id));
  EXPECT_EQ(quorin_request(id, {}, "hi", 2, nullptr), 5001);
  EXPECT_EQ(id[0], '\0');  // a refused call still leaves an empty, terminated id
  EXPECT_EQ(device_get_uin(), 0u);

  ASSERT_EQ(init(), 0);
  // A session exists now but the service does not: request calls give 5004 instead of 5001, and a
  // second init gives 5002.
  const std::vector<Case> before_service = {
      {"init twice", [&] { return init(); }, 5002},
      {"request", [&] { return quorin_request(id, {}, "hi", 2, nullptr); }, 5004},
      {"command", [&] { return quorin_request_cmd(id, "c", "", "", nullptr); }, 5004},
      {"cancel", [] { return quorin_request_cancel("req-1-1"); }, 5004},
      {"service start without entry points", [] { return quorin_service_start(nullptr, nullptr); },
       5003},
  };
  for (const auto& c : before_service) EXPECT_EQ(c.call(), c.expected) << c.name;

  ASSERT_EQ(start_service(), 0);
  // Session and service are both running, so a refusal can come only from the arguments: 5003 for
  // an unusable one, 5006 for an id that is well formed but unknown.
  const std::vector<Case> bad_arguments = {
      {"request without id buffer", [] { return quorin_request(nullptr, {}, "x", 1, nullptr); },
       5003},
      {"request with null data", [&] { return quorin_request(id, {}, nullptr, 4, nullptr); }, 5003},
      {"request of unknown kind",
       [&] { return quorin_request(id, static_cast<_quorin_chat_type>(9), "x", 1, nullptr); },
       5003},
      {"cancel of unknown id", [] { return quorin_request_cancel("req-9-999"); }, 5006},
      {"cancel of null id", [] { return quorin_request_cancel(nullptr); }, 5003},
      {"command without name", [&] { return quorin_request_cmd(id, "", "", "", nullptr); }, 5003},
      {"upload of negative count", [&] { return quorin_upload_data(id, {}, words, -1, nullptr); },
       5003},
      {"words without array", [] { return quorin_set_wordslist({}, nullptr, 2); }, 5003},
      {"state null", [] { return quorin_report_state(nullptr); }, 5003},
      {"version with a null",
       [] { return device_get_sdk_version(nullptr, nullptr, nullptr, nullptr); }, 5003},
  };
  for (const auto& c : bad_arguments) EXPECT_EQ(c.call(), c.expected) << c.name;

  // After a release the codes are those from before the first init, for a second release as well
  // as for a request.
  ASSERT_EQ(device_uninit(), 0);
  EXPECT_EQ(device_uninit(), 5001);
  EXPECT_EQ(quorin_request(id, {}, "hi", 2, nullptr), 5001);
}

TEST_F(StandInTest, EachKindOfRequestGetsItsEventSequence) {
  struct Case {
    const char* name;
    std::int32_t type;
    std::string data;
    std::vector<int> events;
    std::string skill;
    std::int32_t response_type;
    std::string request_text;
  };
  // A text request starts with 1, reports its text with 4, then come the delay, the response 5 and
  // idle 0. Voice requests add 2 and 3 before the 4, and a playlist has a second 5.
  const std::vector<int> text_events = {1, 4, kNetDelay, 5, 0};
  // Speech, intent and wake-up check have no text to recognise: there is no event 4, and
  // request_text is null in their responses.
  const std::vector<int> other_events = {1, kNetDelay, 5, 0};
  const Case cases[] = {
      {"playlist",
       1,
       "Play some music",
       {1, 4, kNetDelay, 5, 5, 0},
       "skill.music",
       2,
       "Play some music"},
      {"weather", 1, "what's the WEATHER like", text_events, "skill.weather", 1,
       "what's the WEATHER like"},
      {"command", 1, "pause please", text_events, "skill.device", 3, "pause please"},
      {"chat", 1, "hello there", text_events, "skill.chat", 1, "hello there"},
      {"failure", 1, "this will fail", text_events, "skill.chat", 7, "this will fail"},
      {"voice audio",
       0,
       std::string("\x01\x02\xFF\x00", 4),
       {1, 2, 3, 4, kNetDelay, 5, 0},
       "skill.weather",
       1,
       "what's the weather today"},
      {"voice as text",
       0,
       "play a song",
       {1, 2, 3, 4, kNetDelay, 5, 5, 0},
       "skill.music",
       2,
       "play a song"},
      {"speech", 2, "Good morning", other_events, "skill.tts", 5, "<null>"},
      {"intent", 3, "{\"intent\":\"alarm.set\"}", other_events, "skill.intent", 4, "<null>"},
      {"wake-up check", 4, "", other_events, "skill.wakeup", 6, "<null>"},
  };
  start();
  std::vector<std::string> ids;
  // All requests are sent before the first is awaited, so their callbacks may interleave. Each
  // sequence must still be complete and in order under its own id.
  for (const auto& c : cases) ids.push_back(request(c.type, c.data));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(rec_.wait_idle(ids[i])) << c.name;
    std::lock_guard<std::mutex> hold(rec_.m);
    EXPECT_EQ(rec_.events[ids[i]], c.events) << c.name;
    const auto& seen = rec_.requests[ids[i]];
    ASSERT_GE(seen.size(), 2u) << c.name;
    for (const Seen& s : seen) {
      // Idle comes with a null record, so it has to be left out before the fields are compared.
      if (s.event == 0) {
        EXPECT_FALSE(s.has_record) << c.name << ": idle carries no record";
        continue;
      }
      ASSERT_TRUE(s.has_record) << c.name << ", event " << s.event;
      EXPECT_EQ(s.voice_id, ids[i]) << c.name;
      EXPECT_EQ(s.context_id, "ctx-7") << c.name;
      EXPECT_EQ(s.wakeup_word, "hey quorin") << c.name;
      if (s.event == 4) {
        EXPECT_EQ(s.request_text, c.request_text) << c.name;
      }
    }
    const Seen& response =
        *std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.event == 5; });
    EXPECT_EQ(response.skill_id, c.skill) << c.name;
    EXPECT_EQ(response.response_type, c.response_type) << c.name;
    EXPECT_EQ(response.request_text, c.request_text) << c.name;
  }
  std::lock_guard<std::mutex> hold(rec_.m);
  // Takes the position of a row in cases: 2 is the command, 3 the chat, 4 the failure, 7 the
  // speech, 8 the intent and 9 the wake-up check. A row inserted above these shifts the numbers.
  // The result is a copy, and the caller must hold rec_.m.
  const auto response_of = [&](std::size_t i) {
    return *std::find_if(rec_.requests[ids[i]].begin(), rec_.requests[ids[i]].end(),
                         [](const Seen& s) { return s.event == 5; });
  };
  EXPECT_EQ(response_of(2).control_id, 2u);
  EXPECT_EQ(response_of(2).control_value, "{\"action\":\"pause\"}");
  EXPECT_EQ(response_of(3).rsp_text, "You said: hello there");
  EXPECT_EQ(response_of(4).error_code, 5100);
  EXPECT_TRUE(response_of(4).groups.empty());
  EXPECT_EQ(response_of(7).rsp_text, "Good morning");
  EXPECT_EQ(response_of(8).intent_info, "{\"intent\":\"alarm.set\"}");
  EXPECT_EQ(response_of(9).wakeup_flag, 1);
}

TEST_F(StandInTest, AVoiceRequestStreamedInChunksIsOneRequestHeardWhole) {
  start();
  // begin, then the chunks, then end; each call writes the stream's id.
  const auto chunk = [&](const std::string& data, bool begin, bool end) {
    _quorin_param_context context{};
    context.id = "ctx-7";
    // The two flags mark the first and the last chunk. With neither set the chunk continues the
    // open stream, and the library answers with that stream's id again.
    context.voice_request_begin = begin ? 1 : 0;
    context.voice_request_end = end ? 1 : 0;
    char voice_id[kVoiceIdBufferSize] = {};
    EXPECT_EQ(quorin_request(voice_id, static_cast<_quorin_chat_type>(0), data.data(),
                             static_cast<std::uint32_t>(data.size()), &context),
              0)
        << data;
    return std::string(voice_id);
  };
  const std::string id = chunk("play ", true, false);
  // A second stream may not begin while one is open.
  _quorin_param_context begin{};
  begin.voice_request_begin = 1;
  char other[kVoiceIdBufferSize] = {};
  // The refusal must not disturb the open stream: the next chunk still gets the first id, and "x"
  // does not turn up in the recognised text.
  EXPECT_EQ(quorin_request(other, static_cast<_quorin_chat_type>(0), "x", 1, &begin), 5003);
  EXPECT_EQ(chunk("some ", false, false), id);
  // Events 1 and 2 arrive while the stream is still open. Recognition has to wait for the end
  // flag, as it needs the whole text.
  ASSERT_TRUE(rec_.wait([&] { return rec_.events[id].size() >= 2; }));  // start, speak
  EXPECT_EQ(chunk("music", false, true), id);
  ASSERT_TRUE(rec_.wait_idle(id));
  // A whole voice request after the stream is a request of its own.
  const std::string whole = request(0, "hello");
  EXPECT_NE(whole, id);
  ASSERT_TRUE(rec_.wait_idle(whole));
  std::lock_guard<std::mutex> hold(rec_.m);
  // The three chunks join to "play some music". That selects the playlist, hence the two
  // responses, in the same sequence as a voice request sent in one piece.
  EXPECT_EQ(rec_.events[id], (std::vector<int>{1, 2, 3, 4, kNetDelay, 5, 5, 0}));
  const auto& seen = rec_.requests[id];
  const auto recognized =
      std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.event == 4; });
  ASSERT_NE(recognized, seen.end());
  EXPECT_EQ(recognized->request_text, "play some music");
  EXPECT_EQ(recognized->context_id, "ctx-7");
}

TEST_F(StandInTest, ACancelledVoiceStreamSendsNothingMore) {
  start();
  _quorin_param_context context{};
  context.voice_request_begin = 1;
  char id[kVoiceIdBufferSize] = {};
  ASSERT_EQ(quorin_request(id, static_cast<_quorin_chat_type>(0), "abc", 3, &context), 0);
  // An open stream goes no further than these two events until its last chunk arrives, so the
  // request is surely unfinished when it is cancelled.
  ASSERT_TRUE(rec_.wait([&] { return rec_.events[id].size() >= 2; }));
  ASSERT_EQ(quorin_request_cancel(id), 0);
  // The stream is closed: a chunk that follows is a request of its own.
  context.voice_request_begin = 0;
  context.voice_request_end = 1;
  char next[kVoiceIdBufferSize] = {};
  ASSERT_EQ(quorin_request(next, static_cast<_quorin_chat_type>(0), "def", 3, &context), 0);
  EXPECT_NE(std::string(next), std::string(id));
  // The later request runs to idle first, which gives a leftover event of the cancelled stream
  // time to appear before the list is compared.
  ASSERT_TRUE(rec_.wait_idle(next));
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_EQ(rec_.events[id], (std::vector<int>{1, 2}));
}

TEST_F(StandInTest, PlaylistComesInTwoResponsesWithGroupsAndTheLastSkill) {
  start();
  const std::string weather = request(1, "weather");
  // The weather request must be over before the music request is sent, because the music responses
  // are expected to name it as the last skill.
  ASSERT_TRUE(rec_.wait_idle(weather));
  const std::string music = request(1, "music");
  ASSERT_TRUE(rec_.wait_idle(music));
  std::lock_guard<std::mutex> hold(rec_.m);
  std::vector<Seen> responses;
  for (const Seen& s : rec_.requests[music]) {
    if (s.event == 5) responses.push_back(s);
  }
  // Fatal on a mismatch, as the lines below index both responses.
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0].groups.size(), 3u);
  EXPECT_EQ(responses[1].groups.size(), 2u);
  for (const auto& r : responses) {
    EXPECT_EQ(r.last_skill_id, "skill.weather");
    // The five songs are split into groups of three and two, one song per group, and each group
    // holds the stream first and the lyrics line second.
    for (const auto& group : r.groups) {
      ASSERT_EQ(group.size(), 2u);
      EXPECT_EQ(group[0].first, 0);  // the stream's URL
      EXPECT_THAT(group[0].second, StartsWith("https://media.quorin-sim.invalid/song/"));
      EXPECT_EQ(group[1].first, 1);  // its lyrics line
    }
  }
  // The expected text is written as UTF-8 bytes, so the comparison does not depend on the encoding
  // of the source. It shows that non-ASCII text reaches the callback unchanged.
  EXPECT_EQ(responses[0].groups[1][1].second,
            "\xE2\x99\xAA Caf\xC3\xA9 Lumi\xC3\xA8re \xE2\x99\xAA");
  EXPECT_EQ(responses[0].has_more_playlist, 1);
  EXPECT_EQ(responses[1].has_more_playlist, 0);
  EXPECT_EQ(responses[0].play_behavior, 0);
  EXPECT_EQ(responses[1].play_behavior, 2);
  EXPECT_EQ(responses[0].rsp_text, "Here is some music for you.");
  // The spoken text comes with the first response alone; in the second the pointer is null.
  EXPECT_EQ(responses[1].rsp_text, "<null>");
  EXPECT_EQ(responses[0].extend_info, "{\"response\":1,\"of\":2}");
  EXPECT_EQ(responses[0].extend_info_len, responses[0].extend_info.size());
  EXPECT_EQ(responses[1].extend_info, "{\"response\":2,\"of\":2}");
}

TEST_F(StandInTest, RequestIdsAreShortUniqueAndTerminated) {
  start();
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    const std::string id = request(1, "hi");
    EXPECT_TRUE(is_id(id, "req")) << id;
    EXPECT_LT(id.size(), 36u);  // fits the response record's voice_id field with its zero
    ids.insert(id);
  }
  // A set drops duplicates, so twenty entries mean twenty different ids.
  EXPECT_EQ(ids.size(), 20u);
}

TEST_F(StandInTest, AnsweringFalseStopsTheRequest) {
  // Refuses event 4 and accepts the others, so a stopped playlist request should end after 1 and
  // 4, without delay, responses or idle.
  rec_.answer = [](const std::string&, int event) { return event != 4; };
  start();
  const std::string stopped = request(1, "play some music");
  ASSERT_TRUE(rec_.wait([&] { return rec_.events[stopped].size() >= 2; }));
  rec_.answer = nullptr;
  const std::string later = request(1, "play more music");
  // The later request runs its whole course, time enough for a stopped one to show a further
  // event. The release then joins the threads, which makes the recorded list final.
  ASSERT_TRUE(rec_.wait_idle(later));
  release();
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_EQ(rec_.events[stopped], (std::vector<int>{1, 4}));
}

TEST_F(StandInTest, CancelFromInsideACallbackStopsTheAnswer) {
  std::atomic<std::int32_t> cancelled{-1};
  rec_.hook = [&](const std::string& id, int event) {
    // The cancel is made by the very callback that is in progress. It must return 0 at once, since
    // waiting for that callback to end would mean waiting for itself.
    if (event == 4) cancelled = quorin_request_cancel(id.c_str());
  };
  start();
  const std::string id = request(1, "play some music");
  ASSERT_TRUE(rec_.wait([&] { return cancelled.load() != -1; }));
  rec_.hook = nullptr;
  const std::string later = request(1, "play more music");
  ASSERT_TRUE(rec_.wait_idle(later));
  release();
  EXPECT_EQ(cancelled.load(), 0);
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_EQ(rec_.events[id], (std::vector<int>{1, 4}));
}

TEST_F(StandInTest, CancelFromAnotherThreadWaitsForTheCallbackInProgress) {
  // Slow steps: the request is still far from its end when the test thread cancels it.
  set_env("QUORIN_SIM_STEP_MS", "200");
  std::mutex m;
  std::condition_variable cv;
  bool in_callback = false;
  bool cancel_called = false;
  std::atomic<bool> hook_returned{false};
  rec_.hook = [&](const std::string&, int event) {
    // Blocks the first callback alone. Later events pass straight through, so the hook does not
    // hold up the rest of the test.
    if (event != 1) return;
    std::unique_lock<std::mutex> hold(m);
    in_callback = true;
    cv.notify_all();
    // Stays inside the callback until the test thread is about to cancel.
    cv.wait_for(hold, kPatience, [&] { return cancel_called; });
    hook_returned = true;
  };
  start();
  const std::string id = request(1, "play some music");
  {
    std::unique_lock<std::mutex> hold(m);
    ASSERT_TRUE(cv.wait_for(hold, kPatience, [&] { return in_callback; }));
    // Set before the cancel is made, not after it. The cancel waits for this callback and the
    // callback waits for the flag, so with the opposite order both would be stuck until the time
    // limit.
    cancel_called = true;
    cv.notify_all();
  }
  EXPECT_EQ(quorin_request_cancel(id.c_str()), 0);
  EXPECT_TRUE(hook_returned);  // cancel returned only after the callback in progress
  // Counts right after the cancel has returned and gives the lock back at once. The calls that
  // follow may log, and on_log needs the same mutex.
  const std::size_t after_cancel = [&] {
    std::lock_guard<std::mutex> hold(rec_.m);
    return rec_.events[id].size();
  }();
  rec_.hook = nullptr;
  // The first cancel removed the request, so its id is now as unknown as one that was never given
  // out.
  EXPECT_EQ(quorin_request_cancel(id.c_str()), 5006);
  const std::string later = request(1, "play more music");
  ASSERT_TRUE(rec_.wait_idle(later));
  release();
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_EQ(rec_.events[id].size(), after_cancel);  // nothing after cancel returned
  EXPECT_EQ(rec_.events[id].front(), 1);
}

TEST_F(StandInTest, CallbacksOfDifferentRequestsRunAtTheSameTime) {
  std::mutex m;
  std::condition_variable cv;
  std::set<std::string> inside;
  bool overlapped = false;
  rec_.hook = [&](const std::string& id, int event) {
    if (event != 1) return;
    std::unique_lock<std::mutex> hold(m);
    inside.insert(id);
    cv.notify_all();
    // Both requests' first callbacks must be inside at once for either to pass.
    if (cv.wait_for(hold, kPatience, [&] { return inside.size() >= 2; })) overlapped = true;
  };
  start();
  const std::string a = request(1, "hello");
  const std::string b = request(1, "hello again");
  ASSERT_TRUE(rec_.wait_idle(a));
  ASSERT_TRUE(rec_.wait_idle(b));
  // overlapped belongs to the test's own mutex m, not to the recorder's.
  std::lock_guard<std::mutex> hold(m);
  EXPECT_TRUE(overlapped);
}

TEST_F(StandInTest, BinderListFollowsTheBufferTooSmallProtocol) {
  ASSERT_EQ(init(), 0);
  struct Case {
    const char* name;
    bool with_array;
    std::int32_t capacity;
    std::int32_t result;
    std::int32_t count;
  };
  // The columns are array given or not, capacity, result, and the count after the call. Too small
  // a capacity, with or without an array at 0, gives 5007 and the needed count of 4. An invalid
  // call gives 5003 and leaves the count as it was, -1 or 5.
  const Case cases[] = {
      {"size query", false, 0, 5007, 4}, {"one short", true, 3, 5007, 4},
      {"exact", true, 4, 0, 4},          {"roomy", true, 10, 0, 4},
      {"negative", true, -1, 5003, -1},  {"no array", false, 5, 5003, 5},
  };
  for (const auto& c : cases) {
    // One record more than the largest capacity, 10, so that a write past the capacity lands in a
    // record that is checked.
    std::vector<_device_binder_info> out(11);
    std::int32_t count = c.capacity;
    EXPECT_EQ(device_get_binder_list(c.with_array ? out.data() : nullptr, &count), c.result)
        << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    // On success the first four records are filled and the rest must be untouched. On an error not
    // even the first may be written, so a list that is too long is not delivered in part.
    const std::size_t filled = c.result == 0 ? static_cast<std::size_t>(count) : 0;
    for (std::size_t i = filled; i < out.size(); ++i) {
      EXPECT_EQ(out[i].user_name[0], '\0') << c.name << ": record " << i << " was written";
    }
  }
  EXPECT_EQ(device_get_binder_list(nullptr, nullptr), 5003);

  const auto list = binder_list();
  EXPECT_THAT(names(list),
              ElementsAre("u_10001_alice/1", "u_10002_libo/1", "u_10003_chloe/1", "u_20001_dan/2"));
  EXPECT_STREQ(list[1].nick_name, "\xE6\x9D\x8E\xE6\xB3\xA2");
  EXPECT_STREQ(list[2].nick_name, "Chlo\xC3\xA9 \xF0\x9F\x8E\xA7");
  EXPECT_STREQ(list[0].head_url, "https://img.quorin-sim.invalid/avatar/u_10001_alice.png");
  EXPECT_EQ(list[0].gender, 2);
}

TEST_F(StandInTest, BinderCountComesFromTheEnvironment) {
  // Has to be set before init, because the setting is read when a session starts.
  set_env("QUORIN_SIM_BINDERS", "12");
  ASSERT_EQ(init(), 0);
  std::vector<_device_binder_info> out(13);
  std::int32_t count = 10;
  EXPECT_EQ(device_get_binder_list(out.data(), &count), 5007);
  // 12 binders from the setting plus the one of type 2 that waits at the end of the list. The
  // refused call leaves 13 in count, and the second call passes it back unchanged as the capacity.
  EXPECT_EQ(count, 13);
  EXPECT_EQ(device_get_binder_list(out.data(), &count), 0);
  EXPECT_EQ(count, 13);
  EXPECT_STREQ(out[11].user_name, "u_10012_guest");
  EXPECT_EQ(out[12].type, 2);
}

TEST_F(StandInTest, BinderChangesRaiseTheListNotification) {
  ASSERT_EQ(init(), 0);
  struct Case {
    const char* name;
    std::function<std::int32_t()> change;
    std::vector<std::string> list;
    const char* libo_nick;
  };
  const char* libo = "\xE6\x9D\x8E\xE6\xB3\xA2";
  // The rows build on each other: each one starts from the list the previous one left. Accepting a
  // user turns type 2 into 1, and clearing the alias brings back the user's own nickname.
  const Case cases[] = {
      {"erase",
       [] { return device_erase_binders("u_10001_alice"); },
       {"u_10002_libo/1", "u_10003_chloe/1", "u_20001_dan/2"},
       libo},
      {"alias",
       [] { return device_update_binder_alias("u_10002_libo", "Bo"); },
       {"u_10002_libo/1", "u_10003_chloe/1", "u_20001_dan/2"},
       "Bo"},
      {"alias cleared",
       [] { return device_update_binder_alias("u_10002_libo", nullptr); },
       {"u_10002_libo/1", "u_10003_chloe/1", "u_20001_dan/2"},
       libo},
      {"accept",
       [] { return device_handle_binder_verify_request("u_20001_dan", true); },
       {"u_10002_libo/1", "u_10003_chloe/1", "u_20001_dan/1"},
       libo},
      {"erase all", [] { return device_erase_all_binders(); }, {}, nullptr},
  };
  for (const auto& c : cases) {
    // Taken before the change, so that next_list finds the notification that belongs to it.
    const std::size_t seen = lists_seen();
    ASSERT_EQ(c.change(), 0) << c.name;
    const auto notified = next_list(seen);
    EXPECT_EQ(names(notified), c.list) << c.name;
    EXPECT_EQ(names(binder_list()), c.list) << c.name;
    // After the first row u_10002_libo heads the list, which is why index 0 is the right record.
    // The erase-all row has no nickname because its list is empty and has no record 0.
    if (c.libo_nick != nullptr) {
      EXPECT_STREQ(notified[0].nick_name, c.libo_nick) << c.name;
    }
  }
  EXPECT_EQ(device_erase_binders("nobody"), 5006);
  EXPECT_EQ(device_handle_binder_verify_request("nobody", false), 5006);
  EXPECT_EQ(device_update_binder_alias("nobody", "x"), 5006);
  // The list is empty by now, yet the answer is 5003 and not 5006: the length of the alias is
  // checked before the user is looked up.
  EXPECT_EQ(device_update_binder_alias("u_10002_libo", std::string(300, 'a').c_str()), 5003);
  EXPECT_EQ(device_erase_binders(nullptr), 5003);
}

TEST_F(StandInTest, QrRefreshWritesAScannableImageAndAUserAsksToBind) {
  start();
  ASSERT_EQ(device_refresh_dynamic_qr_code(), 0);
  // The list notification is the last step of the binding, so once it is there the code and the
  // user's request have been recorded too.
  ASSERT_TRUE(rec_.wait([&] { return !rec_.verifies.empty() && !rec_.lists.empty(); }));
  std::unique_lock<std::mutex> hold(rec_.m);
  ASSERT_EQ(rec_.qrs.size(), 1u);
  const auto qr = rec_.qrs[0];
  EXPECT_EQ(qr.code, 0);
  EXPECT_EQ(qr.expire_in, 300u);
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  // The code is valid for 300 seconds. The margin of 10 on either side allows for the time between
  // the library reading the clock and this line.
  EXPECT_GE(qr.expire_time, now + 290);
  EXPECT_LE(qr.expire_time, now + 310);
  EXPECT_THAT(qr.path, StartsWith(folder_.path().string()));
  EXPECT_THAT(qr.path, HasSubstr("quorin_qr_"));
  EXPECT_THAT(qr.path, ::testing::EndsWith("_1.bmp"));
  // The user's request comes after the code it answers, then the list that now holds it.
  std::vector<std::string> binding;
  // Picks out the three kinds of event that belong to the binding, since the start-up events are
  // in the same list. In "binders 0 5" the 5 is the four initial users plus the visitor.
  std::copy_if(rec_.device.begin(), rec_.device.end(), std::back_inserter(binding),
               [](const std::string& e) {
                 return e.rfind("qr", 0) == 0 || e.rfind("verify", 0) == 0 ||
                        e.rfind("binders", 0) == 0;
               });
  EXPECT_THAT(binding, ElementsAre("qr 0", "verify u_30001_visitor", "binders 0 5"));
  EXPECT_EQ(rec_.verifies[0].type, 2);
  EXPECT_STREQ(rec_.verifies[0].nick_name, "Visitor 1");
  // Given back before the file is read and the external decoder runs, so that callbacks are not
  // held up by slow work.
  hold.unlock();

  const auto image = decode_bmp(testing::read_file(qr.path));
  ASSERT_TRUE(image.has_value());
  // 21 modules is the side of the smallest QR code, so the image must be wider than 84 pixels.
  EXPECT_GT(image->width, 21 * 4);
  // Comes after the checks on the file itself, so those still count on a machine without the tool.
  if (!testing::zbarimg_available()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const auto content = testing::zbar_decode(qr.path);
  ASSERT_TRUE(content.has_value());
  const std::string prefix =
      "https://bind.quorin-sim.invalid/device?sn=SN-TEST-0001&pid=42&ticket=";
  ASSERT_THAT(*content, StartsWith(prefix));
  const std::string ticket = content->substr(prefix.size());
  EXPECT_EQ(ticket.size(), 16u);
  EXPECT_EQ(ticket.find_first_not_of("0123456789abcdef"), std::string::npos) << ticket;
}

TEST_F(StandInTest, QrRefreshIntoAMissingFolderReportsAFileError) {
  // Neither init nor the refresh call reports the missing folder. The image is written later, so
  // the failure arrives in the QR callback, with code 5009 and a null path.
  ASSERT_EQ(init("SN-1", "L", (folder_.path() / "missing" / "deeper").string()), 0);
  ASSERT_EQ(device_refresh_dynamic_qr_code(), 0);
  ASSERT_TRUE(rec_.wait([&] { return !rec_.qrs.empty(); }));
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_EQ(rec_.qrs[0].code, 5009);
  EXPECT_EQ(rec_.qrs[0].path, "<null>");
}

TEST_F(StandInTest, ProfileNicknameUinAndVersion) {
  ASSERT_EQ(init(), 0);
  _device_profile p{};
  ASSERT_EQ(device_get_device_profile(&p), 0);
  EXPECT_STREQ(p.default_device_name, "Quorin Speaker");
  // The literal is split because a hex escape takes in every hex digit that follows; without the
  // break the "c" of "chen" would become part of \xBC.
  EXPECT_STREQ(p.device_name,
               "K\xC3\xBC"
               "chen-Lautsprecher");
  EXPECT_STREQ(p.head_url, "https://img.quorin-sim.invalid/device/42.png");
  EXPECT_EQ(device_get_device_profile(nullptr), 5003);

  ASSERT_EQ(device_update_device_nickname("Bob's speaker"), 0);
  // The callback's text ends with the length, and "Bob's speaker" has 13 characters.
  ASSERT_TRUE(rec_.wait([&] {
    return std::find(rec_.device.begin(), rec_.device.end(), "nickname 0 Bob's speaker 13") !=
           rec_.device.end();
  }));
  ASSERT_EQ(device_get_device_profile(&p), 0);
  EXPECT_STREQ(p.device_name, "Bob's speaker");
  EXPECT_EQ(device_update_device_nickname(std::string(256, 'n').c_str()), 5003);
  EXPECT_EQ(device_update_device_nickname(nullptr), 5003);

  const std::uint64_t uin = device_get_uin();
  // The top bit must be set, and a second call in the same session must return the same number.
  EXPECT_NE(uin & (1ull << 63), 0u);
  EXPECT_EQ(device_get_uin(), uin);
  std::uint32_t v[4] = {};
  EXPECT_EQ(device_get_sdk_version(&v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_THAT(v, ElementsAre(2u, 1u, 0u, 517u));
}

TEST_F(StandInTest, CommandsAndUploadsReportThroughTheirCallbacks) {
  start();
  char cmd_id[kVoiceIdBufferSize];
  ASSERT_EQ(quorin_request_cmd(cmd_id, "play", "next", "{\"n\":1}", on_cmd), 0);
  EXPECT_TRUE(is_id(cmd_id, "cmd")) << cmd_id;
  char silent_id[kVoiceIdBufferSize];
  // The missing sub-command, parameter and callback are all accepted. The command runs without
  // reporting, and its absence from commands is checked after the release, when nothing can arrive
  // any more.
  ASSERT_EQ(quorin_request_cmd(silent_id, "stop", nullptr, nullptr, nullptr), 0);
  const char* apps[] = {"com.example.one", "", "\xE5\xA4\x9C"};
  char upload_id[kVoiceIdBufferSize];
  ASSERT_EQ(quorin_upload_data(upload_id, {}, apps, 3, on_upload), 0);
  EXPECT_TRUE(is_id(upload_id, "upl")) << upload_id;
  ASSERT_TRUE(
      rec_.wait([&] { return rec_.commands.count(cmd_id) && rec_.uploads.count(upload_id); }));
  release();
  std::lock_guard<std::mutex> hold(rec_.m);
  // The parameter is JSON itself but is carried as a string: its quotes arrive escaped inside the
  // outer JSON.
  EXPECT_EQ(
      rec_.commands[cmd_id],
      "0 {\"cmd\":\"play\",\"sub_cmd\":\"next\",\"param\":\"{\\\"n\\\":1}\",\"result\":\"done\"}");
  EXPECT_EQ(rec_.commands.count(silent_id), 0u);
  EXPECT_EQ(rec_.uploads[upload_id], 0);
}

TEST_F(StandInTest, SettingsAreAcceptedOnceTheServiceRuns) {
  start();
  _quorin_param_state state{};
  // The values here and below are extreme on purpose: a negative volume, a null entry among the
  // words and the largest 32-bit number. None of them may be refused.
  state.play_id = "song-101";
  state.volume = -3;
  const char* words[] = {"lights", nullptr, "\xE5\xA4\x9C"};
  EXPECT_EQ(quorin_report_state(&state), 0);
  EXPECT_EQ(quorin_set_wordslist({}, words, 3), 0);
  EXPECT_EQ(quorin_set_device_availability(4294967295u), 0);
  EXPECT_EQ(quorin_enable_v2a(true), 0);
  EXPECT_EQ(quorin_enable_v2a(false), 0);
  std::lock_guard<std::mutex> hold(rec_.m);
  EXPECT_THAT(rec_.logs.back().text, HasSubstr("quorin_enable_v2a off: 0"));
}

TEST_F(StandInTest, LogLevelFiltersLinesAndANullFunctionStopsThem) {
  device_set_log_func(on_log, 2, false, false);
  {
    std::lock_guard<std::mutex> hold(rec_.m);
    // Drops what was logged before the new level applied, so the count at the end covers the calls
    // below alone.
    rec_.logs.clear();
  }
  ASSERT_EQ(init(), 0);     // info line: filtered out
  EXPECT_EQ(init(), 5002);  // warning line: written
  // The level would let every line of this test through, so it is the null function that keeps the
  // second warning out and leaves exactly one line.
  device_set_log_func(nullptr, 5, false, false);
  EXPECT_EQ(init(), 5002);
  std::lock_guard<std::mutex> hold(rec_.m);
  ASSERT_EQ(rec_.logs.size(), 1u);
  EXPECT_EQ(rec_.logs[0].level, 2);
  EXPECT_THAT(rec_.logs[0].text, HasSubstr("already initialised"));
}

TEST_F(StandInTest, DecoderUndoesTheKeyedTransformOnlyAtTheRightOffsets) {
  // No session needed: the decoder works on its own.
  std::string plain(10000, '\0');
  // The bytes repeat after 256 positions, as 13 is odd: 1, 14, 27 and so on. Data that varies like
  // this shows a misplaced decode, which a constant fill might not.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 13 + 1);
  std::string protected_bytes = plain;
  // Protected in one piece from offset 0, while decode() undoes it in chunks, so equal results
  // also show that chunk borders do not matter.
  KeyedTransform("media-key").apply(protected_bytes.data(), protected_bytes.size(), 0);

  const auto decode = [&](const char* key, std::int32_t len, std::uint64_t first_offset,
                          std::uint64_t skip) {
    quorin_decoder_handle h = quorin_decoder_create(key, len);
    EXPECT_NE(h, nullptr);
    std::string data = protected_bytes;
    std::uint64_t offset = first_offset;
    for (std::size_t at = 0; at < data.size(); at += 4800) {
      const std::size_t n = std::min<std::size_t>(4800, data.size() - at);
      quorin_decoder_decode(h, data.data() + at, n, offset);
      // The 10000 bytes go in as 4800, 4800 and 400, at offsets 0, 4800 and 9600. With a skip of
      // 4800 the offsets are 0, 9600 and 14400: the first chunk comes out right and the rest does
      // not.
      offset += n + (at == 0 ? skip : 0);
    }
    quorin_decoder_destroy(h);
    return data;
  };
  EXPECT_EQ(decode("media-key", 9, 0, 0), plain);
  EXPECT_NE(decode("media-key", 9, 4800, 0), plain);            // wrong first offset
  const std::string skipped = decode("media-key", 9, 0, 4800);  // one chunk skipped
  EXPECT_EQ(skipped.substr(0, 4800), plain.substr(0, 4800));
  EXPECT_NE(skipped.substr(4800), plain.substr(4800));
  EXPECT_NE(decode("media-kez", 9, 0, 0), plain);
  // A longer key that begins with the right one must not work either, so the whole key counts. 9 +
  // 9 is the length of this string.
  EXPECT_NE(decode("media-key-and-more", 9 + 9, 0, 0), plain);

  // A null key is refused when its length says there should be bytes, and so is a negative length.
  // Null with length 0 is the empty key and gives a working handle.
  EXPECT_EQ(quorin_decoder_create(nullptr, 3), nullptr);
  EXPECT_EQ(quorin_decoder_create("k", -1), nullptr);
  quorin_decoder_handle empty = quorin_decoder_create(nullptr, 0);
  ASSERT_NE(empty, nullptr);  // the empty key is a key
  std::string same = protected_bytes;
  // A null handle leaves the data as it was, and null data with a length of 10 must not be read or
  // written.
  quorin_decoder_decode(nullptr, same.data(), same.size(), 0);
  quorin_decoder_decode(empty, nullptr, 10, 0);
  EXPECT_EQ(same, protected_bytes);
  quorin_decoder_destroy(empty);
  quorin_decoder_destroy(nullptr);
}

// Many threads call everything at once while callbacks fire; run under ThreadSanitizer this
// is the check that the stand-in shares nothing unguarded.
TEST_F(StandInTest, SurvivesConcurrentCallsFromManyThreads) {
  start();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        std::int32_t code = 0;
        const char* texts[] = {"play music", "weather", "pause", "hi", "fail"};
        // Every fifth round sends a voice request and the others send text. Adding t shifts the
        // starting text, so the threads ask for different things in the same round.
        const std::string id = request(i % 5 == 4 ? 0 : 1, texts[(t + i) % 5], &code);
        if (code != 0) ++failures;
        // The result is ignored because the request may already have finished, which makes an
        // unknown id a valid outcome. The calls counted in failures are those that must succeed
        // whatever the timing.
        if (i % 3 == 0) quorin_request_cancel(id.c_str());
        std::vector<_device_binder_info> out(8);
        std::int32_t count = 8;
        if (device_get_binder_list(out.data(), &count) != 0) ++failures;
        _device_profile p{};
        if (device_get_device_profile(&p) != 0) ++failures;
        device_update_binder_alias("u_10002_libo", i % 2 ? "Bo" : "");
        if (i % 10 == 0) device_refresh_dynamic_qr_code();
        char cmd[kVoiceIdBufferSize];
        quorin_request_cmd(cmd, "next", "", "", on_cmd);
      }
    });
  }
  for (auto& th : threads) th.join();
  // One more request from start to idle shows that the service still answers after the load.
  const std::string last = request(1, "hello");
  ASSERT_TRUE(rec_.wait_idle(last));
  release();
  EXPECT_EQ(failures.load(), 0);
  std::lock_guard<std::mutex> hold(rec_.m);
  // release() sets the flag once device_uninit has returned, so a zero here means that no recorded
  // callback came later, even with work still queued from the threads.
  EXPECT_EQ(rec_.after_release, 0);
  EXPECT_GE(rec_.threads.size(), 2u);  // callbacks came from more than one worker
}

}  // namespace
}  // namespace corvane::sim
