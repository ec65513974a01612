// The device session and its requests. The session's handlers hold the session's state only
// weakly: after close() they find nothing and stay out of the way. Requests are found by the
// id the vendor library gave them; events for an id that is not known yet (a request whose
// _quorin_request has not returned) are kept while any request is being sent, and handed to
// the request when its id is known, so that no request misses its first events.
#include "corvane/session/session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "corvane/facade/outgoing_text.h"
#include "corvane/facade/result.h"
#include "corvane/host/utf8.h"

namespace corvane {
namespace session_detail {

// One request's events and its outcome. Done once: by its idle event, a cancellation or the
// session's close, whichever comes first.
struct RequestState {
  explicit RequestState(String vendor_id) : id(std::move(vendor_id)), utf8_id(to_utf8(id)) {}

  // Adds an event; false when the request has finished already, which stops it at the vendor.
  bool add(RequestEvent event) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (done) return false;
      reply.events.push_back(std::move(event));
    }
    return true;
  }
  void add_delay(uint64_t ms) {
    std::lock_guard<std::mutex> hold(mutex);
    if (!done) reply.net_delay = ms;
  }

  // Finishes the request with `error` (none: success); false when it had finished before.
  bool finish(std::error_code error) {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (done) return false;
      done = true;
      failure = error;
      run.swap(continuations);
      changed.notify_all();
    }
    for (auto& c : run) c();
    return true;
  }

  Result<Reply> outcome() const {
    std::lock_guard<std::mutex> hold(mutex);
    if (failure) return failure;
    return reply;
  }
  bool finished() const {
    std::lock_guard<std::mutex> hold(mutex);
    return done;
  }
  // Runs `c` when the request finishes; false (and `c` is not kept) when it has finished.
  bool then(std::function<void()> c) {
    std::lock_guard<std::mutex> hold(mutex);
    if (done) return false;
    continuations.push_back(std::move(c));
    return true;
  }

  const String id;
  const std::string utf8_id;
  // What every chunk of a voice request is sent with: the options and texts of the first.
  RequestOptions options;
  String context_id;
  String wakeup_word;
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::error_code failure;
  Reply reply;
  std::vector<std::function<void()>> continuations;
};

// An event that came before its request's id was known.
struct EarlyEvent {
  bool net_delay = false;
  uint64_t delay_ms = 0;
  RequestEvent event;
};

struct SessionState {
  ClassDeviceSDK sdk;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<int32_t> login;  // the login event's error code
  std::unordered_map<std::u16string, std::shared_ptr<RequestState>> requests;
  int sending = 0;  // requests whose _quorin_request has not returned
  std::unordered_map<std::u16string, std::vector<EarlyEvent>> early;
  std::vector<Subscription> subscriptions;

  std::shared_ptr<RequestState> find(const String& id, const EarlyEvent* keep_early) {
    std::lock_guard<std::mutex> hold(mutex);
    const auto it = requests.find(std::u16string(id.view()));
    if (it != requests.end()) return it->second;
    if (keep_early != nullptr && sending > 0) {
      early[std::u16string(id.view())].push_back(*keep_early);
    }
    return nullptr;
  }

  // Finishes `request` and forgets it; true when this finished it.
  bool complete(const std::shared_ptr<RequestState>& request, std::error_code error) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      const auto it = requests.find(std::u16string(request->id.view()));
      if (it != requests.end() && it->second == request) requests.erase(it);
    }
    return request->finish(error);
  }

  // One event for `request`: kept, and at idle the request is done. The vendor library is
  // told to go on unless the request has finished.
  bool deliver(const std::shared_ptr<RequestState>& request, RequestEvent event) {
    const bool idle = event.event == QZCA_EVENT_CS::qzca_event_on_idle;
    if (!request->add(std::move(event))) return false;
    if (idle) complete(request, {});
    return true;
  }
};

}  // namespace session_detail

using session_detail::EarlyEvent;
using session_detail::RequestState;
using session_detail::SessionState;

