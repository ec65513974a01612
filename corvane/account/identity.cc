// Identity and profile: the vendor library's version, the device's uin, the binding QR
// code, the nickname and picture requests, and the profile. Operations run on the caller's
// thread and keep nothing; the profile record lives on the stack and is zero-filled, so a
// field the vendor library leaves alone reads as empty. Outgoing texts are in the C
// runtime's locale encoding; the QR path arrives in the ANSI code page.
#include "corvane/account/identity.h"

#include <string>

#include "corvane/account/results.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/entry_point.h"
#include "corvane/facade/events.h"
#include "corvane/text/text.h"

namespace corvane {

std::string version_text(uint32_t major, uint32_t minor, uint32_t patch, uint32_t build) {
  return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch) + '.' +
         std::to_string(build);
}

// The numbers start at zero: a failing vendor call need not write them, and its result is
// not looked at, so the text then reads 0.0.0.0 rather than whatever the stack held.
String ClassDeviceSDK::_device_get_sdk_version() {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
  uint32_t build = 0;
  device_get_sdk_version(&major, &minor, &patch, &build);
  return StringFromAscIIChars(version_text(major, minor, patch, build));
}

uint64_t ClassDeviceSDK::_device_get_uin() { return device_get_uin(); }

int32_t ClassDeviceSDK::_device_refresh_qr_code() { return device_refresh_dynamic_qr_code(); }

int32_t ClassDeviceSDK::_device_update_device_nickname(const String& nickname) {
  if (nickname.is_absent()) return kMissingArgument;
  const std::string name = StringToAscIIChars(nickname);
  return device_update_device_nickname(name.c_str());
}

// The vendor interface has no call that takes a picture; the path goes through the one
// that takes the device's text, and the outcome arrives with callBackOnAvatarUpdate.
int32_t ClassDeviceSDK::_device_update_device_avatar(const String& jpg_file_path) {
  if (jpg_file_path.is_absent()) return kMissingArgument;
  const std::string path = StringToAscIIChars(jpg_file_path);
  return device_update_device_nickname(path.c_str());
}

// The host's record is written only after the vendor call succeeded, and then wholly.
int32_t ClassDeviceSDK::_device_get_device_profile(const Ref<QZ_DEVICE_PROFILE_CS>& profile) {
  if (!profile) return kMissingArgument;
  sdk::_device_profile native{};
  if (device_get_device_profile(&native) != 0) return kVendorFailed;
  profile->Setdefault_device_name(UTF8_To_Managed_Str(inline_text(native.default_device_name)));
  profile->Setdefault_head_url(StringFromAscIIChars(inline_text(native.default_head_url)));
  profile->Setdevice_name(UTF8_To_Managed_Str(inline_text(native.device_name)));
  profile->Sethead_url(StringFromAscIIChars(inline_text(native.head_url)));
  return 0;
}

void ClassDeviceSDK::on_qr_code_refresh(int32_t err_code, const char* qr_code_path,
                                        uint32_t expire_time, uint32_t expire_in) {
  const std::string utf8 = Std_Str_TO_UTF8(qr_code_path ? qr_code_path : "");
  Events::callBackOnQrCodeRefresh().raise(err_code, UTF8_To_Managed_Str(utf8.c_str()), expire_time,
                                          expire_in);
}

void QuorinCallback::on_qr_code_refresh(int32_t err_code, const char* qr_code_path,
                                        uint32_t expire_time, uint32_t expire_in) noexcept {
  contain_handlers("callBackOnQrCodeRefresh", [&] {
    ClassDeviceSDK::on_qr_code_refresh(err_code, qr_code_path, expire_time, expire_in);
  });
}

}  // namespace corvane
