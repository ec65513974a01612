/// \file
/// DeviceSession: the device as an RAII object, and requests whose responses the library
/// gathers for the host.
///
/// A DeviceSession starts the device (ClassDeviceSDK::_device_init, then it waits for the
/// login) and, when asked, the conversation service; it owns every subscription it makes, and
/// its destruction (or close()) releases the device with _device_uninit, after which none of
/// its handlers runs again. Only one may be open in a process at a time, since the vendor
/// library is process-wide: a second open() gives session_errc::session_exists.
///
/// A request (request_text, request_voice, begin_voice) is sent with ClassDeviceSDK's
/// _quorin_request; the session then gathers every callBackOnRequest event of that request's
/// id, in arrival order, up to its last event, qzca_event_on_idle, and the request is done.
/// The host waits for it with a deadline (Request::wait_for), is called back (on_done), or
/// co_awaits it. Cancelling (Request::cancel, or the stop token of its options) calls the
/// vendor's cancel and finishes the request as session_errc::cancelled. Events of ids no
/// request of the session waits for (the host's own _quorin_request calls) are left alone:
/// they reach the host's own callBackOnRequest handlers as before.
///
/// Texts are UTF-8. A text that would not reach the vendor library as it is (ClassDeviceSDK
/// would send the empty text, or a look-alike) is refused before anything is sent.
///
/// Threads: see each class. Completion callbacks and resumed coroutines run on the vendor
/// library's thread that delivered the request's last event (or on the thread that cancelled
/// it, or that closed the session); none may close the session.
#pragma once

#include "corvane/export.h"
// The standard headers after corvane/export.h, which stops a compile below C++20 first.
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/subscription.h"
#include "corvane/session/codes.h"
#include "corvane/session/result.h"

/// corvane: ClassDeviceSDK, the host model, and the session layer over them.
namespace corvane {

namespace session_detail {
struct SessionState;
struct RequestState;
}  // namespace session_detail

/// Who the device is and where it keeps its files: the arguments of _device_init.
struct DeviceIdentity {
  std::string sn;                ///< serial number, UTF-8; sent in the C runtime's locale encoding
  std::string license;           ///< license, UTF-8; sent in the locale encoding; never logged
  std::string appid;             ///< application id, UTF-8; sent in the locale encoding
  std::string folder;            ///< local folder, UTF-8; sent in the system's ANSI code page
  int32_t product_id = 0;        ///< product id, unchanged
  int32_t key_version = 0;       ///< key version, unchanged
  int32_t hardware_version = 0;  ///< hardware version, unchanged
  QZCA_RUN_MODE_CS run_mode = QZCA_RUN_MODE_CS::run_mode_default;  ///< run mode, unchanged
};

/// How DeviceSession::open starts the device.
struct SessionOptions {
  /// How long open() waits for the login event after _device_init.
  std::chrono::milliseconds login_timeout{10000};
  /// Whether open() also starts the conversation service (_quorin_start_service).
  bool start_service = true;
};

/// The request context of a request; what is not set is sent as zero or empty.
struct RequestOptions {
  std::string context_id;                   ///< context id, UTF-8; sent in the locale encoding
  std::string wakeup_word;                  ///< wake-up word, UTF-8; sent in UTF-8
  uint32_t speak_timeout = 0;               ///< speak timeout, unchanged
  uint32_t silent_timeout = 0;              ///< silent timeout, unchanged
  QZCA_WAKEUP_PROFILE_CS wakeup_profile{};  ///< wake-up profile, unchanged
  QZCA_WAKEUP_TYPE_CS wakeup_type{};        ///< wake-up type, unchanged
  uint64_t request_param = 0;               ///< request parameter, unchanged
  int32_t local_tts_version = 0;            ///< local TTS version, unchanged
  /// Cancels the request when stop is requested (also when it already was).
  std::stop_token stop_token;
};

/// One callBackOnRequest event of a request, as its handlers received it.
struct RequestEvent {
  QZCA_EVENT_CS event{};                 ///< the conversation event
  Ref<QZCA_PARAM_RESPONSE_CS> response;  ///< the response record (fresh for idle)
  String extend_info;                    ///< extra information, decoded from UTF-8
  uint32_t extend_info_len = 0;          ///< the length the vendor library gave with it
};

/// Everything a finished request received.
struct CORVANE_API Reply {
  std::string id;                     ///< the request's id, as the vendor library wrote it
  std::vector<RequestEvent> events;   ///< its events in arrival order, the idle event last
  std::optional<uint64_t> net_delay;  ///< the last network delay reported for it, in ms

