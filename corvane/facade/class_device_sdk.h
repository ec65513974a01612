/// \file
/// ClassDeviceSDK: the one class through which the host drives the vendor library.
///
/// Every instance is a handle on the same process-wide state: the one-time network start-up
/// and thirteen static events. Operations run on the caller's thread, take no lock and keep
/// no state; each converts its host arguments into zero-filled native records and narrow
/// strings that live for one vendor call. The static handlers turn a native callback into
/// host values first and then raise their event on the vendor library's thread; the vendor
/// library reaches them only through the noexcept entry points of QuorinCallback.
///
/// Threads: handlers run on the vendor library's threads, several at once, and also on the
/// calling thread while an operation runs when the vendor library calls back synchronously
/// (the log lines of _device_init do). A host must therefore not hold a lock across an
/// operation that one of its handlers also takes.
///
/// Handlers: added and removed under one class-wide lock; raising takes no lock, reads the
/// event's list once and calls it in order, so a handler may call back into the library or
/// add and remove handlers. The one call a handler must not make is _device_uninit (the
/// stand-in refuses it on its callback threads with 5008). A handler removed during a raise
/// still runs, once, for the raise already under way. corvane/facade/subscription.h ends a
/// handler's registration by itself.
///
/// Failures: operations report result codes (corvane/facade/result.h names and explains
/// them); the only exceptions are the host model's own errors, such as std::out_of_range for
/// a request length beyond its byte array. A failure a handler lets escape ends that raise:
/// through an entry point it is contained there and the vendor gets the neutral answer (it is
/// reported as a debug line with the event's name, and to the observer that
/// corvane/facade/contained_failure.h installs); called directly, a static handler lets it
/// pass on.
///
/// Shutdown: once _device_uninit has returned, the vendor library calls no handler for that
/// session (the stand-in joins its threads first; a real vendor library must promise the
/// same). Handlers stay registered until removed.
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

/// A host list of binder records, as the binder operations and events give them.
using BinderList = ListRef<Ref<QZ_BINDER_INFO_CS>>;
/// A host list of host strings: words, app names.
using StringList = ListRef<String>;

/// callBackOnNetStatusChange: the device's network status changed; `status` is the vendor's
/// value, unchanged. On the vendor library's thread.
using CallBackOnNetStatusChange = Handler<void(int32_t status)>;
/// callBackOnLoginComplete: the login that _device_init started has ended; `error_code` is the
/// vendor's result, 0 when the device is logged in. On the vendor library's thread.
using CallBackOnLoginComplete = Handler<void(int32_t error_code)>;
/// callBackOnQuorinUploadData: the upload of an app list (_quorin_set_app_list) has ended;
/// `voice_id` is the upload's id (bytes in), `result` the vendor's result, unchanged. On the
/// vendor library's thread.
using CallBackOnQuorinUploadData = Handler<void(String voice_id, int32_t result)>;
/// callBackOnLogOutComplete: the device has logged out (on the stand-in, during
/// _device_uninit); `error_code` is the vendor's, unchanged. On the vendor library's thread.
using CallBackOnLogOutComplete = Handler<void(int32_t error_code)>;
/// callBackOnNicknameUpdate: the outcome of _device_update_device_nickname; `error_code` is the
/// vendor's, `nickname` the name as the vendor gives it back (bytes in: the bytes as sent come
/// back widened one by one). On the vendor library's thread.
using CallBackOnNicknameUpdate = Handler<void(int32_t error_code, String nickname)>;
/// callBackOnAvatarUpdate: the outcome of _device_update_device_avatar; `error_code` is the
/// vendor's, `avatar_url` the picture's address (bytes in). On the vendor library's thread.
using CallBackOnAvatarUpdate = Handler<void(int32_t error_code, String avatar_url)>;
/// callBackOnBinderListChange: the binders changed; `error_code` is the vendor's, `binderList`
/// a new list of new records, one for each binder the vendor library gave. On the vendor
/// library's thread.
using CallBackOnBinderListChange = Handler<void(int32_t error_code, BinderList binderList)>;
/// callBackOnBinderVerify: a user asks to be bound to the device (after scanning its QR code);
/// `binderInfo` is a new record of that user. Answer with _device_handle_binder_verify_request.
/// On the vendor library's thread.
using CallBackOnBinderVerify = Handler<void(Ref<QZ_BINDER_INFO_CS> binderInfo)>;
/// callBackOnQrCodeRefresh: the binding QR code that _device_refresh_qr_code asked for is
/// ready; `error_code` is the vendor's, `qr_code_path` the image file's path (from the ANSI
/// code page), `expire_time` and `expire_in` the vendor's, unchanged. On the vendor library's
/// thread.
using CallBackOnQrCodeRefresh = Handler<void(int32_t error_code, String qr_code_path,
                                             uint32_t expire_time, uint32_t expire_in)>;
