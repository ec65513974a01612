// The stand-in replaying a small recorded session: a program of its own, since the replay is
// chosen once per process, from QUORIN_SIM_REPLAY, at the first call.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"
#include "sim/test_support.h"

namespace corvane::sim {
namespace {

namespace sdk = corvane::sdk;

// The log line comes inside its call on the caller's thread; the login and the network status
// on a worker, the status recorded later in the trace though earlier in time; the logout
// during the release, on a thread of its own, and a status change an hour after it. The
// arguments are those the test makes, but for the second request's text.
constexpr char kTrace[] =
    R"({"v":1,"type":"header","format":"corvane-trace","library":null}
{"v":1,"type":"call","name":"device_set_log_func","seq":1,"thread":1,"ts_ns":0,"args":{"func":true,"level":5,"flag1":true,"flag2":true},"result":0,"dur_ns":1000000}
{"v":1,"type":"callback","name":"log_func","seq":2,"thread":1,"ts_ns":100000,"args":{"level":3,"tag":"device","filename":"f.cc","line":7,"funcname":"f","data":"inside"},"result":0,"dur_ns":1000}
{"v":1,"type":"call","name":"device_init","seq":3,"thread":1,"ts_ns":2000000,"args":{"info":{"platform_name":null,"sn":null,"license_length":null,"product_id":0,"key_version":0,"hardware_version":0,"run_mode":0,"appid":null},"notify":{"on_net_status_changed":true,"on_login_complete":true,"on_logout_complete":true,"on_nickname_update":false,"on_avatar_update":false,"on_binder_list_change":false,"on_binder_verify":false,"on_qr_code_refresh":false,"reserved_64":false},"path":{"localfolder":null,"size_limit":0}},"result":0,"dur_ns":100000}
{"v":1,"type":"callback","name":"on_login_complete","seq":4,"thread":2,"ts_ns":22000000,"args":{"error_code":0},"dur_ns":1000}
{"v":1,"type":"callback","name":"on_net_status_changed","seq":5,"thread":2,"ts_ns":21000000,"args":{"status":1},"dur_ns":1000}
{"v":1,"type":"call","name":"quorin_service_start","seq":6,"thread":1,"ts_ns":30000000,"args":{"callback":{"on_request_callback":true,"on_net_delay_callback":false},"notify":null},"result":0,"dur_ns":1000}
{"v":1,"type":"call","name":"quorin_request","seq":7,"thread":1,"ts_ns":31000000,"args":{"voice_id":true,"type":1,"data":"hi","len":2,"context":null},"out":{"voice_id":"req-9-9"},"result":0,"dur_ns":1000}
{"v":1,"type":"callback","name":"on_request_callback","seq":8,"thread":3,"ts_ns":32000000,"args":{"voice_id":"req-9-9","event":5,"state_info":{"voice_id":"req-9-9","request_text":"hi","resource_groups_size":1,"resource_groups":[{"resources_size":1,"resources":[{"format":1,"content":"c\u00e9"}]}]},"extend_info":"{}","extend_info_len":2},"result":true,"dur_ns":1000}
{"v":1,"type":"call","name":"device_get_binder_list","seq":9,"thread":1,"ts_ns":40000000,"args":{"binders":true,"count":8},"out":{"count":1,"binders":[{"user_name":"u_1","nick_name":"N","head_url":"","gender":2,"type":1}]},"result":0,"dur_ns":1000}
{"v":1,"type":"call","name":"quorin_request","seq":10,"thread":1,"ts_ns":45000000,"args":{"voice_id":true,"type":1,"data":"what time is it","len":15,"context":null},"out":{"voice_id":"req-9-10"},"result":0,"dur_ns":1000}
{"v":1,"type":"call","name":"device_uninit","seq":11,"thread":1,"ts_ns":50000000,"result":0,"dur_ns":5000000}
{"v":1,"type":"callback","name":"on_logout_complete","seq":12,"thread":4,"ts_ns":52000000,"args":{"error_code":0},"dur_ns":1000}
{"v":1,"type":"callback","name":"on_net_status_changed","seq":13,"thread":4,"ts_ns":3600052000000,"args":{"status":0},"dur_ns":1000}
)";

struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::thread::id log_thread;
  std::string response_text;
  std::string resource;

  void add(std::string event) {
    std::lock_guard<std::mutex> hold(mutex);
    events.push_back(std::move(event));
    changed.notify_all();
  }
  bool wait_for(std::size_t count) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return events.size() >= count; });
  }
};
Seen g_seen;