  /// The last event that carried qzca_event_on_response, or null when none did.
  Ref<QZCA_PARAM_RESPONSE_CS> last_response() const;
};

/// Runs a function later, on a thread of the host's choice (a strand, an event loop).
using Executor = std::function<void(std::function<void()> work)>;

/// A request in flight, or finished: a handle on what the session gathers for it.
///
/// Thread safety: distinct objects: safe; shared objects: safe; wait, wait_for, ready,
/// on_done, cancel and co_await may be called from several threads at once, from the
/// vendor's threads too (but wait and wait_for there only if the request can finish
/// without that thread). A Request may outlive its session; it then finishes as
/// session_errc::closed.
class CORVANE_API Request {
 public:
  /// An empty handle, which no operation may use.
  Request();
  /// Takes over `other`'s request; `other` is left empty.
  Request(Request&& other) noexcept;
  /// Takes over `other`'s request; `other` is left empty.
  Request& operator=(Request&& other) noexcept;
  /// Ends the link to the stop token; the request itself goes on.
  ~Request();

  /// The request's id, as the vendor library wrote it (ASCII).
  [[nodiscard]] const std::string& id() const;
  /// True once the request has finished, in any way.
  [[nodiscard]] bool ready() const;
  /// Waits until the request has finished and gives what it received, or why it failed.
  Result<Reply> wait() const;
  /// As wait(), but gives session_errc::timed_out once `timeout` has passed; the request
  /// goes on and may be waited for again.
  Result<Reply> wait_for(std::chrono::milliseconds timeout) const;
  /// Calls `done` once, when the request finishes: on the thread that finishes it, or on
  /// this thread, before on_done returns, when it has finished already.
  void on_done(std::function<void(const Result<Reply>&)> done) const;
  /// Cancels the request: the vendor's cancel for its id, then the request finishes as
  /// session_errc::cancelled (unless it finished first). The vendor's refusal (5006 for a
  /// request it has finished) is the error.
  Result<void> cancel() const;

  /// co_await on a request resumes on the thread that finishes it (see on_done), or goes on
  /// at once when it has finished; through resume_on() it always resumes by the executor.
  class CORVANE_API Awaiter {
   public:
    /// True when the request has finished and no executor is to resume: no suspension.
    bool await_ready() const;
    /// Suspends until the request finishes.
    bool await_suspend(std::coroutine_handle<> waiting) const;
    /// What the request received, or why it failed.
    Result<Reply> await_resume() const;

   private:
    friend class Request;
    std::shared_ptr<session_detail::RequestState> state_;
    Executor executor_;
  };
  /// Awaits the request, resuming on the thread that finishes it.
  [[nodiscard]] Awaiter operator co_await() const;
  /// Awaits the request, resuming through `executor`.
  [[nodiscard]] Awaiter resume_on(Executor executor) const;

 private:
  friend class DeviceSession;
  friend class VoiceRequest;
  Request(std::shared_ptr<session_detail::RequestState> state,
          std::weak_ptr<session_detail::SessionState> session, std::stop_token stop);

  std::shared_ptr<session_detail::RequestState> state_;
  std::weak_ptr<session_detail::SessionState> session_;
  struct StopLink;
  std::unique_ptr<StopLink> stop_link_;
};

/// A voice request streamed in chunks: begun by DeviceSession::begin_voice with its first
/// chunk, continued with send(), ended with end(). Each chunk is one _quorin_request.
///
/// Thread safety: as Request, except that send and end are for one thread at a time.
class CORVANE_API VoiceRequest : public Request {
 public:
  /// An empty handle.
  VoiceRequest() = default;
  /// Sends the next chunk of audio.
  Result<void> send(std::span<const uint8_t> chunk);
  /// Sends the last chunk (which may be empty); the request's answer follows.
  Result<void> end(std::span<const uint8_t> last_chunk = {});

 private:
  friend class DeviceSession;
  explicit VoiceRequest(Request&& first) : Request(std::move(first)) {}
  Result<void> send_chunk(std::span<const uint8_t> chunk, bool last);
};

/// The device, started, until it is destroyed. Movable, not copyable. A closed or
/// moved-from session may only be closed again or destroyed.
///
/// Thread safety: distinct objects: there is at most one. Shared object: safe; every
/// operation may be called from several host threads at once, and from the vendor's
/// threads, except close() and the destructor, which must be called from a host thread
/// while no other operation of the session runs.
class CORVANE_API DeviceSession {
 public:
  /// Starts the device: refuses a second session and identity texts that would not go out
  /// as they are, subscribes its handlers, calls _device_init, waits for the login and,
  /// when asked, starts the conversation service. Any failure undoes what was done.
  [[nodiscard]] static Result<DeviceSession> open(const DeviceIdentity& identity,
                                                  const SessionOptions& options = {});