/// callBackOnLog: one line of the vendor's log (docs/logs.md); `level` and `line` unchanged,
/// `tag`, `filename` and `funcname` bytes in, `data` UTF-8 in. On the vendor library's thread,
/// and on the calling thread during _device_init.
using CallBackOnLog = Handler<void(int32_t level, String tag, String filename, int32_t line,
                                   String funcname, String data)>;
/// callBackOnRequest: one event of a request (docs/requests.md has their order); `voice_id`
/// is the request's id (bytes in), `event` the vendor's value unchanged, `state_info` a new
/// response record (a fresh, empty one when the vendor sent none, as for qzca_event_on_idle),
/// `extend_info` UTF-8 in, `extend_info_len` the vendor's length, passed on and not used. The
/// last handler's answer goes back to the vendor library: true lets the request go on, false
/// stops it; false when there is no handler. On the vendor library's thread.
using CallBackOnRequest =
    Handler<bool(String voice_id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> state_info,
                 String extend_info, uint32_t extend_info_len)>;
/// callBackOnNetDelay: the network delay of a request; `voice_id` bytes in, `time` unchanged.
/// The last handler's answer goes back to the vendor library; false when there is no handler.
/// On the vendor library's thread.
using CallBackOnNetDelay = Handler<bool(String voice_id, uint64_t time)>;
/// callBackOnRequestCMD: the results of a command; never raised, since no entry point reaches
/// its handler (_quorin_request_cmd hands the vendor library no command callback).
using CallBackOnRequestCMD = Handler<void(String voice_id, int32_t error_code, String json_data)>;

/// The one class through which the host drives the vendor library (see the top of this file).
///
/// Thread safety: distinct objects: safe; shared objects: safe. Instances hold no data; every
/// operation may be called from several threads at once and from handlers (except
/// _device_uninit); adding and removing handlers is safe at any time, also during a raise.
class CORVANE_API ClassDeviceSDK final {
 public:
  /// The first construction in the process starts Windows Sockets, once; a construction
  /// that meets a start-up in progress waits for it. Never fails.
  ClassDeviceSDK();

  /// \name Events
  /// add_/remove_ for each of the thirteen. The same handler may be added more than
  /// once and is then called once per addition; remove takes away the last occurrence.
  /// Adding and removing take the one class-wide lock; a raise takes none, so a handler may
  /// add and remove handlers too. Each handler type says on which thread its event comes.
  ///@{