std::int32_t on_log(std::int32_t, const char*, const char*, std::int32_t, const char*,
                    const char* data) {
  g_seen.log_thread = std::this_thread::get_id();
  g_seen.add(std::string("log ") + data);
  return 0;
}
void on_login(std::int32_t e) { g_seen.add("login " + std::to_string(e)); }
void on_status(std::int32_t s) { g_seen.add("status " + std::to_string(s)); }
void on_logout(std::int32_t e) { g_seen.add("logout " + std::to_string(e)); }
bool on_request(const char* id, sdk::_quorin_event event, const char* state, const char* extend,
                std::uint32_t extend_len) {
  const auto* r = reinterpret_cast<const sdk::_quorin_param_response*>(state);
  {
    std::lock_guard<std::mutex> hold(g_seen.mutex);
    g_seen.response_text = r->request_text;
    g_seen.resource = r->resource_groups[0].resources[0].content;
  }
  g_seen.add(std::string("request ") + id + " " + std::to_string(event) + " " +
             std::string(extend, extend_len));
  return true;
}

void set_env(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

TEST(Replay, AnswersFromTheTraceAndPlaysItsCallbacksInOrder) {
  testing::ScratchFolder folder;
  const auto trace = folder.path() / "session.jsonl";
  std::ofstream(trace, std::ios::binary) << kTrace;
  set_env("QUORIN_SIM_REPLAY", trace.string());

  ASSERT_EQ(device_set_log_func(&on_log, 5, true, true), 0);
  // Played inside the call, on the caller's thread.
  ASSERT_EQ(g_seen.events, std::vector<std::string>{"log inside"});
  EXPECT_EQ(g_seen.log_thread, std::this_thread::get_id());

  sdk::_device_info info{};
  sdk::_device_notify notify{};
  notify.on_login_complete = &on_login;
  notify.on_net_status_changed = &on_status;
  notify.on_logout_complete = &on_logout;
  sdk::_device_init_path path{};
  const auto init_start = std::chrono::steady_clock::now();
  ASSERT_EQ(device_init(&info, &notify, &path), 0);
  ASSERT_TRUE(g_seen.wait_for(3));
  // Not before its recorded distance from the call (20 ms).
  EXPECT_GE(std::chrono::steady_clock::now() - init_start, std::chrono::milliseconds(20));

  sdk::_quorin_callback service{&on_request, nullptr};
  ASSERT_EQ(quorin_service_start(&service, nullptr), 0);
  char voice_id[sdk::kVoiceIdBufferSize] = "x";
  ASSERT_EQ(quorin_request(voice_id, static_cast<sdk::_quorin_chat_type>(1), "hi", 2, nullptr), 0);
  EXPECT_STREQ(voice_id, "req-9-9");
  ASSERT_TRUE(g_seen.wait_for(4));
  EXPECT_EQ(g_seen.response_text, "hi");
  EXPECT_EQ(g_seen.resource, "c\xc3\xa9");

  // Not in the trace: the stand-in answers, and the divergence is reported.
  ::testing::internal::CaptureStderr();
  std::uint32_t v[4] = {};
  EXPECT_EQ(device_get_sdk_version(&v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replay divergence: device_get_sdk_version call 1 is not in the trace\n");
  EXPECT_EQ(v[0], 2u);
  EXPECT_EQ(v[3], 517u);

  sdk::_device_binder_info binders[8]{};
  std::int32_t count = 8;
  ASSERT_EQ(device_get_binder_list(binders, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(binders[0].user_name, "u_1");
  EXPECT_EQ(binders[0].gender, 2);

  // Another text than the recorded one: answered from the trace, and the field named.
  ::testing::internal::CaptureStderr();
  const char kOther[] = "what day is it";
  ASSERT_EQ(quorin_request(voice_id, static_cast<sdk::_quorin_chat_type>(1), kOther,
                           sizeof kOther - 1, nullptr),
            0);
  EXPECT_STREQ(voice_id, "req-9-10");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replay divergence: quorin_request call 2 (line 11) has other arguments: args.data: "
            "recorded \"what time is it\", made \"what day is it\"; args.len: recorded 15, "
            "made 14\n");

  // The logout, recorded during the release, has come when it returns; nothing follows. The
  // status change an hour later does not hold the release up: it is given up, and said so.
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(device_uninit(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replay divergence: on_net_status_changed (line 14) is not played: it is due more "
            "than 5 s after device_uninit was called\n");
  std::lock_guard<std::mutex> hold(g_seen.mutex);
  const std::vector<std::string> expected = {"log inside", "login 0", "status 1",
                                             "request req-9-9 5 {}", "logout 0"};
  EXPECT_EQ(g_seen.events, expected);
}

}  // namespace
}  // namespace corvane::sim