namespace {

// The one DeviceSession a process may have.
std::atomic<bool> g_session_open{false};

// A host text from UTF-8 that must reach the vendor library exactly: malformed UTF-8 and a
// zero character are refused (the conversions would change or cut the text).
Result<String> host_text(std::string_view utf8) {
  const String text = from_utf8(utf8);
  if (utf8.find('\0') != std::string_view::npos || to_utf8(text) != utf8) {
    return session_errc::invalid_text;
  }
  return text;
}

std::error_code refusal(TextFit fit) {
  switch (fit) {
    case TextFit::kAsIs:
      return {};
    case TextFit::kTooLong:
      return session_errc::text_too_long;
    case TextFit::kUnrepresentable:
      break;
  }
  return session_errc::text_unrepresentable;
}

// A text of a field sent in the C runtime's locale encoding.
Result<String> locale_text(std::string_view utf8) {
  Result<String> text = host_text(utf8);
  if (!text) return text;
  if (const std::error_code e = refusal(locale_text_fit(*text))) return e;
  return text;
}

Result<void> checked(int32_t code) { return result_error(code); }

Ref<QZCA_PARAM_CONTEXT_CS> context_of(const RequestOptions& o, const String& id,
                                      const String& wakeup_word, bool begin, bool end) {
  auto c = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  c->Setid(id);
  c->Setspeak_timeout(o.speak_timeout);
  c->Setsilent_timeout(o.silent_timeout);
  c->Setvoice_request_begin(begin);
  c->Setvoice_request_end(end);
  c->Setwakeup_profile(o.wakeup_profile);
  c->Setwakeup_type(o.wakeup_type);
  c->Setwakeup_word(wakeup_word);
  c->Setrequest_param(o.request_param);
  c->Setlocal_tts_version(o.local_tts_version);
  return c;
}

ByteArrayRef bytes_of(std::span<const uint8_t> bytes) {
  return std::make_shared<ByteArray>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Result<void> cancel_request(const std::shared_ptr<RequestState>& request,
                            const std::weak_ptr<SessionState>& session) {
  if (request->finished()) return {};
  const std::shared_ptr<SessionState> s = session.lock();
  if (!s) return session_errc::closed;
  const int32_t code = s->sdk._quorin_request_cancel(request->id);
  s->complete(request, session_errc::cancelled);
  return checked(code);
}

void subscribe_handlers(const std::shared_ptr<SessionState>& state) {
  const std::weak_ptr<SessionState> weak = state;
  state->subscriptions.push_back(subscribe(&ClassDeviceSDK::add_callBackOnLoginComplete,
                                           &ClassDeviceSDK::remove_callBackOnLoginComplete,
                                           [weak](int32_t error_code) {
                                             if (const auto s = weak.lock()) {
                                               std::lock_guard<std::mutex> hold(s->mutex);
                                               s->login = error_code;
                                               s->changed.notify_all();
                                             }
                                           }));
  state->subscriptions.push_back(subscribe(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [weak](String voice_id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> response,
             String extend_info, uint32_t extend_info_len) {
        const auto s = weak.lock();
        if (!s) return true;
        EarlyEvent e{
            false, 0, {event, std::move(response), std::move(extend_info), extend_info_len}};
        const auto request = s->find(voice_id, &e);
        return request ? s->deliver(request, std::move(e.event)) : true;
      }));
  state->subscriptions.push_back(subscribe(&ClassDeviceSDK::add_callBackOnNetDelay,
                                           &ClassDeviceSDK::remove_callBackOnNetDelay,
                                           [weak](String voice_id, uint64_t time) {
                                             const auto s = weak.lock();
                                             if (!s) return true;
                                             const EarlyEvent e{true, time, {}};
                                             if (const auto request = s->find(voice_id, &e))
                                               request->add_delay(time);
                                             return true;
                                           }));
}

// Waits for the login event; its error code, or nothing when the deadline passed.
std::optional<int32_t> wait_for_login(SessionState& s, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(s.mutex);
  s.changed.wait_for(hold, timeout, [&] { return s.login.has_value(); });
  return s.login;
}

Result<void> decode(int32_t (ClassDeviceSDK::*operation)(const String&, const String&,
                                                         const String&),
                    std::string_view key, std::string_view in_path, std::string_view out_path) {
  const Result<String> key_text = locale_text(key);
  if (!key_text) return key_text.error();
  const Result<String> in = host_text(in_path);
  const Result<String> out = host_text(out_path);
  if (!in) return in.error();
  if (!out) return out.error();
  ClassDeviceSDK sdk;
  // The one place where the decodes' answer is read: 1 is success, anything else failure.
  if ((sdk.*operation)(*key_text, *in, *out) == 1) return {};
  return session_errc::decode_failed;
}

}  // namespace

// ---- Reply, Request ----

Ref<QZCA_PARAM_RESPONSE_CS> Reply::last_response() const {
  const auto it = std::find_if(events.rbegin(), events.rend(), [](const RequestEvent& e) {
    return e.event == QZCA_EVENT_CS::qzca_event_on_response;
  });
  return it == events.rend() ? nullptr : it->response;
}

// The request's stop callback. It lives in the Request handle, on a host thread: destroying
// a stop callback waits for one that is running, and that one may be waiting in the vendor's
// cancel for the very callback thread that would destroy it.
struct Request::StopLink {
  using Callback = std::function<void()>;
  explicit StopLink(std::stop_token token, Callback cancel)
      : callback(std::move(token), std::move(cancel)) {}
  std::stop_callback<Callback> callback;
};

Request::Request() = default;
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(Request&&) noexcept = default;
Request::~Request() = default;

Request::Request(std::shared_ptr<RequestState> state, std::weak_ptr<SessionState> session,
                 std::stop_token stop)
    : state_(std::move(state)), session_(std::move(session)) {
  if (stop.stop_possible()) {
    stop_link_ = std::make_unique<StopLink>(std::move(stop), [state = state_, session = session_] {
      (void)cancel_request(state, session);
    });
  }
}

const std::string& Request::id() const { return state_->utf8_id; }

bool Request::ready() const { return state_->finished(); }

Result<Reply> Request::wait() const {
  {
    std::unique_lock<std::mutex> hold(state_->mutex);
    state_->changed.wait(hold, [&] { return state_->done; });
  }
  return state_->outcome();
}

Result<Reply> Request::wait_for(std::chrono::milliseconds timeout) const {
  {
    std::unique_lock<std::mutex> hold(state_->mutex);
    if (!state_->changed.wait_for(hold, timeout, [&] { return state_->done; })) {
      return session_errc::timed_out;
    }
  }
  return state_->outcome();
}

void Request::on_done(std::function<void(const Result<Reply>&)> done) const {
  auto call = [state = state_, done = std::move(done)] { done(state->outcome()); };
  if (!state_->then(call)) call();
}

Result<void> Request::cancel() const { return cancel_request(state_, session_); }

// Through an executor the coroutine always resumes there, also when the request has
// finished already; without one it goes on at once then.
bool Request::Awaiter::await_ready() const { return !executor_ && state_->finished(); }

bool Request::Awaiter::await_suspend(std::coroutine_handle<> waiting) const {
  if (!executor_) return state_->then([waiting] { waiting.resume(); });
  auto resume = [executor = executor_, waiting] { executor([waiting] { waiting.resume(); }); };
  if (!state_->then(resume)) resume();
  return true;
}

Result<Reply> Request::Awaiter::await_resume() const { return state_->outcome(); }

Request::Awaiter Request::operator co_await() const { return resume_on(nullptr); }

Request::Awaiter Request::resume_on(Executor executor) const {
  Awaiter a;
  a.state_ = state_;
  a.executor_ = std::move(executor);
  return a;
}

// ---- VoiceRequest ----

Result<void> VoiceRequest::send(std::span<const uint8_t> chunk) { return send_chunk(chunk, false); }

Result<void> VoiceRequest::end(std::span<const uint8_t> last_chunk) {
  return send_chunk(last_chunk, true);
}

Result<void> VoiceRequest::send_chunk(std::span<const uint8_t> chunk, bool last) {
  if (state_->finished()) {
    const std::error_code failure = state_->outcome().error();
    return failure ? failure : std::error_code(session_errc::request_finished);
  }
  const std::shared_ptr<SessionState> s = session_.lock();
  if (!s) return session_errc::closed;
  // A chunk carries the context of the first, without its begin.
  auto id = std::make_shared<VOICE_ID_CS>();
  const auto context =
      context_of(state_->options, state_->context_id, state_->wakeup_word, false, last);
  const int32_t code =
      s->sdk._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, bytes_of(chunk),
                             static_cast<uint32_t>(chunk.size()), context);
  if (code != result::kOk) return checked(code);
  if (id->Get() != state_->id) {
    // The vendor library took the chunk as a request of its own: the stream has ended.
    (void)s->sdk._quorin_request_cancel(id->Get());
    return session_errc::request_finished;
  }
  return {};
}