  /// Adds `handler` to callBackOnNetStatusChange (CallBackOnNetStatusChange says when it comes).
  static void add_callBackOnNetStatusChange(CallBackOnNetStatusChange handler);
  /// Removes the last occurrence of `handler` from callBackOnNetStatusChange.
  static void remove_callBackOnNetStatusChange(CallBackOnNetStatusChange handler);
  /// Adds `handler` to callBackOnLoginComplete (CallBackOnLoginComplete says when it comes).
  static void add_callBackOnLoginComplete(CallBackOnLoginComplete handler);
  /// Removes the last occurrence of `handler` from callBackOnLoginComplete.
  static void remove_callBackOnLoginComplete(CallBackOnLoginComplete handler);
  /// Adds `handler` to callBackOnQuorinUploadData (CallBackOnQuorinUploadData says when it comes).
  static void add_callBackOnQuorinUploadData(CallBackOnQuorinUploadData handler);
  /// Removes the last occurrence of `handler` from callBackOnQuorinUploadData.
  static void remove_callBackOnQuorinUploadData(CallBackOnQuorinUploadData handler);
  /// Adds `handler` to callBackOnLogOutComplete (CallBackOnLogOutComplete says when it comes).
  static void add_callBackOnLogOutComplete(CallBackOnLogOutComplete handler);
  /// Removes the last occurrence of `handler` from callBackOnLogOutComplete.
  static void remove_callBackOnLogOutComplete(CallBackOnLogOutComplete handler);
  /// Adds `handler` to callBackOnNicknameUpdate (CallBackOnNicknameUpdate says when it comes).
  static void add_callBackOnNicknameUpdate(CallBackOnNicknameUpdate handler);
  /// Removes the last occurrence of `handler` from callBackOnNicknameUpdate.
  static void remove_callBackOnNicknameUpdate(CallBackOnNicknameUpdate handler);
  /// Adds `handler` to callBackOnAvatarUpdate (CallBackOnAvatarUpdate says when it comes).
  static void add_callBackOnAvatarUpdate(CallBackOnAvatarUpdate handler);
  /// Removes the last occurrence of `handler` from callBackOnAvatarUpdate.
  static void remove_callBackOnAvatarUpdate(CallBackOnAvatarUpdate handler);
  /// Adds `handler` to callBackOnBinderListChange (CallBackOnBinderListChange says when it comes).
  static void add_callBackOnBinderListChange(CallBackOnBinderListChange handler);
  /// Removes the last occurrence of `handler` from callBackOnBinderListChange.
  static void remove_callBackOnBinderListChange(CallBackOnBinderListChange handler);
  /// Adds `handler` to callBackOnBinderVerify (CallBackOnBinderVerify says when it comes).
  static void add_callBackOnBinderVerify(CallBackOnBinderVerify handler);
  /// Removes the last occurrence of `handler` from callBackOnBinderVerify.
  static void remove_callBackOnBinderVerify(CallBackOnBinderVerify handler);
  /// Adds `handler` to callBackOnQrCodeRefresh (CallBackOnQrCodeRefresh says when it comes).
  static void add_callBackOnQrCodeRefresh(CallBackOnQrCodeRefresh handler);
  /// Removes the last occurrence of `handler` from callBackOnQrCodeRefresh.
  static void remove_callBackOnQrCodeRefresh(CallBackOnQrCodeRefresh handler);
  /// Adds `handler` to callBackOnLog (CallBackOnLog says when it comes).
  static void add_callBackOnLog(CallBackOnLog handler);
  /// Removes the last occurrence of `handler` from callBackOnLog.
  static void remove_callBackOnLog(CallBackOnLog handler);
  /// Adds `handler` to callBackOnRequest (CallBackOnRequest says when it comes).
  static void add_callBackOnRequest(CallBackOnRequest handler);
  /// Removes the last occurrence of `handler` from callBackOnRequest.
  static void remove_callBackOnRequest(CallBackOnRequest handler);
  /// Adds `handler` to callBackOnNetDelay (CallBackOnNetDelay says when it comes).
  static void add_callBackOnNetDelay(CallBackOnNetDelay handler);
  /// Removes the last occurrence of `handler` from callBackOnNetDelay.
  static void remove_callBackOnNetDelay(CallBackOnNetDelay handler);
  /// Adds `handler` to callBackOnRequestCMD (CallBackOnRequestCMD says when it comes).
  static void add_callBackOnRequestCMD(CallBackOnRequestCMD handler);
  /// Removes the last occurrence of `handler` from callBackOnRequestCMD.
  static void remove_callBackOnRequestCMD(CallBackOnRequestCMD handler);
  ///@}

