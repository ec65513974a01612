// Device start-up and release, and the vendor library's log lines as host events.
// _device_init builds its three records and four narrow strings on its own stack; they live
// until device_init returns, and the vendor library copies what it keeps. The log entry point
// is registered before device_init, so a line the vendor library logs during start-up already
// reaches the host, on whatever thread the vendor library logs from. Nothing here keeps state:
// each call passes straight through, in whatever order the host makes it.
#include <cstdint>
#include <string>
#include <utility>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/entry_point.h"
#include "corvane/facade/events.h"
#include "corvane/facade/result_codes.h"
#include "corvane/text/text.h"

namespace corvane {

namespace {

constexpr char kPlatformName[] = "UWP";
// The log settings the vendor library expects; their meaning is its own.
constexpr int32_t kLogLevel = 5;
constexpr bool kLogFlag1 = true;
constexpr bool kLogFlag2 = true;
constexpr uint64_t kLocalFolderSizeLimit = 100ull * 1024 * 1024;

// The narrow strings one _device_init hands over; the records point into them.
struct DeviceTexts {
  std::string sn;
  std::string license;
  std::string appid;
  std::string localfolder;
};

DeviceTexts device_texts(const String& sn, const String& license, const String& appid,
                         const String& localfolder) {
  DeviceTexts texts;
  texts.sn = StringToAscIIChars(sn);
  texts.license = StringToAscIIChars(license);
  texts.appid = StringToAscIIChars(appid);
  // The folder goes through UTF-8 to reach the vendor library in the ANSI code page.
  texts.localfolder = UTF8_To_Std_Str(StringUtf8ToAscIIChars(localfolder));
  return texts;
}

sdk::_device_info device_info(const DeviceTexts& texts, int32_t product_id, int32_t key_version,
                              int32_t hardware_version, int32_t run_mode) {
  sdk::_device_info info{};
  info.platform_name = kPlatformName;
  info.sn = texts.sn.c_str();
  info.license = texts.license.c_str();
  info.product_id = product_id;
  info.key_version = key_version;
  info.hardware_version = hardware_version;  // widened with its sign
  info.run_mode = run_mode;
  info.appid = texts.appid.c_str();
  return info;
}

// The last slot stays null.
sdk::_device_notify device_notify() {
  sdk::_device_notify notify{};
  notify.on_net_status_changed = &QuorinCallback::on_net_status_changed;
  notify.on_login_complete = &QuorinCallback::on_login_complete;
  notify.on_logout_complete = &QuorinCallback::on_logout_complete;
  notify.on_nickname_update = &QuorinCallback::on_nickname_update;
  notify.on_avatar_update = &QuorinCallback::on_avatar_update;
  notify.on_binder_list_change = &QuorinCallback::on_binder_list_change;
  notify.on_binder_verify = &QuorinCallback::on_binder_verify;
  notify.on_qr_code_refresh = &QuorinCallback::on_qr_code_refresh;
  return notify;
}

sdk::_device_init_path device_init_path(const DeviceTexts& texts) {
  sdk::_device_init_path path{};
  path.localfolder = texts.localfolder.c_str();
  path.size_limit = kLocalFolderSizeLimit;
  return path;
}

}  // namespace

int32_t ClassDeviceSDK::_device_init(const String& sn, const String& license, const String& appid,
                                     const String& localfolder, int32_t product_id,
                                     int32_t key_version, int32_t hardware_version,
                                     int32_t run_mode) {
  if (sn.is_absent() || license.is_absent() || appid.is_absent()) return kMissingArgument;
  const DeviceTexts texts = device_texts(sn, license, appid, localfolder);
  sdk::_device_info info = device_info(texts, product_id, key_version, hardware_version, run_mode);
  sdk::_device_notify notify = device_notify();
  sdk::_device_init_path path = device_init_path(texts);
  // Its result is not looked at: without a log function the device still starts, only its
  // log lines go unseen. Start-up reports device_init's own result.
  device_set_log_func(&QuorinCallback::on_device_log, kLogLevel, kLogFlag1, kLogFlag2);
  return device_init(&info, &notify, &path);
}

int32_t ClassDeviceSDK::_device_uninit() { return device_uninit(); }

// The log text is UTF-8; tag, file and function names are widened byte by byte.
void ClassDeviceSDK::on_device_log(int32_t level, const char* tag, const char* filename,
                                   int32_t line, const char* funcname, const char* data) {
  String data_text = UTF8_To_Managed_Str(data);
  String funcname_text = StringFromAscIIChars(funcname);
  String filename_text = StringFromAscIIChars(filename);
  String tag_text = StringFromAscIIChars(tag);
  Events::callBackOnLog().raise(level, std::move(tag_text), std::move(filename_text), line,
                                std::move(funcname_text), std::move(data_text));
}

// The vendor library takes 1 for every line, whatever the handlers did.
int32_t QuorinCallback::on_device_log(int32_t level, const char* tag, const char* filename,
                                      int32_t line, const char* funcname,
                                      const char* data) noexcept {
  contain_handlers("callBackOnLog", [&] {
    ClassDeviceSDK::on_device_log(level, tag, filename, line, funcname, data);
  });
  return 1;
}

}  // namespace corvane
