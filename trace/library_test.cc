// The tracing library loaded in front of the stand-in, as a host would load it, with its
// functions called through the vendor interface.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/trace_file.h"

namespace corvane::trace {
namespace {

namespace sdk = corvane::sdk;

constexpr char kLicense[] = "LICENSE-THAT-MUST-NOT-LEAK-7731";
constexpr char kDecoderKey[] = "DECODER-KEY-THAT-MUST-NOT-LEAK-5113";

std::mutex g_mutex;
std::condition_variable g_changed;
int g_login = -1;
// Called back into the library from the login callback, as a host may.
std::uint64_t (*g_get_uin)() = nullptr;

void on_login(std::int32_t error_code) {
  if (g_get_uin != nullptr) g_get_uin();
  std::lock_guard<std::mutex> hold(g_mutex);
  g_login = error_code;
  g_changed.notify_all();
}

template <class F>
F symbol(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

TEST(TracingLibrary, RecordsASessionWithoutItsLicenseOrDecoderKey) {
  const auto folder = std::filesystem::temp_directory_path() / "corvane_trace_library_test";
  std::filesystem::create_directories(folder);
  const std::string trace_path = (folder / "session.jsonl").string();
  setenv("QUORIN_TRACE_FILE", trace_path.c_str(), 1);
  setenv("QUORIN_TRACE_LIBRARY", CORVANE_STAND_IN_PATH, 1);
  setenv("QUORIN_SIM_STEP_MS", "1", 1);
  void* library = dlopen(CORVANE_TRACE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  const std::string local = folder.string();
  sdk::_device_info info{};
  info.platform_name = "UWP";
  info.sn = "SN-TRACE";
  info.license = kLicense;
  info.appid = "app";
  sdk::_device_notify notify{};
  notify.on_login_complete = &on_login;
  sdk::_device_init_path path{local.c_str(), 104857600};
  g_get_uin = symbol<decltype(&::device_get_uin)>(library, "device_get_uin");
  ASSERT_EQ(symbol<decltype(&::device_init)>(library, "device_init")(&info, &notify, &path), 0);
  {
    std::unique_lock<std::mutex> hold(g_mutex);
    ASSERT_TRUE(g_changed.wait_for(hold, std::chrono::seconds(10), [] { return g_login != -1; }));
  }
  std::uint32_t v[4] = {};
  EXPECT_EQ(symbol<decltype(&::device_get_sdk_version)>(library, "device_get_sdk_version")(
                &v[0], &v[1], &v[2], nullptr),
            5003);
  symbol<decltype(&::quorin_decoder_destroy)>(
      library, "quorin_decoder_destroy")(symbol<decltype(&::quorin_decoder_create)>(
      library, "quorin_decoder_create")(kDecoderKey, sizeof kDecoderKey - 1));
  EXPECT_EQ(symbol<decltype(&::device_uninit)>(library, "device_uninit")(), 0);

  std::ifstream in(trace_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find(kLicense), std::string::npos);
  EXPECT_EQ(text.str().find(kDecoderKey), std::string::npos);
  std::istringstream lines(text.str());
  const Trace trace = read_trace(lines);
  EXPECT_TRUE(trace.errors.empty());
  std::vector<std::string> names;
  for (const Record& r : trace.records) names.push_back(r.name);
  // device_get_uin is the call the login callback made, inside it.
  const std::vector<std::string> expected = {
      "device_init",           "on_login_complete",      "device_get_uin", "device_get_sdk_version",
      "quorin_decoder_create", "quorin_decoder_destroy", "device_uninit"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(trace.records.size(), expected.size());
  EXPECT_EQ(trace.records[0].args()["info"]["license_length"].as_uint(), sizeof kLicense - 1);
  EXPECT_EQ(trace.records[4].args()["key_len"].as_int(), int{sizeof kDecoderKey - 1});
  EXPECT_FALSE(trace.records[4].args().has("key"));
  EXPECT_EQ(trace.records[0].args()["info"]["sn"].text(), "SN-TRACE");
  EXPECT_TRUE(trace.records[0].args()["notify"]["on_login_complete"].as_bool());
  EXPECT_FALSE(trace.records[0].args()["notify"]["on_net_status_changed"].as_bool());
  EXPECT_TRUE(trace.records[1].callback);
  EXPECT_EQ(trace.records[1].args()["error_code"].as_int(), 0);
  EXPECT_NE(trace.records[1].thread, trace.records[0].thread);
  EXPECT_EQ(trace.records[2].thread, trace.records[1].thread);
  EXPECT_LE(trace.records[2].ts_ns + trace.records[2].dur_ns,
            trace.records[1].ts_ns + trace.records[1].dur_ns);
  EXPECT_EQ(trace.records[3].out()["major"].as_uint(), 2u);
  EXPECT_TRUE(trace.records[3].out()["build"].is_null());
  EXPECT_EQ(trace.records[3].result().as_int(), 5003);
  std::filesystem::remove_all(folder);
}

// A trace file that takes no line: the host's calls go on at once, and stderr says once that
// the file failed and, when the session ends, what was lost or still waits. Each case runs in
// a process of its own, as the tracing library is set up once per process.
TEST(TracingLibraryDeathTest, AFileThatTakesNoLineIsReportedAndHoldsUpNoCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto fifo = std::filesystem::temp_directory_path() / "corvane_trace_library_test.fifo";
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* said;  // what stderr says, as a regular expression
  };
  const Case cases[] = {
      {"/dev/full",
       "cannot write /dev/full: .*\n.*3 lines in all could not be written to /dev/full\n"},
      // No reader ever comes: the writer's thread waits in the open, and nothing else does.
      {fifo.string(), "has taken nothing for 1000 ms; 3 lines still wait for it"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          alarm(20);  // a call held up by the file ends the process
          setenv("QUORIN_TRACE_FILE", c.path.c_str(), 1);
          setenv("QUORIN_TRACE_LIBRARY", CORVANE_STAND_IN_PATH, 1);
          void* library = dlopen(CORVANE_TRACE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
          if (library == nullptr) std::_Exit(2);
          symbol<decltype(&::device_get_uin)>(library, "device_get_uin")();
          symbol<decltype(&::device_uninit)>(library, "device_uninit")();
          std::exit(0);
        },
        testing::ExitedWithCode(0), c.said)
        << c.path;
  }
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace corvane::trace