  /// \name Static handlers of the vendor library's callbacks
  /// Reached through QuorinCallback on the vendor library's threads. Each converts the
  /// native values into host values first, then raises its event on the calling thread; a
  /// direct call has the same effect, and a failure a handler lets escape then passes on.
  ///@{

  /// Raises callBackOnNetStatusChange with `status`.
  static void on_net_status_changed(int32_t status);
  /// Raises callBackOnLoginComplete with `error_code`.
  static void on_login_complete(int32_t error_code);
  /// Raises callBackOnLogOutComplete with `error_code`.
  static void on_logout_complete(int32_t error_code);
  /// Raises callBackOnNicknameUpdate with `nickname` widened byte by byte to its zero byte;
  /// `nickname_length` is not read.
  static void on_nickname_update(int32_t error_code, const char* nickname, int32_t nickname_length);
  /// Raises callBackOnAvatarUpdate with `avatar_url` widened byte by byte to its zero byte;
  /// `url_length` is not read.
  static void on_avatar_update(int32_t error_code, const char* avatar_url, int32_t url_length);
  /// Raises callBackOnBinderListChange with a new list of the `n_count` records at
  /// `p_binder_list` (none when it is null).
  static void on_binder_list_change(int32_t error_code,
                                    const sdk::_device_binder_info* p_binder_list, int32_t n_count);
  /// Raises callBackOnBinderVerify with a new record made from `info`.
  static void on_binder_verify(sdk::_device_binder_info info);
  /// Raises callBackOnQrCodeRefresh with `qr_code_path` decoded from the ANSI code page.
  static void on_qr_code_refresh(int32_t err_code, const char* qr_code_path, uint32_t expire_time,
                                 uint32_t expire_in);
  /// Raises callBackOnLog: `data` decoded from UTF-8, `tag`, `filename` and `funcname` widened
  /// byte by byte.
  static void on_device_log(int32_t level, const char* tag, const char* filename, int32_t line,
                            const char* funcname, const char* data);
  /// Raises callBackOnRequest with a new response record made from the _quorin_param_response
  /// that `state_info` points to (a fresh one when it is null), and gives back the event's
  /// answer.
  static bool on_request_callback(const char* voice_id, sdk::_quorin_event event,
                                  const char* state_info, const char* extend_info,
                                  uint32_t extend_info_len);
  /// Raises callBackOnNetDelay and gives back the event's answer.
  static bool on_net_delay_callback(const char* voice_id, uint64_t time);
  /// Raises callBackOnQuorinUploadData with `voice_id` widened byte by byte.
  static void quorin_upload_data_callback(const char* voice_id, int32_t result);
  ///@}

  /// \name Device start-up and release, service start
  /// Like every operation, these run on the calling thread and take no lock.
  ///@{

  /// Starts the device: registers the log entry point with the vendor library (level 5), then
  /// hands it the identity, the local folder and the notification entry points (device_init).
  /// `sn`, `license` and `appid` go out in the locale encoding, `localfolder` in the ANSI code
  /// page, the numbers unchanged (`hardware_version` widened with its sign). Log lines may
  /// arrive on the calling thread before it returns; the login follows as
  /// callBackOnLoginComplete.
  /// \return 5005 when `sn`, `license` or `appid` is absent (nothing is called); otherwise the
  /// vendor's result, 0 on success.
  int32_t _device_init(const String& sn, const String& license, const String& appid,
                       const String& localfolder, int32_t product_id, int32_t key_version,
                       int32_t hardware_version, int32_t run_mode);
  /// Releases the device (device_uninit). Once it has returned, the vendor library calls no
  /// handler for that session. Not from a handler: the stand-in refuses that with 5008.
  /// \return the vendor's result, 0 on success.
  int32_t _device_uninit();
  /// Starts the conversation service and hands it the response and network-delay entry points
  /// (quorin_service_start); they may be called before it returns.
  /// \return the vendor's result, 0 on success.
  int32_t _quorin_start_service();
  ///@}

