// A host program using corvane: it subscribes to the login and request events, starts the
// device and its conversation service, sends a UTF-8 text request and checks that the text
// comes back unchanged, shows result codes' texts and releases the device. Exit status 0
// when the device logged in and the text came back.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/result.h"
#include "corvane/facade/subscription.h"
#include "corvane/host/utf8.h"

int main() {
  using namespace corvane;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<int32_t> login;  // set by the handlers under `mutex`
  std::optional<String> heard;   // the request's text as the conversation service understood it

  // Handlers run on the vendor library's threads, and may run on the calling thread during
  // a call: never hold `mutex` while calling the library. Each subscription removes its
  // handler when it goes out of scope.
  const Subscription on_login =
      subscribe(&ClassDeviceSDK::add_callBackOnLoginComplete,
                &ClassDeviceSDK::remove_callBackOnLoginComplete, [&](int32_t error_code) {
                  std::lock_guard<std::mutex> hold(mutex);
                  login = error_code;
                  changed.notify_all();
                });
  const Subscription on_request = subscribe(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [&](String, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> response, String, uint32_t) {
        if (event == QZCA_EVENT_CS::qzca_event_on_recognize) {
          std::lock_guard<std::mutex> hold(mutex);
          heard = response->Getrequest_text();
          changed.notify_all();
        }
        return true;  // true: the request goes on
      });
  // Waits at most 10 s until a handler has set `value`; a copy of it, read under the lock.
  auto wait_for = [&](const auto& value) {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return value.has_value(); });
    return value;
  };

  ClassDeviceSDK sdk;  // the first construction starts Windows Sockets, once
  const std::u16string folder = std::filesystem::temp_directory_path().u16string();
  const int32_t result = sdk._device_init(u"SN-0001", u"my-license", u"my.app", folder,
                                          /*product_id=*/1, /*key_version=*/1,
                                          /*hardware_version=*/1, /*run_mode=*/0);
  const int32_t login_code = result == 0 ? wait_for(login).value_or(-1) : -1;
  std::printf("_device_init: %s; login: %d; vendor library %s\n", result_text(result).c_str(),
              static_cast<int>(login_code), to_utf8(sdk._device_get_sdk_version()).c_str());

  // Results explain themselves: here an absent list gives the library's own 5005.
  std::printf("_device_get_binder_list(absent): %s\n",
              result_text(sdk._device_get_binder_list(nullptr)).c_str());

  // A text request is its UTF-8 bytes; the service's answer carries the text it understood.
  const std::string text = "Grüß dich! 你好 🎧";
  bool came_back = false;
  if (login_code == 0 && sdk._quorin_start_service() == result::kOk) {
    auto id = std::make_shared<VOICE_ID_CS>();
    auto bytes = std::make_shared<ByteArray>(std::vector<uint8_t>(text.begin(), text.end()));
    const int32_t sent = sdk._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_text, bytes,
                                             static_cast<uint32_t>(text.size()),
                                             std::make_shared<QZCA_PARAM_CONTEXT_CS>());
    std::printf("_quorin_request: %s, id %s\n", result_text(sent).c_str(),
                to_utf8(id->Get()).c_str());
    const String understood = sent == 0 ? wait_for(heard).value_or(String()) : String();
    came_back = understood == from_utf8(text);
    std::printf("sent \"%s\", heard \"%s\"\n", text.c_str(), to_utf8(understood).c_str());
  }

  // Once _device_uninit has returned no handler runs; the subscriptions end after it.
  std::printf("_device_uninit: %s\n", result_text(sdk._device_uninit()).c_str());
  return login_code == 0 && came_back ? 0 : 1;
}
