// Construction with its one-time network start-up, and the seven handlers that turn one
// vendor callback into one event with no more than a text conversion.
#include "corvane/facade/class_device_sdk.h"

#include "corvane/facade/entry_point.h"
#include "corvane/facade/events.h"
#include "corvane/platform/platform.h"
#include "corvane/text/text.h"

namespace corvane {

// Constant-initialised, so an instance constructed during another file's static initialisation
// already finds it usable.
std::once_flag ClassDeviceSDK::once_flag_;

// InitNetwork returns normally even when the start-up fails, so the flag then counts as done and
// later constructions do not try again.
ClassDeviceSDK::ClassDeviceSDK() { std::call_once(once_flag_, &ClassDeviceSDK::InitNetwork); }

void ClassDeviceSDK::InitNetwork() {
  // The low byte is the major version and the high byte the minor one.
  constexpr uint16_t kWinsock22 = 0x0202;
  // Zeroed so that a failed start-up, which need not fill the record, reads as no version.
  platform::SocketsData data{};
  if (platform::sockets_startup(kWinsock22, &data) != 0) {
    platform::output_debug_string("WSAStartup failed with error\n");
  }
  const uint16_t version = data.wVersion;
  // Both halves must be 2: 0x0202 passes, while 0x0102, version 2.1, has the right low byte but a
  // high byte of 1.
  if ((version & 0xFF) == 2 && (version >> 8) == 2) {
    platform::output_debug_string("The Winsock 2.2 dll was found okay\n");
  } else {
    platform::output_debug_string("Could not find a usable version of Winsock.dll\n");
    platform::sockets_cleanup();
  }
}

void ClassDeviceSDK::on_net_status_changed(int32_t status) {
  Events::callBackOnNetStatusChange().raise(status);
}

void ClassDeviceSDK::on_login_complete(int32_t error_code) {
  Events::callBackOnLoginComplete().raise(error_code);
}

void ClassDeviceSDK::on_logout_complete(int32_t error_code) {
  Events::callBackOnLogOutComplete().raise(error_code);
}

// The length argument is not read: the text runs to its zero byte.
void ClassDeviceSDK::on_nickname_update(int32_t error_code, const char* nickname,
                                        int32_t /*nickname_length*/) {
  // Widening gives one character for each byte, with no decoding: the UTF-8 bytes C3 A9 reach the
  // handlers as U+00C3 U+00A9, not as U+00E9. A handler that wants the real text has to turn the
  // characters back into bytes and decode them.
  Events::callBackOnNicknameUpdate().raise(error_code, StringFromAscIIChars(nickname));
}

void ClassDeviceSDK::on_avatar_update(int32_t error_code, const char* avatar_url,
                                      int32_t /*url_length*/) {
  Events::callBackOnAvatarUpdate().raise(error_code, StringFromAscIIChars(avatar_url));
}

bool ClassDeviceSDK::on_net_delay_callback(const char* voice_id, uint64_t time) {
  // The answer is the last handler's, so with several handlers the earlier answers are dropped.
  return Events::callBackOnNetDelay().raise(StringFromAscIIChars(voice_id), time);
}

void ClassDeviceSDK::quorin_upload_data_callback(const char* voice_id, int32_t result) {
  Events::callBackOnQuorinUploadData().raise(StringFromAscIIChars(voice_id), result);
}

// The entry points from here on share one pattern: the work runs inside contain_handlers, under
// the event's name, because an exception that left a noexcept function would end the process. The
// lambdas capture the parameters by reference, so they must run before the entry point returns.
void QuorinCallback::on_net_status_changed(int32_t status) noexcept {
  contain_handlers("callBackOnNetStatusChange",
                   [&] { ClassDeviceSDK::on_net_status_changed(status); });
}

void QuorinCallback::on_login_complete(int32_t error_code) noexcept {
  contain_handlers("callBackOnLoginComplete",
                   [&] { ClassDeviceSDK::on_login_complete(error_code); });
}

void QuorinCallback::on_logout_complete(int32_t error_code) noexcept {
  contain_handlers("callBackOnLogOutComplete",
                   [&] { ClassDeviceSDK::on_logout_complete(error_code); });
}

void QuorinCallback::on_nickname_update(int32_t error_code, const char* nickname,
                                        int32_t nickname_length) noexcept {
  // The text conversion happens inside the lambda too, so a failed allocation there is contained
  // like a handler's own failure.
  contain_handlers("callBackOnNicknameUpdate", [&] {
    ClassDeviceSDK::on_nickname_update(error_code, nickname, nickname_length);
  });
}

void QuorinCallback::on_avatar_update(int32_t error_code, const char* avatar_url,
                                      int32_t url_length) noexcept {
  contain_handlers("callBackOnAvatarUpdate",
                   [&] { ClassDeviceSDK::on_avatar_update(error_code, avatar_url, url_length); });
}

bool QuorinCallback::on_net_delay_callback(const char* voice_id, uint64_t time) noexcept {
  // The false is what the vendor gets when a failure ends the raise, the same answer as with no
  // handler registered.
  return contain_handlers("callBackOnNetDelay", false,
                          [&] { return ClassDeviceSDK::on_net_delay_callback(voice_id, time); });
}

// This is the address that _quorin_set_app_list hands over with an upload, so it must keep the
// signature of the vendor's upload-result callback.
void QuorinCallback::quorin_upload_data_callback(const char* voice_id, int32_t result) noexcept {
  contain_handlers("callBackOnQuorinUploadData",
                   [&] { ClassDeviceSDK::quorin_upload_data_callback(voice_id, result); });
}

}  // namespace corvane