  /// \name Identity and profile
  /// On the calling thread.
  ///@{

  /// The vendor library's version as "major.minor.patch.build" (bytes in); "0.0.0.0" when the
  /// vendor wrote no numbers.
  String _device_get_sdk_version();
  /// The device's account number (uin), as the vendor library gives it.
  uint64_t _device_get_uin();
  /// Asks for a new binding QR code; it arrives as callBackOnQrCodeRefresh.
  /// \return the vendor's result, 0 on success.
  int32_t _device_refresh_qr_code();
  /// Changes the device's nickname, sent in the locale encoding (in the "C" locale a character
  /// above U+00FF empties the whole text); the outcome arrives as callBackOnNicknameUpdate.
  /// \return 5005 when `nickname` is absent; otherwise the vendor's result.
  int32_t _device_update_device_nickname(const String& nickname);
  /// Changes the device's picture to the file at `jpg_file_path`, sent in the locale encoding
  /// through the vendor's nickname call (its interface has no other); the outcome arrives as
  /// callBackOnAvatarUpdate.
  /// \return 5005 when `jpg_file_path` is absent; otherwise the vendor's result.
  int32_t _device_update_device_avatar(const String& jpg_file_path);
  /// Fills `profile` with the device's profile, wholly and only when the vendor call succeeded.
  /// \return 0 on success; 5005 when `profile` is absent; 1 when the vendor call failed.
  int32_t _device_get_device_profile(const Ref<QZ_DEVICE_PROFILE_CS>& profile);
  ///@}

  /// \name Binders
  /// On the calling thread. Each binder record coming in has its `user_name` and `head_url`
  /// as bytes in, its `nick_name` UTF-8 in.
  ///@{

  /// Clears `binderList` and fills it with the binders and pending bind requests, one new record
  /// each. When they do not fit the first array (10 records), the vendor's 5007 with the count
  /// it needs leads to a second fetch of that size (up to 99 records).
  /// \return 0 on success; 5005 when `binderList` is absent; 1 when the vendor call failed.
  int32_t _device_get_binder_list(const BinderList& binderList);
  /// Clears `binderList` and fills it from the vendor's binder list, up to 20 records, one new
  /// record each.
  /// \return 0 on success; 5005 when `binderList` is absent; 1 when the vendor call failed.
  int32_t _device_get_all_unverify_bind_request(const BinderList& binderList);
  /// Unbinds the user named `binder_user_name`, sent in the locale encoding; the change arrives
  /// as callBackOnBinderListChange.
  /// \return 5005 when `binder_user_name` is absent; otherwise the vendor's result.
  int32_t _device_erase_binder(const String& binder_user_name);
  /// Unbinds every user.
  /// \return the vendor's result.
  int32_t _device_erase_all_binders();
  /// Accepts (`is_accept`) or refuses the bind request of `user_name`, sent in the locale
  /// encoding.
  /// \return 5005 when `user_name` is absent; otherwise the vendor's result.
  int32_t _device_handle_binder_verify_request(const String& user_name, bool is_accept);
  /// Gives the binder `user_name` the alias `alias` (absent goes out as the empty text), both
  /// in the locale encoding.
  /// \return 5005 when `user_name` is absent; otherwise the vendor's result.
  int32_t _device_update_binder_alias(const String& user_name, const String& alias);
  ///@}

  /// \name Conversation
  /// On the calling thread.
  ///@{

