// A host program using corvane: it starts the device, waits for the login event (raised on
// a thread of the vendor library), reads the vendor library's version and releases the
// device again. Exit status 0 when the device logged in.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "corvane/facade/class_device_sdk.h"

int main() {
  using corvane::ClassDeviceSDK;
  std::mutex mutex;
  std::condition_variable changed;
  int32_t login = -1;

  // Handlers run on the vendor library's threads; keep the handler to remove it later.
  const corvane::CallBackOnLoginComplete on_login = [&](int32_t error_code) {
    std::lock_guard<std::mutex> hold(mutex);
    login = error_code;
    changed.notify_all();
  };
  ClassDeviceSDK::add_callBackOnLoginComplete(on_login);

  ClassDeviceSDK sdk;  // the first construction starts Windows Sockets, once
  const std::u16string folder = std::filesystem::temp_directory_path().u16string();
  const int32_t result = sdk._device_init(u"SN-0001", u"my-license", u"my.app", folder,
                                          /*product_id=*/1, /*key_version=*/1,
                                          /*hardware_version=*/1, /*run_mode=*/0);
  int32_t logged_in = -1;
  {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return login != -1; });
    logged_in = login;
  }

  // Host strings are UTF-16; the version text is ASCII digits and dots.
  const corvane::String version = sdk._device_get_sdk_version();
  std::string version_text;
  for (char16_t c : version.view()) version_text += static_cast<char>(c);
  std::printf("_device_init: %d, login: %d, vendor library %s\n", static_cast<int>(result),
              static_cast<int>(logged_in), version_text.c_str());

  sdk._device_uninit();
  ClassDeviceSDK::remove_callBackOnLoginComplete(on_login);
  return result == 0 && logged_in == 0 ? 0 : 1;
}
