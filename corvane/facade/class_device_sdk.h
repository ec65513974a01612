// ClassDeviceSDK: the one class through which the host drives the vendor library.
//
// Every instance is a handle on the same process-wide state: the one-time network start-up
// and thirteen static events. Operations run on the caller's thread, take no lock and keep
// no state; each converts its host arguments into zero-filled native records and narrow
// strings that live for one vendor call. The static handlers turn a native callback into
// host values first and then raise their event on the vendor library's thread; the vendor
// library reaches them only through the noexcept entry points of QuorinCallback.
//
// Threads: handlers run on the vendor library's threads, several at once, and also on the
// calling thread while an operation runs when the vendor library calls back synchronously
// (the log lines of _device_init do). A host must therefore not hold a lock across an
// operation that one of its handlers also takes.
//
// Handlers: added and removed under one class-wide lock; raising takes no lock, reads the
// event's list once and calls it in order, so a handler may call back into the library or
// add and remove handlers. The one call a handler must not make is _device_uninit (the
// stand-in refuses it on its callback threads with 5008). A handler removed during a raise
// still runs, once, for the raise already under way. corvane/facade/subscription.h ends a
// handler's registration by itself.
//
// Failures: operations report result codes (corvane/facade/result.h names and explains
// them); the only exceptions are the host model's own errors, such as std::out_of_range for
// a request length beyond its byte array. A failure a handler lets escape ends that raise:
// through an entry point it is contained there and the vendor gets the neutral answer (it is
// reported as a debug line with the event's name, and to the observer that
// corvane/facade/contained_failure.h installs); called directly, a static handler lets it
// pass on.
//
// Shutdown: once _device_uninit has returned, the vendor library calls no handler for that
// session (the stand-in joins its threads first; a real vendor library must promise the
// same). Handlers stay registered until removed.
#pragma once

#include <cstdint>
#include <mutex>

#include "corvane/export.h"
#include "corvane/host/handler.h"
#include "corvane/host/list.h"
#include "corvane/host/string.h"
#include "corvane/model/enums.h"
#include "corvane/model/records.h"
#include "corvane/sdk/quorin_sdk.h"

namespace corvane {

using BinderList = ListRef<Ref<QZ_BINDER_INFO_CS>>;
using StringList = ListRef<String>;

using CallBackOnNetStatusChange = Handler<void(int32_t status)>;
using CallBackOnLoginComplete = Handler<void(int32_t error_code)>;
using CallBackOnQuorinUploadData = Handler<void(String voice_id, int32_t result)>;
using CallBackOnLogOutComplete = Handler<void(int32_t error_code)>;
using CallBackOnNicknameUpdate = Handler<void(int32_t error_code, String nickname)>;
using CallBackOnAvatarUpdate = Handler<void(int32_t error_code, String avatar_url)>;
using CallBackOnBinderListChange = Handler<void(int32_t error_code, BinderList binderList)>;
using CallBackOnBinderVerify = Handler<void(Ref<QZ_BINDER_INFO_CS> binderInfo)>;
using CallBackOnQrCodeRefresh = Handler<void(int32_t error_code, String qr_code_path,
                                             uint32_t expire_time, uint32_t expire_in)>;
using CallBackOnLog = Handler<void(int32_t level, String tag, String filename, int32_t line,
                                   String funcname, String data)>;
using CallBackOnRequest =
    Handler<bool(String voice_id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> state_info,
                 String extend_info, uint32_t extend_info_len)>;
using CallBackOnNetDelay = Handler<bool(String voice_id, uint64_t time)>;
using CallBackOnRequestCMD = Handler<void(String voice_id, int32_t error_code, String json_data)>;

class CORVANE_API ClassDeviceSDK final {
 public:
  // The first construction in the process starts Windows Sockets, once; a construction
  // that meets a start-up in progress waits for it. Never fails.
  ClassDeviceSDK();

