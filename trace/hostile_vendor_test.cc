// The tracing library in front of a vendor library that leaves garbage wherever corvane does
// not read (trace/hostile_vendor.cc) and repeats the secrets it is handed: every call and
// callback goes through as it would without the tracing library, and the trace holds what
// corvane reads and nothing else, with the secrets redacted. The tracing library is set up
// once per process, so this is a program of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/trace_file.h"

namespace corvane::trace {
namespace {

namespace sdk = corvane::sdk;

constexpr char kLicense[] = "HOSTILE-LICENSE-0123456789";
constexpr char kDecoderKey[] = "HOSTILE-DECODER-KEY-\x01\x80-42";

std::string hex(std::string_view bytes, const char* digits) {
  std::string out;
  for (char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// What the host was handed: the tracing library changes nothing of it.
std::vector<std::string> g_logged;
std::vector<std::string> g_nicknames;
int g_responses = 0;

std::int32_t host_log(std::int32_t, const char*, const char*, std::int32_t, const char*,
                      const char* data) {
  g_logged.emplace_back(data != nullptr ? data : "(null)");
  return 1;
}
void host_nickname(std::int32_t, const char* nickname, std::int32_t) {
  g_nicknames.emplace_back(nickname);
}
void host_avatar(std::int32_t, const char*, std::int32_t) {}
void host_binders(std::int32_t, const sdk::_device_binder_info*, std::int32_t) {}
void host_verify(sdk::_device_binder_info) {}
bool host_response(const char*, sdk::_quorin_event, const char*, const char*, std::uint32_t) {
  ++g_responses;
  return true;
}

class HostileVendor : public testing::Test {
 protected:
  template <class F>
  F fn(const char* name) {
    auto* f = reinterpret_cast<F>(dlsym(library_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // One session through every function that takes or hands back what the vendor may spoil.
  void run_session() {
    fn<decltype(&::device_set_log_func)>("device_set_log_func")(&host_log, 5, true, true);
    sdk::_device_info info{};
    info.platform_name = "UWP";
    info.sn = "SN-HOSTILE";
    info.license = kLicense;
    info.appid = "app";
    sdk::_device_notify notify{};
    notify.on_nickname_update = &host_nickname;
    notify.on_avatar_update = &host_avatar;
    notify.on_binder_list_change = &host_binders;
    notify.on_binder_verify = &host_verify;
    sdk::_device_init_path path{"folder", 104857600};
    EXPECT_EQ(fn<decltype(&::device_init)>("device_init")(&info, &notify, &path), 0);
    sdk::_quorin_callback callback{};
    callback.on_request_callback = &host_response;
    sdk::_quorin_notify service_notify{};
    EXPECT_EQ(
        fn<decltype(&::quorin_service_start)>("quorin_service_start")(&callback, &service_notify),
        0);
    sdk::_device_profile profile{};
    EXPECT_EQ(fn<decltype(&::device_get_device_profile)>("device_get_device_profile")(&profile),
              5001);
    sdk::_device_binder_info binders[3]{};
    std::int32_t count = 3;
    EXPECT_EQ(fn<decltype(&::device_get_binder_list)>("device_get_binder_list")(binders, &count),
              0);
    char voice_id[sdk::kVoiceIdBufferSize] = {};
    sdk::_quorin_param_context context{};
    EXPECT_EQ(fn<decltype(&::quorin_request)>("quorin_request")(
                  voice_id, static_cast<sdk::_quorin_chat_type>(1), "hi", 2, &context),
              0);
    fn<decltype(&::quorin_decoder_destroy)>("quorin_decoder_destroy")(
        fn<decltype(&::quorin_decoder_create)>("quorin_decoder_create")(kDecoderKey,
                                                                        sizeof kDecoderKey - 1));
    EXPECT_EQ(fn<decltype(&::device_uninit)>("device_uninit")(), 0);
  }

  void SetUp() override {
    const auto folder = std::filesystem::temp_directory_path() / "corvane_trace_hostile_test";
    std::filesystem::create_directories(folder);
    trace_path_ = (folder / "session.jsonl").string();
    setenv("QUORIN_TRACE_FILE", trace_path_.c_str(), 1);
    setenv("QUORIN_TRACE_LIBRARY", CORVANE_HOSTILE_VENDOR_PATH, 1);
    library_ = dlopen(CORVANE_TRACE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    run_session();
    std::ifstream in(trace_path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    text_ = text.str();
    std::istringstream lines(text_);
    trace_ = read_trace(lines);
  }

  const Record& record(const std::string& name, int nth = 0) {
    for (const Record& r : trace_.records) {
      if (r.name == name && nth-- == 0) return r;
    }
    ADD_FAILURE() << "no record " << name;
    static const Record none;
    return none;
  }

  std::string trace_path_;
  void* library_ = nullptr;
  std::string text_;
  Trace trace_;
};

TEST_F(HostileVendor, TheTraceHoldsWhatCorvaneReadsAndNoSecret) {
  EXPECT_TRUE(trace_.errors.empty()) << trace_.errors.front();
  EXPECT_EQ(trace_.dropped, 0u);
  // The host got every callback, the secrets in the clear as the vendor sent them.
  EXPECT_EQ(g_responses, 2);
  ASSERT_EQ(g_nicknames.size(), 1u);
  EXPECT_EQ(g_nicknames[0], std::string("nickname ") + kLicense);
  ASSERT_FALSE(g_logged.empty());
  EXPECT_EQ(g_logged[0], std::string("license ") + kLicense);

  const std::string license = kLicense;
  const std::string key(kDecoderKey, sizeof kDecoderKey - 1);
  struct Absent {
    const char* what;
    std::string bytes;
  };
  const Absent absent[] = {
      {"skipped bytes", "SKIPPED"},
      {"skipped bytes in hex", hex("SKIPPED", "0123456789abcdef")},
      {"the license", license},
      {"the license in hex", hex(license, "0123456789abcdef")},
      {"the license in upper-case hex", hex(license, "0123456789ABCDEF")},
      {"the key", key},
      {"the key in hex", hex(key, "0123456789abcdef")},
      {"the key's text part", "HOSTILE-DECODER-KEY"},
      {"a failed profile", "SSSSSSSS"},
  };
  for (const Absent& a : absent) EXPECT_EQ(text_.find(a.bytes), std::string::npos) << a.what;

  EXPECT_EQ(record("log_func", 0).args()["data"].text(), "license [redacted]");
  EXPECT_EQ(record("on_nickname_update").args()["nickname"].text(), "nickname [redacted]");
  EXPECT_EQ(record("on_nickname_update").args()["nickname_length"].as_int(), 0x7fffffff);
  // The 1 MiB line is cut, and says how long it was.
  EXPECT_EQ(record("log_func", 3).args()["data"]["cut"].as_uint(), 1u << 20);

  const Record& response = record("on_request_callback", 0);
  EXPECT_EQ(response.args()["extend_info"].text(), "{}");
  EXPECT_EQ(response.args()["extend_info_len"].as_uint(), 10u);
  EXPECT_FALSE(response.args()["state_info"]["context"].has("skill_info"));
  EXPECT_TRUE(response.args()["state_info"]["resource_groups"].items()[0]["resources"].is_null());
  const Record& huge = record("on_request_callback", 1);
  EXPECT_EQ(huge.args()["extend_info"].text(), "{}");
  EXPECT_EQ(huge.args()["extend_info_len"].as_uint(), 0x80000000u);
  EXPECT_TRUE(huge.args()["state_info"]["resource_groups"].is_null());

  EXPECT_TRUE(record("on_binder_list_change", 0).args()["p_binder_list"].is_null());
  EXPECT_EQ(record("on_binder_list_change", 1).args()["p_binder_list"].items().size(), 2u);
  // A profile the vendor failed to give is not read.
  EXPECT_EQ(record("device_get_device_profile").result().as_int(), 5001);
  EXPECT_FALSE(record("device_get_device_profile").out().has("profile"));
  // Never more binders than the array holds; an id that fills its buffer stays within it.
  EXPECT_EQ(record("device_get_binder_list").out()["count"].as_int(), 8);
  EXPECT_EQ(record("device_get_binder_list").out()["binders"].items().size(), 3u);
  EXPECT_EQ(record("quorin_request").out()["voice_id"].text(),
            std::string(sdk::kVoiceIdBufferSize, 'v'));
}

}  // namespace
}  // namespace corvane::trace