  /// Takes over `other`'s session; `other` is left closed.
  DeviceSession(DeviceSession&& other) noexcept;
  /// Closes this session, then takes over `other`'s; `other` is left closed.
  DeviceSession& operator=(DeviceSession&& other) noexcept;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;
  /// Closes the session (see close()).
  ~DeviceSession();

  /// Releases the device (_device_uninit); once that has returned no handler of the session
  /// runs again, and every request still in flight finishes as session_errc::closed. Then
  /// the session's subscriptions end and another session may open. A second close() does
  /// nothing. From a vendor callback thread the vendor refuses (5008) and the session stays.
  Result<void> close();

  /// Starts the conversation service (when open() was told not to).
  Result<void> start_service();

  /// Sends the UTF-8 text `utf8` as a text request, its bytes as they are.
  Result<Request> request_text(std::string_view utf8, const RequestOptions& options = {});
  /// Sends a whole voice request (voice_request_begin and voice_request_end both set).
  Result<Request> request_voice(std::span<const uint8_t> audio, const RequestOptions& options = {});
  /// Begins a voice request streamed in chunks, with its first chunk.
  Result<VoiceRequest> begin_voice(std::span<const uint8_t> first_chunk,
                                   const RequestOptions& options = {});

  /// The vendor library's version, such as "2.1.0.517".
  [[nodiscard]] std::string sdk_version() const;
  /// The device's account number; 0 before the login.
  [[nodiscard]] uint64_t uin() const;
  /// The device's profile.
  Result<Ref<QZ_DEVICE_PROFILE_CS>> profile() const;
  /// Changes the device's nickname; callBackOnNicknameUpdate reports the outcome.
  Result<void> update_nickname(std::string_view utf8);
  /// Asks for a new binding QR code; callBackOnQrCodeRefresh brings it.
  Result<void> refresh_qr_code();
  /// The device's binders (and what the vendor library lists with them).
  Result<BinderList> binders() const;
  /// What the vendor library lists for pending bind requests.
  Result<BinderList> pending_bind_requests() const;
  /// Accepts or refuses a bind request (see callBackOnBinderVerify).
  Result<void> answer_bind_request(std::string_view user_name, bool accept);
  /// Erases one binder.
  Result<void> erase_binder(std::string_view user_name);
  /// Erases every binder.
  Result<void> erase_all_binders();
  /// Sets a binder's alias; the empty alias brings the user's own name back.
  Result<void> set_binder_alias(std::string_view user_name, std::string_view alias);
  /// Sets the device's availability.
  Result<void> set_availability(int32_t availability);
  /// Switches V2A on or off.
  Result<void> enable_v2a(bool enable);

  /// Subscribes `handler` to an event of ClassDeviceSDK for as long as the session lives:
  /// subscribe(&ClassDeviceSDK::add_callBackOnBinderVerify,
  ///           &ClassDeviceSDK::remove_callBackOnBinderVerify, handler).
  template <class H, class F>
  void subscribe(void (*add)(H), void (*remove)(H), F&& handler) {
    keep(corvane::subscribe(add, remove, std::forward<F>(handler)));
  }

 private:
  explicit DeviceSession(std::shared_ptr<session_detail::SessionState> state);
  void keep(Subscription subscription);
  Result<std::shared_ptr<session_detail::RequestState>> submit(QZCA_CHAT_TYPE_CS type,
                                                               std::span<const uint8_t> bytes,
                                                               const RequestOptions& options,
                                                               bool begin, bool end);

  std::shared_ptr<session_detail::SessionState> state_;
};

/// Decodes a protected audio file with the vendor's decoder (ClassDeviceSDK::_quorin_decode,
/// whose 1 is success): session_errc::decode_failed when it fails. The key is UTF-8, sent in
/// the locale encoding; paths are UTF-8. Needs no session; any thread.
CORVANE_API Result<void> decode_audio(std::string_view key, std::string_view in_path,
                                      std::string_view out_path);
/// Decodes the first 128 KiB of a protected video file (_quorin_decode_video), as
/// decode_audio.
CORVANE_API Result<void> decode_video(std::string_view key, std::string_view in_path,
                                      std::string_view out_path);

}  // namespace corvane