  // Events: add_/remove_ for each of the thirteen. The same handler may be added more than
  // once and is then called once per addition; remove takes away the last occurrence.
  static void add_callBackOnNetStatusChange(CallBackOnNetStatusChange handler);
  static void remove_callBackOnNetStatusChange(CallBackOnNetStatusChange handler);
  static void add_callBackOnLoginComplete(CallBackOnLoginComplete handler);
  static void remove_callBackOnLoginComplete(CallBackOnLoginComplete handler);
  static void add_callBackOnQuorinUploadData(CallBackOnQuorinUploadData handler);
  static void remove_callBackOnQuorinUploadData(CallBackOnQuorinUploadData handler);
  static void add_callBackOnLogOutComplete(CallBackOnLogOutComplete handler);
  static void remove_callBackOnLogOutComplete(CallBackOnLogOutComplete handler);
  static void add_callBackOnNicknameUpdate(CallBackOnNicknameUpdate handler);
  static void remove_callBackOnNicknameUpdate(CallBackOnNicknameUpdate handler);
  static void add_callBackOnAvatarUpdate(CallBackOnAvatarUpdate handler);
  static void remove_callBackOnAvatarUpdate(CallBackOnAvatarUpdate handler);
  static void add_callBackOnBinderListChange(CallBackOnBinderListChange handler);
  static void remove_callBackOnBinderListChange(CallBackOnBinderListChange handler);
  static void add_callBackOnBinderVerify(CallBackOnBinderVerify handler);
  static void remove_callBackOnBinderVerify(CallBackOnBinderVerify handler);
  static void add_callBackOnQrCodeRefresh(CallBackOnQrCodeRefresh handler);
  static void remove_callBackOnQrCodeRefresh(CallBackOnQrCodeRefresh handler);
  static void add_callBackOnLog(CallBackOnLog handler);
  static void remove_callBackOnLog(CallBackOnLog handler);
  static void add_callBackOnRequest(CallBackOnRequest handler);
  static void remove_callBackOnRequest(CallBackOnRequest handler);
  static void add_callBackOnNetDelay(CallBackOnNetDelay handler);
  static void remove_callBackOnNetDelay(CallBackOnNetDelay handler);
  static void add_callBackOnRequestCMD(CallBackOnRequestCMD handler);
  static void remove_callBackOnRequestCMD(CallBackOnRequestCMD handler);

  // Static handlers of the vendor library's callbacks (reached through QuorinCallback).
  static void on_net_status_changed(int32_t status);
  static void on_login_complete(int32_t error_code);
  static void on_logout_complete(int32_t error_code);
  static void on_nickname_update(int32_t error_code, const char* nickname, int32_t nickname_length);
  static void on_avatar_update(int32_t error_code, const char* avatar_url, int32_t url_length);
  static void on_binder_list_change(int32_t error_code,
                                    const sdk::_device_binder_info* p_binder_list, int32_t n_count);
  static void on_binder_verify(sdk::_device_binder_info info);
  static void on_qr_code_refresh(int32_t err_code, const char* qr_code_path, uint32_t expire_time,
                                 uint32_t expire_in);
  static void on_device_log(int32_t level, const char* tag, const char* filename, int32_t line,
                            const char* funcname, const char* data);
  static bool on_request_callback(const char* voice_id, sdk::_quorin_event event,
                                  const char* state_info, const char* extend_info,
                                  uint32_t extend_info_len);
  static bool on_net_delay_callback(const char* voice_id, uint64_t time);
  static void quorin_upload_data_callback(const char* voice_id, int32_t result);

  // Device start-up and release, service start.
  int32_t _device_init(const String& sn, const String& license, const String& appid,
                       const String& localfolder, int32_t product_id, int32_t key_version,
                       int32_t hardware_version, int32_t run_mode);
  int32_t _device_uninit();
  int32_t _quorin_start_service();