  /// Sends a request: the first `char_data_len` bytes of `raw_data` (a text request is its
  /// UTF-8 bytes) with `context` (QZCA_PARAM_CONTEXT_CS says how each field goes out), and
  /// stores the id the vendor library wrote into `voice_id`, whatever the result. The request's
  /// events follow as callBackOnRequest (docs/requests.md).
  /// \return 5005 when `raw_data`, `context` or `voice_id` is absent (nothing is sent);
  /// otherwise the vendor's result, 0 on success.
  /// \throws std::out_of_range when `char_data_len` is beyond the length of `raw_data`; nothing
  /// is sent.
  int32_t _quorin_request(const Ref<VOICE_ID_CS>& voice_id, QZCA_CHAT_TYPE_CS type,
                          const ByteArrayRef& raw_data, uint32_t char_data_len,
                          const Ref<QZCA_PARAM_CONTEXT_CS>& context);
  /// Cancels the request `voice_id`, sent in the locale encoding; the vendor sends nothing more
  /// for it.
  /// \return the vendor's result (5006 on the stand-in for an id it does not know).
  int32_t _quorin_request_cancel(const String& voice_id);
  /// Sends a command: `cmd` and `sub_cmd` in the locale encoding, `param` in UTF-8 (an absent
  /// one as the empty text), and stores the id the vendor library wrote into `voice_id`,
  /// whatever the result.
  /// \return 5005 when `cmd` or `voice_id` is absent (nothing is sent); otherwise the vendor's
  /// result.
  int32_t _quorin_request_cmd(const Ref<VOICE_ID_CS>& voice_id, const String& cmd,
                              const String& sub_cmd, const String& param);
  /// Reports what the device is playing; QZCA_PARAM_STATE_CS says how each field goes out.
  /// \return 5005 when `state` is absent; otherwise the vendor's result.
  int32_t _quorin_report_state(const Ref<QZCA_PARAM_STATE_CS>& state);
  /// Sets the word list of kind `type`; every word goes out in UTF-8.
  /// \return 5005 when `words` is absent or empty; otherwise the vendor's result.
  int32_t _quorin_set_words_list(QZCA_WORDS_TYPE_CS type, const StringList& words);
  /// Uploads the list of the device's apps, every name in UTF-8; the upload's outcome arrives
  /// as callBackOnQuorinUploadData.
  /// \return 5005 when `words` is absent or empty; otherwise the vendor's result.
  int32_t _quorin_set_app_list(const StringList& words);
  /// Sets the device's availability; the value's 32 bits go out unchanged.
  /// \return the vendor's result.
  int32_t _quorin_set_device_availability(int32_t availability);
  /// Switches V2A on or off.
  /// \return the vendor's result.
  int32_t _quorin_enable_V2A(bool enable);
  ///@}

  /// \name Protected media
  /// On the calling thread. 1 when the whole file was decoded and written, 0 on failure: the
  /// one exception to "0 is success".
  ///@{

  /// Decodes the protected audio file `orgFile` into `destFile` with the vendor's decoder for
  /// `key` (sent in the locale encoding); the paths go to the C runtime as UTF-16 (UTF-8 file
  /// names without Windows). After a failure no output of it remains.
  /// \return 1 when the whole file was decoded and written; 0 when no decoder was made, a path
  /// is absent, the input cannot be read, the output names the input, or the output cannot be
  /// written.
  int32_t _quorin_decode(const String& key, const String& orgFile, const String& destFile);
  /// As _quorin_decode, for a video file: only its first 131072 bytes are decoded, the rest is
  /// copied as it is.
  /// \return 1 when the whole file was decoded and written; 0 on failure, as _quorin_decode.
  int32_t _quorin_decode_video(const String& key, const String& orgFile, const String& destFile);
  ///@}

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

/// The functions whose addresses the vendor library receives. Each forwards to the static
/// handler of the same name and never lets a failure reach the vendor library's thread: a
/// failure from a host handler ends that raise and the vendor gets the neutral answer (false;
/// on_device_log always answers 1); the failure is reported (see contained_failure.h).
struct CORVANE_API QuorinCallback final {
  /// Each forwards to the static handler of ClassDeviceSDK of the same name, as the top of
  /// QuorinCallback says.
  ///@{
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
  ///@}
};

}  // namespace corvane