// ---- DeviceSession ----

DeviceSession::DeviceSession(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}
DeviceSession::DeviceSession(DeviceSession&&) noexcept = default;

DeviceSession& DeviceSession::operator=(DeviceSession&& other) noexcept {
  if (this != &other) {
    (void)close();
    state_ = std::move(other.state_);
  }
  return *this;
}

DeviceSession::~DeviceSession() { (void)close(); }

Result<DeviceSession> DeviceSession::open(const DeviceIdentity& identity,
                                          const SessionOptions& options) {
  const Result<String> sn = locale_text(identity.sn);
  const Result<String> license = locale_text(identity.license);
  const Result<String> appid = locale_text(identity.appid);
  const Result<String> folder = host_text(identity.folder);
  for (const Result<String>* text : {&sn, &license, &appid, &folder}) {
    if (!*text) return text->error();
  }
  if (const std::error_code e = refusal(ansi_text_fit(*folder))) return e;
  if (g_session_open.exchange(true)) return session_errc::session_exists;

  DeviceSession session(std::make_shared<SessionState>());
  SessionState& s = *session.state_;
  subscribe_handlers(session.state_);
  if (const int32_t code = s.sdk._device_init(*sn, *license, *appid, *folder, identity.product_id,
                                              identity.key_version, identity.hardware_version,
                                              static_cast<int32_t>(identity.run_mode));
      code != result::kOk) {
    // Nothing was started: the handlers end without a release.
    s.subscriptions.clear();
    g_session_open = false;
    session.state_.reset();
    return result_error(code);
  }
  const std::optional<int32_t> login = wait_for_login(s, options.login_timeout);
  if (!login || *login != result::kOk) {
    return login ? result_error(*login) : std::error_code(session_errc::timed_out);
  }
  if (options.start_service) {
    if (Result<void> started = session.start_service(); !started) return started.error();
  }
  return session;
}