  // Identity and profile.
  String _device_get_sdk_version();
  uint64_t _device_get_uin();
  int32_t _device_refresh_qr_code();
  int32_t _device_update_device_nickname(const String& nickname);
  int32_t _device_update_device_avatar(const String& jpg_file_path);
  int32_t _device_get_device_profile(const Ref<QZ_DEVICE_PROFILE_CS>& profile);

  // Binders.
  int32_t _device_get_binder_list(const BinderList& binderList);
  int32_t _device_get_all_unverify_bind_request(const BinderList& binderList);
  int32_t _device_erase_binder(const String& binder_user_name);
  int32_t _device_erase_all_binders();
  int32_t _device_handle_binder_verify_request(const String& user_name, bool is_accept);
  int32_t _device_update_binder_alias(const String& user_name, const String& alias);

  // Conversation.
  int32_t _quorin_request(const Ref<VOICE_ID_CS>& voice_id, QZCA_CHAT_TYPE_CS type,
                          const ByteArrayRef& raw_data, uint32_t char_data_len,
                          const Ref<QZCA_PARAM_CONTEXT_CS>& context);
  int32_t _quorin_request_cancel(const String& voice_id);
  int32_t _quorin_request_cmd(const Ref<VOICE_ID_CS>& voice_id, const String& cmd,
                              const String& sub_cmd, const String& param);
  int32_t _quorin_report_state(const Ref<QZCA_PARAM_STATE_CS>& state);
  int32_t _quorin_set_words_list(QZCA_WORDS_TYPE_CS type, const StringList& words);
  int32_t _quorin_set_app_list(const StringList& words);
  int32_t _quorin_set_device_availability(int32_t availability);
  int32_t _quorin_enable_V2A(bool enable);

  // Protected media: 1 when the whole file was decoded and written, 0 on failure.
  int32_t _quorin_decode(const String& key, const String& orgFile, const String& destFile);
  int32_t _quorin_decode_video(const String& key, const String& orgFile, const String& destFile);

 private:
  friend struct FacadeTestPeer;
  // The thirteen event slots and their class-wide lock (facade/events.h).
  struct Events;

  static void InitNetwork();
  static void on_cmd_request_callback(const char* voice_id, int32_t quorin_err_code,
                                      const char* json);
  static void fill_binder_list(const BinderList& binderList,
                               const sdk::_device_binder_info* pBinderList, int32_t nCount);

  static std::once_flag once_flag_;
};

// The functions whose addresses the vendor library receives. Each forwards to the static
// handler of the same name and never lets a failure reach the vendor library's thread: a
// failure from a host handler ends that raise and the vendor gets the neutral answer (false;
// on_device_log always answers 1); the failure is reported (see contained_failure.h).
struct CORVANE_API QuorinCallback final {
  static void on_net_status_changed(int32_t status) noexcept;
  static void on_login_complete(int32_t error_code) noexcept;
  static void on_logout_complete(int32_t error_code) noexcept;
  static void on_nickname_update(int32_t error_code, const char* nickname,
                                 int32_t nickname_length) noexcept;
  static void on_avatar_update(int32_t error_code, const char* avatar_url,
                               int32_t url_length) noexcept;
  static void on_binder_list_change(int32_t error_code,
                                    const sdk::_device_binder_info* p_binder_list,
                                    int32_t n_count) noexcept;
  static void on_binder_verify(sdk::_device_binder_info info) noexcept;
  static void on_qr_code_refresh(int32_t err_code, const char* qr_code_path, uint32_t expire_time,
                                 uint32_t expire_in) noexcept;
  static int32_t on_device_log(int32_t level, const char* tag, const char* filename, int32_t line,
                               const char* funcname, const char* data) noexcept;
  static bool on_request_callback(const char* voice_id, sdk::_quorin_event event,
                                  const char* state_info, const char* extend_info,
                                  uint32_t extend_info_len) noexcept;
  static bool on_net_delay_callback(const char* voice_id, uint64_t time) noexcept;
  static void quorin_upload_data_callback(const char* voice_id, int32_t result) noexcept;
};

}  // namespace corvane
