// Shared by the end-to-end tests, which drive ClassDeviceSDK through the shared corvane
// library on the stand-in vendor library: a recorder that handlers fill on the vendor's
// threads and the test thread waits on, and a fixture that starts a device session with its
// conversation service in a scratch folder and releases it again. Waits end as soon as what
// they wait for has come; their timeout only bounds a failing test. Checks that something
// does NOT come run after an event that would have come later, or after _device_uninit,
// which returns only when the vendor library will call no more.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/scoped_handler.h"
#include "sim/test_support.h"

namespace corvane {

// Failure messages show host strings as text.
inline void PrintTo(const String& text, std::ostream* out) {
  if (text.is_absent()) {
    *out << "(absent)";
    return;
  }
  *out << "u\"";
  for (char16_t c : text.view()) {
    if (c >= 0x20 && c < 0x7F) {
      *out << static_cast<char>(c);
    } else {
      *out << "\\u" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  *out << "\"";
}

}  // namespace corvane

namespace corvane::e2e {

using testing::Scoped;

inline constexpr std::chrono::seconds kPatience{20};

inline void set_env(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

// Values that handlers record on any thread, in arrival order.
template <class T>
class Recorder {
 public:
  // Notifies under the lock: a waiter that returns may destroy the recorder at once, so add()
  // must not touch it once the lock is released.
  void add(T value) {
    std::lock_guard<std::mutex> hold(mutex_);
    values_.push_back(std::move(value));
    changed_.notify_all();
  }

  // Waits until `ready(values)` holds; false when the patience ran out first.
  template <class Ready>
  bool wait(Ready&& ready) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, kPatience,
                             [&] { return ready(static_cast<const std::vector<T>&>(values_)); });
  }
  bool wait_for_count(size_t n) {
    return wait([n](const std::vector<T>& v) { return v.size() >= n; });
  }

  std::vector<T> values() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return values_;
  }
  size_t size() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return values_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> values_;
};

// One callBackOnRequest as a handler saw it.
struct RequestEvent {
  std::u16string voice_id;
  QZCA_EVENT_CS event;
  Ref<QZCA_PARAM_RESPONSE_CS> response;
  String extend_info;
  uint32_t extend_info_len;
};

// The events of one request, in order.
inline std::vector<QZCA_EVENT_CS> events_of(const std::vector<RequestEvent>& all,
                                            std::u16string_view id) {
  std::vector<QZCA_EVENT_CS> out;
  for (const RequestEvent& e : all) {
    if (e.voice_id == id) out.push_back(e.event);
  }
  return out;
}

inline bool ended(const std::vector<RequestEvent>& all, std::u16string_view id) {
  const auto events = events_of(all, id);
  return !events.empty() && events.back() == QZCA_EVENT_CS::qzca_event_on_idle;
}

// Sends `text` (UTF-8 bytes) as a text request; the vendor library's result and the id.
inline std::pair<int32_t, std::u16string> send_text(ClassDeviceSDK& sdk, std::string_view text,
                                                    Ref<QZCA_PARAM_CONTEXT_CS> context = nullptr) {
  if (!context) context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  auto id = std::make_shared<VOICE_ID_CS>();
  auto bytes = std::make_shared<ByteArray>(std::vector<uint8_t>(text.begin(), text.end()));
  const int32_t result = sdk._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_text, bytes,
                                             static_cast<uint32_t>(text.size()), context);
  return {result, std::u16string(id->Get().view())};
}

inline String path_string(const std::filesystem::path& path) { return String(path.u16string()); }

// A device session on the stand-in, logged in, its conversation service started. Steps of
// 1 ms keep a whole request to a few milliseconds.
class StandInSession : public ::testing::Test {
 protected:
  static constexpr char16_t kSerial[] = u"SN-E2E-0001";
  static constexpr int32_t kProductId = 77;

  void SetUp() override {
    set_env("QUORIN_SIM_STEP_MS", "1");
    start();
  }
  void TearDown() override { EXPECT_EQ(sdk_._device_uninit(), 0); }

  // _device_init, the login and the service start; fails the test when one goes wrong.
  void start() {
    const size_t logins = logins_.size();
    ASSERT_EQ(sdk_._device_init(kSerial, u"license-e2e", u"corvane.e2e",
                                path_string(folder_.path()), kProductId, 1, 1, 0),
              0);
    ASSERT_TRUE(logins_.wait_for_count(logins + 1));
    ASSERT_EQ(logins_.values().back(), 0);
    ASSERT_EQ(sdk_._quorin_start_service(), 0);
  }

  ClassDeviceSDK sdk_;
  sim::testing::ScratchFolder folder_;
  Recorder<int32_t> logins_;

 private:
  Scoped<CallBackOnLoginComplete> login_{&ClassDeviceSDK::add_callBackOnLoginComplete,
                                         &ClassDeviceSDK::remove_callBackOnLoginComplete,
                                         [this](int32_t code) { logins_.add(code); }};
};

}  // namespace corvane::e2e