Result<void> DeviceSession::close() {
  if (!state_) return {};
  SessionState& s = *state_;
  if (const int32_t code = s.sdk._device_uninit(); code == result::kCalledFromCallback) {
    return result_error(code);
  }
  // No handler of this session runs any more: what is still in flight will not finish.
  std::unordered_map<std::u16string, std::shared_ptr<RequestState>> unfinished;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    unfinished.swap(s.requests);
    s.early.clear();
  }
  for (auto& [id, request] : unfinished) request->finish(session_errc::closed);
  std::vector<Subscription> ending;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    ending.swap(s.subscriptions);
  }
  ending.clear();
  state_.reset();
  g_session_open = false;
  return {};
}

Result<void> DeviceSession::start_service() { return checked(state_->sdk._quorin_start_service()); }

void DeviceSession::keep(Subscription subscription) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->subscriptions.push_back(std::move(subscription));
}

Result<std::shared_ptr<RequestState>> DeviceSession::submit(QZCA_CHAT_TYPE_CS type,
                                                            std::span<const uint8_t> bytes,
                                                            const RequestOptions& options,
                                                            bool begin, bool end) {
  const Result<String> context_id = locale_text(options.context_id);
  const Result<String> wakeup_word = host_text(options.wakeup_word);
  if (!context_id) return context_id.error();
  if (!wakeup_word) return wakeup_word.error();
  SessionState& s = *state_;
  const auto context = context_of(options, *context_id, *wakeup_word, begin, end);
  auto id = std::make_shared<VOICE_ID_CS>();
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    ++s.sending;
  }
  const int32_t code = s.sdk._quorin_request(id, type, bytes_of(bytes),
                                             static_cast<uint32_t>(bytes.size()), context);
  std::shared_ptr<RequestState> request;
  bool finished = false;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    if (code == result::kOk) {
      request = std::make_shared<RequestState>(id->Get());
      request->options = options;
      request->context_id = *context_id;
      request->wakeup_word = *wakeup_word;
      // Events that came before the id was known, in their order, while nobody else can see
      // the request: the next one may come on another thread as soon as it is in the map.
      const auto it = s.early.find(std::u16string(request->id.view()));
      if (it != s.early.end()) {
        for (EarlyEvent& e : it->second) {
          if (e.net_delay) {
            request->reply.net_delay = e.delay_ms;
          } else if (!finished) {
            finished = e.event.event == QZCA_EVENT_CS::qzca_event_on_idle;
            request->reply.events.push_back(std::move(e.event));
          }
        }
        s.early.erase(it);
      }
      if (!finished) s.requests.emplace(std::u16string(request->id.view()), request);
    }
    if (--s.sending == 0) s.early.clear();
  }
  if (!request) return result_error(code);
  if (finished) request->finish({});
  return request;
}

