// The demo's handlers: print each event on the thread it came on, then record it.
#include "demo/watcher.h"

#include <utility>

#include "corvane/host/utf8.h"
#include "demo/describe.h"

namespace corvane::demo {

namespace {

// Connects the static events of ClassDeviceSDK to the Console and the Inbox. The constructor adds
// the handlers through subscribe, which stores a matching removal for each in removers_, and the
// destructor runs those removals. A handler prints first and records second, so a step that wakes
// on the record finds the event already handed to the console. The handlers hold this, and the
// Watcher holds the Console and the Inbox by reference, so both must outlive it.
std::string code(int32_t error_code) { return "error_code=" + std::to_string(error_code); }

}  // namespace

// H is named at each call because it cannot be deduced from a lambda; naming it lets the lambda
// convert to the handler type.
template <class H>
void Watcher::subscribe(void (*add)(H), void (*remove)(H), H handler) {
  add(handler);
  // The closure keeps a copy of the handler, so remove gets the same one that add got. It also
  // hides H, which lets removals for different handler types share one vector.
  removers_.push_back([remove, handler] { remove(handler); });
}

Watcher::Watcher(Console& console, Inbox& inbox, std::u16string secret)
    : console_(console), inbox_(inbox), secret_(std::move(secret)) {
  subscribe_device_events();
  subscribe_service_events();
}

Watcher::~Watcher() {
  // Runs backwards through the order of adding, so the log handler, added first, is still in place
  // while the others are taken off.
  for (auto it = removers_.rbegin(); it != removers_.rend(); ++it) (*it)();
}

void Watcher::subscribe_device_events() {
  using S = ClassDeviceSDK;
  subscribe<CallBackOnLog>(&S::add_callBackOnLog, &S::remove_callBackOnLog,
                           [this](int32_t level, String tag, String file, int32_t line, String func,
                                  String data) { on_log(level, tag, file, line, func, data); });
  subscribe<CallBackOnNetStatusChange>(
      &S::add_callBackOnNetStatusChange, &S::remove_callBackOnNetStatusChange,
      [this](int32_t status) {
        console_.print("callBackOnNetStatusChange status=" + std::to_string(status));
        inbox_.record([&](Seen& s) { s.net_status.push_back(status); });
      });
  subscribe<CallBackOnLoginComplete>(&S::add_callBackOnLoginComplete,
                                     &S::remove_callBackOnLoginComplete, [this](int32_t e) {
                                       console_.print("callBackOnLoginComplete " + code(e));
                                       // The code is recorded even when it is not 0; judging it is
                                       // left to whoever reads the Inbox. The other handlers that
                                       // receive a code and store it do the same.
                                       inbox_.record([&](Seen& s) { s.logins.push_back(e); });
                                     });
  subscribe<CallBackOnLogOutComplete>(&S::add_callBackOnLogOutComplete,
                                      &S::remove_callBackOnLogOutComplete, [this](int32_t e) {
                                        console_.print("callBackOnLogOutComplete " + code(e));
                                        inbox_.record([&](Seen& s) { s.logouts.push_back(e); });
                                      });
  subscribe<CallBackOnNicknameUpdate>(
      &S::add_callBackOnNicknameUpdate, &S::remove_callBackOnNicknameUpdate,
      [this](int32_t e, String nickname) {
        console_.print("callBackOnNicknameUpdate " + code(e) + " nickname=" + quoted(nickname));
        inbox_.record([&](Seen& s) { s.nicknames.emplace_back(e, nickname); });
      });
  subscribe<CallBackOnAvatarUpdate>(
      &S::add_callBackOnAvatarUpdate, &S::remove_callBackOnAvatarUpdate,
      [this](int32_t e, String url) {
        console_.print("callBackOnAvatarUpdate " + code(e) + " avatar_url=" + quoted(url));
        inbox_.record([&](Seen& s) { s.avatars.emplace_back(e, url); });
      });
  subscribe<CallBackOnBinderListChange>(
      &S::add_callBackOnBinderListChange, &S::remove_callBackOnBinderListChange,
      [this](int32_t e, BinderList binders) { on_binder_list(e, binders); });
  subscribe<CallBackOnBinderVerify>(
      &S::add_callBackOnBinderVerify, &S::remove_callBackOnBinderVerify,
      [this](Ref<QZ_BINDER_INFO_CS> binder) { on_bind_request(binder); });
  subscribe<CallBackOnQrCodeRefresh>(
      &S::add_callBackOnQrCodeRefresh, &S::remove_callBackOnQrCodeRefresh,
      [this](int32_t e, String path, uint32_t expire_time, uint32_t expire_in) {
        on_qr_code(e, path, expire_time, expire_in);
      });
}

void Watcher::subscribe_service_events() {
  using S = ClassDeviceSDK;
  subscribe<CallBackOnRequest>(
      &S::add_callBackOnRequest, &S::remove_callBackOnRequest,
      [this](String id, QZCA_EVENT_CS event, Ref<QZCA_PARAM_RESPONSE_CS> response, String extend,
             uint32_t extend_len) { return on_request(id, event, response, extend, extend_len); });
  subscribe<CallBackOnNetDelay>(
      &S::add_callBackOnNetDelay, &S::remove_callBackOnNetDelay, [this](String id, uint64_t ms) {
        console_.print("callBackOnNetDelay voice_id=" + quoted(id) + " time=" + std::to_string(ms) +
                       " -> true");
        // The index operator makes the entry when this is the first event for the id, so the delay
        // may come before or after the request's own events and still lands in the same trace. A
        // second delay for one id replaces the first.
        inbox_.record([&](Seen& s) { s.requests[std::u16string(id.view())].net_delay_ms = ms; });
        return true;
      });
  subscribe<CallBackOnQuorinUploadData>(
      &S::add_callBackOnQuorinUploadData, &S::remove_callBackOnQuorinUploadData,
      [this](String id, int32_t result) {
        console_.print("callBackOnQuorinUploadData voice_id=" + quoted(id) +
                       " result=" + std::to_string(result));
        inbox_.record([&](Seen& s) { s.uploads.emplace_back(id, result); });
      });
  subscribe<CallBackOnRequestCMD>(&S::add_callBackOnRequestCMD, &S::remove_callBackOnRequestCMD,
                                  [this](String id, int32_t e, String json) {
                                    console_.print("callBackOnRequestCMD voice_id=" + quoted(id) +
                                                   " " + code(e) + " json_data=" + quoted(json));
                                    // Only the number of results is kept; the id, the code and the
                                    // JSON are printed and then dropped.
                                    inbox_.record([&](Seen& s) { ++s.command_results; });
                                  });
}

void Watcher::on_log(int32_t level, const String& tag, const String& filename, int32_t line,
                     const String& funcname, const String& data) {
  // All four strings pass through hidden, not just data, because a secret can stand in any of
  // them. A new text field here needs the same treatment.
  console_.print("callBackOnLog level=" + std::to_string(level) + " tag=" + hidden(tag) + " " +
                 hidden(funcname) + " (" + hidden(filename) + ":" + std::to_string(line) +
                 ") data=\"" + hidden(data) + "\"");
  inbox_.record([](Seen& s) { ++s.log_lines; });
}

bool Watcher::on_request(const String& voice_id, QZCA_EVENT_CS event,
                         const Ref<QZCA_PARAM_RESPONSE_CS>& response, const String& extend_info,
                         uint32_t extend_info_len) {
  // The text is built whole and printed with one call, since handlers can run at the same time and
  // separate calls would let another event's lines fall in between.
  std::string text = "callBackOnRequest voice_id=" + quoted(voice_id) + " event=" + name_of(event) +
                     " extend_info=" + quoted(extend_info) +
                     " extend_info_len=" + std::to_string(extend_info_len) + " -> true";
  // This test must come before the branches that read the record. Events other than recognize and
  // response add nothing to the first line when a record is present.
  if (!response) {
    text += "\n    (no response record)";
  } else if (event == QZCA_EVENT_CS::qzca_event_on_recognize) {
    text += "\n    request_text=" + quoted(response->Getrequest_text());
  } else if (event == QZCA_EVENT_CS::qzca_event_on_response) {
    text += "\n" + describe(*response, "    ");
  }
  console_.print(text);
  inbox_.record([&](Seen& s) {
    RequestTrace& trace = s.requests[std::u16string(voice_id.view())];
    trace.events.push_back(event);
    // The response is stored as it came, so an entry is null when the event carried no record. The
    // events list grows on every call and this one only on response events, so their indexes do
    // not match.
    if (event == QZCA_EVENT_CS::qzca_event_on_response) trace.responses.push_back(response);
  });
  return true;
}

void Watcher::on_binder_list(int32_t error_code, const BinderList& binders) {
  console_.print("callBackOnBinderListChange " + code(error_code) + " binderList (" +
                 std::to_string(binders ? binders->count() : 0) + "):\n" +
                 describe(binders, "    "));
  inbox_.record([&](Seen& s) { s.binder_lists.push_back(binders); });
}

void Watcher::on_bind_request(const Ref<QZ_BINDER_INFO_CS>& binder) {
  console_.print("callBackOnBinderVerify binderInfo=" + describe(*binder));
  inbox_.record([&](Seen& s) { s.bind_requests.push_back(binder); });
}

void Watcher::on_qr_code(int32_t error_code, const String& path, uint32_t expire_time,
                         uint32_t expire_in) {
  console_.print("callBackOnQrCodeRefresh " + code(error_code) + " qr_code_path=" + quoted(path) +
                 " expire_time=" + std::to_string(expire_time) +
                 " expire_in=" + std::to_string(expire_in));
  inbox_.record([&](Seen& s) { s.qr_codes.push_back({error_code, path, expire_time, expire_in}); });
}

// The qualification is needed: inside the class a plain hidden finds this one-argument member and
// not the free function that takes the secret.
std::string Watcher::hidden(const String& text) const { return demo::hidden(text, secret_); }

}  // namespace corvane::demo