Result<Request> DeviceSession::request_text(std::string_view utf8, const RequestOptions& options) {
  const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
  auto request =
      submit(QZCA_CHAT_TYPE_CS::qzca_chat_via_text, {data, utf8.size()}, options, false, false);
  if (!request) return request.error();
  return Request(std::move(*request), state_, options.stop_token);
}

Result<Request> DeviceSession::request_voice(std::span<const uint8_t> audio,
                                             const RequestOptions& options) {
  auto request = submit(QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, audio, options, true, true);
  if (!request) return request.error();
  return Request(std::move(*request), state_, options.stop_token);
}

Result<VoiceRequest> DeviceSession::begin_voice(std::span<const uint8_t> first_chunk,
                                                const RequestOptions& options) {
  auto request = submit(QZCA_CHAT_TYPE_CS::qzca_chat_via_voice, first_chunk, options, true, false);
  if (!request) return request.error();
  return VoiceRequest(Request(std::move(*request), state_, options.stop_token));
}

std::string DeviceSession::sdk_version() const {
  return to_utf8(state_->sdk._device_get_sdk_version());
}

uint64_t DeviceSession::uin() const { return state_->sdk._device_get_uin(); }

Result<Ref<QZ_DEVICE_PROFILE_CS>> DeviceSession::profile() const {
  auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();
  if (const int32_t code = state_->sdk._device_get_device_profile(profile); code != 0) {
    return result_error(code);
  }
  return profile;
}

Result<void> DeviceSession::update_nickname(std::string_view utf8) {
  const Result<String> name = locale_text(utf8);
  if (!name) return name.error();
  return checked(state_->sdk._device_update_device_nickname(*name));
}

Result<void> DeviceSession::refresh_qr_code() {
  return checked(state_->sdk._device_refresh_qr_code());
}

Result<BinderList> DeviceSession::binders() const {
  auto list = std::make_shared<List<Ref<QZ_BINDER_INFO_CS>>>();
  if (const int32_t code = state_->sdk._device_get_binder_list(list); code != 0) {
    return result_error(code);
  }
  return list;
}

Result<BinderList> DeviceSession::pending_bind_requests() const {
  auto list = std::make_shared<List<Ref<QZ_BINDER_INFO_CS>>>();
  if (const int32_t code = state_->sdk._device_get_all_unverify_bind_request(list); code != 0) {
    return result_error(code);
  }
  return list;
}

Result<void> DeviceSession::answer_bind_request(std::string_view user_name, bool accept) {
  const Result<String> name = locale_text(user_name);
  if (!name) return name.error();
  return checked(state_->sdk._device_handle_binder_verify_request(*name, accept));
}

Result<void> DeviceSession::erase_binder(std::string_view user_name) {
  const Result<String> name = locale_text(user_name);
  if (!name) return name.error();
  return checked(state_->sdk._device_erase_binder(*name));
}

Result<void> DeviceSession::erase_all_binders() {
  return checked(state_->sdk._device_erase_all_binders());
}

Result<void> DeviceSession::set_binder_alias(std::string_view user_name, std::string_view alias) {
  const Result<String> name = locale_text(user_name);
  const Result<String> new_alias = locale_text(alias);
  if (!name) return name.error();
  if (!new_alias) return new_alias.error();
  return checked(state_->sdk._device_update_binder_alias(*name, *new_alias));
}

Result<void> DeviceSession::set_availability(int32_t availability) {
  return checked(state_->sdk._quorin_set_device_availability(availability));
}

Result<void> DeviceSession::enable_v2a(bool enable) {
  return checked(state_->sdk._quorin_enable_V2A(enable));
}

Result<void> decode_audio(std::string_view key, std::string_view in_path,
                          std::string_view out_path) {
  return decode(&ClassDeviceSDK::_quorin_decode, key, in_path, out_path);
}

Result<void> decode_video(std::string_view key, std::string_view in_path,
                          std::string_view out_path) {
  return decode(&ClassDeviceSDK::_quorin_decode_video, key, in_path, out_path);
}

}  // namespace corvane
