// Fuzzes the twelve entry points of QuorinCallback (and, now and then, the static handlers
// behind them) with native arguments built from the fuzzer's bytes: C strings that may be
// null, binder records whose inline text may lack its terminator, responses whose every byte
// is the fuzzer's, with any flag bytes, any counts beside null arrays, and arrays of exactly
// the size their count names (so AddressSanitizer sees any read past them). The pointers in
// a response that nothing may read (the context's own skill) keep the fuzzer's bytes.
//
// Each event has a small pool of host handlers. Every call of one checks that it is the next
// handler of the list that was current when its raise began, and checks every argument
// against the native values; then it may throw (a standard exception or anything else), add
// or remove handlers of any event, or raise another entry point from inside the raise. After
// each raise the target checks that exactly the right handlers ran and that the vendor got
// the right answer: the last handler's, or the neutral one when a handler threw or none ran.
//
// Input: one byte picks the ANSI code page, then a run of operations, each one byte (raise an
// entry point, or add or remove handlers) followed by the data that operation reads.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/text/text.h"
#include "fuzz/check.h"
#include "fuzz/input.h"
#include "fuzz/records.h"

namespace corvane::fuzzing {
namespace {

using sdk::_device_binder_info;
using sdk::_quorin_param_res_group;
using sdk::_quorin_param_resource;
using sdk::_quorin_param_response;

enum Ev {
  kNetStatus,
  kLogin,
  kLogout,
  kNickname,
  kAvatar,
  kBinderList,
  kBinderVerify,
  kQrCode,
  kLog,
  kRequest,
  kNetDelay,
  kUpload,
  kEvents
};
constexpr int kPool = 3;         // handlers per event
constexpr size_t kMaxList = 6;   // handlers an event's list may hold
constexpr int kMaxDepth = 3;     // raises nested inside handlers
constexpr int kMaxRaises = 160;  // raises per input

// --- What the host must receive, computed from the native values -------------------------

// The path of a QR code is in the ANSI code page; decoding it directly must agree with the
// library's way through UTF-8.
String ansi_host(std::string_view text) {
  const std::string s(text);
  const int n =
      platform::multi_byte_to_wide_char(platform::kCodePageAnsi, 0, s.c_str(), -1, nullptr, 0);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  platform::multi_byte_to_wide_char(platform::kCodePageAnsi, 0, s.c_str(), -1, wide.data(), n);
  return String(std::u16string(wide.c_str()));
}

void check_skill(const QZCA_PARAM_SKILL_CS& got, const sdk::_quorin_param_skill& native) {
  CHECK_STRING(got.name, utf8_host(c_text(native.name)), "skill name");
  CHECK_STRING(got.id, widened(c_text(native.id)), "skill id");
  CHECK(got.type == native.type, "skill type");
}

void check_fresh_skill(const QZCA_PARAM_SKILL_CS& got) {
  CHECK(got.name.is_absent() && got.id.is_absent() && got.type == 0, "a fresh skill record");
}

void check_context(const Ref<QZCA_PARAM_CONTEXT_CS>& got, const sdk::_quorin_param_context& n) {
  CHECK(got != nullptr, "response context absent");
  CHECK_STRING(got->Getid(), widened(c_text(n.id)), "context id");
  CHECK(got->Getspeak_timeout() == n.speak_timeout && got->Getsilent_timeout() == n.silent_timeout,
        "context timeouts");
  CHECK(got->Getvoice_request_begin() == (n.voice_request_begin != 0) &&
            got->Getvoice_request_end() == (n.voice_request_end != 0),
        "context flags");
  CHECK(static_cast<int32_t>(got->Getwakeup_profile()) == n.wakeup_profile &&
            static_cast<int32_t>(got->Getwakeup_type()) == n.wakeup_type,
        "context wake-up");
  CHECK_STRING(got->Getwakeup_word(), utf8_host(c_text(n.wakeup_word)), "wakeup_word");
  CHECK(got->Getrequest_param() == n.request_param &&
            got->Getlocal_tts_version() == n.local_tts_version,
        "context numbers");
  // The native context's own skill holds the fuzzer's bytes, pointers included: it must
  // not be read.
  check_fresh_skill(got->Getskill_info());
}

void check_resource(const Ref<QZCA_PARAM_RESOURCE_CS>& got, const _quorin_param_resource& n) {
  CHECK(got != nullptr, "resource absent");
  CHECK(static_cast<int32_t>(got->Getformat()) == n.format, "resource format");
  CHECK_STRING(got->Getid(), widened(c_text(n.id)), "resource id");
  CHECK_STRING(got->Getcontent(), utf8_host(c_text(n.content)), "resource content");
  CHECK(got->Getplay_count() == n.play_count, "play_count");
  CHECK(got->Getoffset() == static_cast<uint32_t>(n.offset), "offset keeps its low 32 bits");
  CHECK_STRING(got->Getextend_buffer(), utf8_host(c_text(n.extend_buffer)), "extend_buffer");
}

// A null array gives no elements whatever its count; otherwise the count is the number.
template <class T>
uint32_t element_count(const T* array, uint32_t count) {
  return array ? count : 0;
}

void check_group(const Ref<QZCA_PARAM_RES_GROUP_CS>& got, const _quorin_param_res_group& n) {
  CHECK(got != nullptr, "group absent");
  const uint32_t count = element_count(n.resources, n.resources_size);
  const auto list = got->GetResource();
  CHECK(list != nullptr && got->GetResourceSize() == count &&
            list->count() == static_cast<int32_t>(count),
        "group of " + std::to_string(n.resources_size) + " resources");
  for (uint32_t r = 0; r < count; ++r)
    check_resource(list->item(static_cast<int32_t>(r)), n.resources[r]);
}

void check_response(const Ref<QZCA_PARAM_RESPONSE_CS>& got, const _quorin_param_response* n) {
  CHECK(got != nullptr, "response absent");
  const auto groups = got->Getresource_groups();
  CHECK(groups != nullptr, "response group list absent");
  if (n == nullptr) {
    // A fresh response: absent strings and context, zeros, false flags, no groups.
    CHECK(got->GetVoiceId().is_absent() && got->Getcontext() == nullptr &&
              got->Getrequest_text().is_absent() && got->Getresponse_data().is_absent() &&
              got->Getintent_info().is_absent() && got->Getrsp_text().is_absent() &&
              got->Getcontrol_value().is_absent(),
          "a fresh response has absent strings");
    check_fresh_skill(got->GetSkillInfo());
    check_fresh_skill(got->GetLastSkillInfo());
    CHECK(got->GetErrorCode() == 0 && got->Getresponse_type() == 0 &&
              got->Getresource_groups_size() == 0 && groups->count() == 0 &&
              !got->Gethas_more_playlist() && !got->Gethas_history_playlist() &&
              !got->Getis_recovery() && !got->Getis_notify() && got->Getwakeup_flag() == 0 &&
              static_cast<int32_t>(got->Getplay_behavior()) == 0 &&
              got->Getresource_list_type() == 0 && got->Getcontrol_id() == 0 &&
              !got->Gethas_more_playlist_up(),
          "a fresh response has zeros and false flags");
    return;
  }
  CHECK_STRING(got->GetVoiceId(), widened(bounded(n->voice_id, sizeof n->voice_id)),
               "response voice_id");
  CHECK(got->GetErrorCode() == n->error_code, "error_code");
  check_skill(got->GetSkillInfo(), n->skill_info);
  check_skill(got->GetLastSkillInfo(), n->last_skill_info);
  check_context(got->Getcontext(), n->context);
  CHECK_STRING(got->Getrequest_text(), utf8_host(c_text(n->request_text)), "request_text");
  CHECK(got->Getresponse_type() == static_cast<uint32_t>(n->response_type), "response_type");
  CHECK_STRING(got->Getresponse_data(), utf8_host(c_text(n->response_data)), "response_data");
  CHECK_STRING(got->Getintent_info(), utf8_host(c_text(n->intent_info)), "intent_info");
  const uint32_t count = element_count(n->resource_groups, n->resource_groups_size);
  CHECK(got->Getresource_groups_size() == count && groups->count() == static_cast<int32_t>(count),
        "response of " + std::to_string(n->resource_groups_size) + " groups");
  for (uint32_t i = 0; i < count; ++i) {
    check_group(groups->item(static_cast<int32_t>(i)), n->resource_groups[i]);
  }
  CHECK_STRING(got->Getrsp_text(), utf8_host(c_text(n->rsp_text)), "rsp_text");
  CHECK(got->Gethas_more_playlist() == (n->has_more_playlist != 0) &&
            got->Gethas_history_playlist() == (n->has_history_playlist != 0) &&
            got->Getis_recovery() == (n->is_recovery != 0) &&
            got->Getis_notify() == (n->is_notify != 0) &&
            got->Gethas_more_playlist_up() == (n->has_more_playlist_up != 0),
        "flag bytes: any nonzero value is true");
  CHECK(got->Getwakeup_flag() == static_cast<uint32_t>(n->wakeup_flag) &&
            static_cast<int32_t>(got->Getplay_behavior()) == n->play_behavior &&
            got->Getresource_list_type() == n->resource_list_type &&
            got->Getcontrol_id() == n->control_id,
        "response numbers");
  CHECK_STRING(got->Getcontrol_value(), utf8_host(c_text(n->control_value)), "control_value");
}

// --- The expectations of one raise, one type per event --------------------------------

struct CodeExpect {
  int32_t code;
  void check(int32_t got) const { CHECK(got == code, "status or error code"); }
};

struct CodeTextExpect {
  int32_t code;
  String text;
  void check(int32_t got, const String& s) const {
    CHECK(got == code, "error code");
    CHECK_STRING(s, text, "text, whatever the length argument said");
  }
};

struct BinderListExpect {
  int32_t code;
  const _device_binder_info* records;
  int32_t count;
  void check(int32_t got, const BinderList& list) const {
    CHECK(got == code, "binder list error code");
    CHECK(list != nullptr, "binder list absent");
    const int32_t expected = records != nullptr && count > 0 ? count : 0;
    CHECK(list->count() == expected, "binder list of " + std::to_string(count) + " records, got " +
                                         std::to_string(list->count()));
    for (int32_t i = 0; i < expected; ++i) check_binder(list->item(i), records[i]);
  }
};

struct BinderVerifyExpect {
  _device_binder_info record;
  void check(const Ref<QZ_BINDER_INFO_CS>& got) const { check_binder(got, record); }
};

struct QrExpect {
  int32_t code;
  String path;
  uint32_t expire_time, expire_in;
  void check(int32_t c, const String& p, uint32_t t, uint32_t in) const {
    CHECK(c == code && t == expire_time && in == expire_in, "QR code numbers");
    CHECK_STRING(p, path, "QR code path");
  }
};

struct LogExpect {
  int32_t level, line;
  String tag, filename, funcname, data;
  void check(int32_t lv, const String& t, const String& f, int32_t ln, const String& fn,
             const String& d) const {
    CHECK(lv == level && ln == line, "log level and line");
    CHECK_STRING(t, tag, "log tag");
    CHECK_STRING(f, filename, "log filename");
    CHECK_STRING(fn, funcname, "log funcname");
    CHECK_STRING(d, data, "log data");
  }
};

struct RequestExpect {
  String voice_id;
  int32_t event;
  const _quorin_param_response* native;
  String extend_info;
  uint32_t extend_info_len;
  void check(const String& v, QZCA_EVENT_CS e, const Ref<QZCA_PARAM_RESPONSE_CS>& r,
             const String& x, uint32_t len) const {
    CHECK_STRING(v, voice_id, "request voice_id");
    CHECK(static_cast<int32_t>(e) == event, "the event passes unchanged");
    CHECK_STRING(x, extend_info, "extend_info runs to its zero byte");
    CHECK(len == extend_info_len, "extend_info_len passes unchanged");
    check_response(r, native);
  }
};

struct VoiceIdExpect {
  String voice_id;
  uint64_t value;
  void check(const String& v, uint64_t got) const {
    CHECK_STRING(v, voice_id, "voice_id");
    CHECK(got == value, "time or result");
  }
  void check(const String& v, int32_t got) const { check(v, static_cast<uint64_t>(got)); }
};

// --- The raise in progress, and the model of every event's handler list ----------------

struct Frame {
  Ev event;
  const void* expect;
  std::vector<int> list;  // the list current when the raise began
  size_t next = 0;        // how many of them have run
  int thrower = -1;       // the position of the handler that threw
  bool answer = false;    // the last answer given
};

struct State {
  Input* in = nullptr;
  std::vector<Frame> frames;
  std::array<std::vector<int>, kEvents> lists;  // what each event's list holds
  int raises = 0;
};
State g_run;

void raise_one(int depth);
void change_handlers(bool add, bool pair);

// One handler call: in its place in the list, with the right arguments; then it acts.
template <class Expect, class... Args>
bool handle(Ev event, int id, const Args&... args) {
  CHECK(!g_run.frames.empty(), "a handler ran outside any raise");
  Frame& f = g_run.frames.back();
  CHECK(f.event == event, "handler of event " + std::to_string(event) + " ran in a raise of " +
                              std::to_string(f.event));
  CHECK(f.next < f.list.size() && f.list[f.next] == id,
        "handler " + std::to_string(id) + " ran as call " + std::to_string(f.next) + " of " +
            std::to_string(f.list.size()));
  ++f.next;
  static_cast<const Expect*>(f.expect)->check(args...);

  Input& in = *g_run.in;
  switch (in.below(12)) {
    case 0:
      g_run.frames.back().thrower = static_cast<int>(g_run.frames.back().next - 1);
      throw std::runtime_error("handler failure");
    case 1:
      g_run.frames.back().thrower = static_cast<int>(g_run.frames.back().next - 1);
      throw 7;
    case 2:
      change_handlers(true, false);
      break;
    case 3:
      change_handlers(false, false);
      break;
    case 4:
    case 5:
      if (static_cast<int>(g_run.frames.size()) < kMaxDepth)
        raise_one(static_cast<int>(g_run.frames.size()));
      break;
    default:
      break;
  }
  // The frame may have moved while a nested raise pushed its own.
  Frame& now = g_run.frames.back();
  now.answer = in.flag();
  return now.answer;
}

// The pools: kPool handlers of each event, each made once from a lambda, so that a copy of
// one compares equal to it and removes it.
template <class H, Ev E, class Expect>
struct Pool {
  static std::array<H, kPool>& handlers() {
    static std::array<H, kPool> pool = [] {
      std::array<H, kPool> p;
      for (int id = 0; id < kPool; ++id) {
        p[static_cast<size_t>(id)] = H([id](auto... args) {
          using R = decltype(std::declval<H>()(args...));
          if constexpr (std::is_void_v<R>) {
            handle<Expect>(E, id, args...);
          } else {
            return handle<Expect>(E, id, args...);
          }
        });
      }
      return p;
    }();
    return pool;
  }
};

using NetStatusPool = Pool<CallBackOnNetStatusChange, kNetStatus, CodeExpect>;
using LoginPool = Pool<CallBackOnLoginComplete, kLogin, CodeExpect>;
using LogoutPool = Pool<CallBackOnLogOutComplete, kLogout, CodeExpect>;
using NicknamePool = Pool<CallBackOnNicknameUpdate, kNickname, CodeTextExpect>;
using AvatarPool = Pool<CallBackOnAvatarUpdate, kAvatar, CodeTextExpect>;
using BinderListPool = Pool<CallBackOnBinderListChange, kBinderList, BinderListExpect>;
using BinderVerifyPool = Pool<CallBackOnBinderVerify, kBinderVerify, BinderVerifyExpect>;
using QrPool = Pool<CallBackOnQrCodeRefresh, kQrCode, QrExpect>;
using LogPool = Pool<CallBackOnLog, kLog, LogExpect>;
using RequestPool = Pool<CallBackOnRequest, kRequest, RequestExpect>;
using NetDelayPool = Pool<CallBackOnNetDelay, kNetDelay, VoiceIdExpect>;
using UploadPool = Pool<CallBackOnQuorinUploadData, kUpload, VoiceIdExpect>;

// Adds or removes handler a (and b after it, as one combined handler when `pair`).
template <class P, class H>
void change(Ev e, bool add, int a, int b, bool pair, void (*add_fn)(H), void (*remove_fn)(H)) {
  const auto& pool = P::handlers();
  H handler = pair ? H::combine(pool[static_cast<size_t>(a)], pool[static_cast<size_t>(b)])
                   : pool[static_cast<size_t>(a)];
  std::vector<int> run = pair ? std::vector<int>{a, b} : std::vector<int>{a};
  std::vector<int>& list = g_run.lists[e];
  if (add) {
    if (list.size() + run.size() > kMaxList) return;
    add_fn(handler);
    list.insert(list.end(), run.begin(), run.end());
    return;
  }
  // The last run equal to the handler goes; without one nothing changes.
  remove_fn(handler);
  for (size_t i = list.size(); i >= run.size(); --i) {
    if (std::equal(run.begin(), run.end(), list.begin() + static_cast<long>(i - run.size()))) {
      list.erase(list.begin() + static_cast<long>(i - run.size()),
                 list.begin() + static_cast<long>(i));
      break;
    }
    if (i == run.size()) break;
  }
}

void change_event(Ev e, bool add, int a, int b, bool pair) {
  using S = ClassDeviceSDK;
  switch (e) {
#define CORVANE_FUZZ_CHANGE(ev, pool, name) \
  case ev:                                  \
    return change<pool>(ev, add, a, b, pair, &S::add_callBackOn##name, &S::remove_callBackOn##name);
    CORVANE_FUZZ_CHANGE(kNetStatus, NetStatusPool, NetStatusChange)
    CORVANE_FUZZ_CHANGE(kLogin, LoginPool, LoginComplete)
    CORVANE_FUZZ_CHANGE(kLogout, LogoutPool, LogOutComplete)
    CORVANE_FUZZ_CHANGE(kNickname, NicknamePool, NicknameUpdate)
    CORVANE_FUZZ_CHANGE(kAvatar, AvatarPool, AvatarUpdate)
    CORVANE_FUZZ_CHANGE(kBinderList, BinderListPool, BinderListChange)
    CORVANE_FUZZ_CHANGE(kBinderVerify, BinderVerifyPool, BinderVerify)
    CORVANE_FUZZ_CHANGE(kQrCode, QrPool, QrCodeRefresh)
    CORVANE_FUZZ_CHANGE(kLog, LogPool, Log)
    CORVANE_FUZZ_CHANGE(kRequest, RequestPool, Request)
    CORVANE_FUZZ_CHANGE(kNetDelay, NetDelayPool, NetDelay)
    CORVANE_FUZZ_CHANGE(kUpload, UploadPool, QuorinUploadData)
#undef CORVANE_FUZZ_CHANGE
    case kEvents:
      break;
  }
}

void change_handlers(bool add, bool pair) {
  Input& in = *g_run.in;
  const auto e = static_cast<Ev>(in.below(kEvents));
  const int a = static_cast<int>(in.below(kPool));
  const int b = static_cast<int>(in.below(kPool));
  change_event(e, add, a, b, pair);
}

// Every handler goes, so that each input starts from empty lists.
void remove_all() {
  for (int e = 0; e < kEvents; ++e) {
    while (!g_run.lists[static_cast<size_t>(e)].empty()) {
      const int id = g_run.lists[static_cast<size_t>(e)].back();
      const size_t before = g_run.lists[static_cast<size_t>(e)].size();
      change_event(static_cast<Ev>(e), false, id, id, false);
      CHECK(g_run.lists[static_cast<size_t>(e)].size() + 1 == before, "removal");
    }
  }
}

// --- Native arguments built from the input --------------------------------------------

// A native response and everything it points to, which lives as long as this object.
class NativeResponse {
 public:
  explicit NativeResponse(Input& in) {
    // Every byte the fuzzer's first, pointers included; then the pointers the library may
    // read are made valid (or null). The context's own skill keeps the fuzzer's bytes.
    in.fill(&record_, sizeof record_);
    skill(in, record_.skill_info);
    skill(in, record_.last_skill_info);
    record_.context.id = text(in);
    record_.context.wakeup_word = text(in);
    record_.request_text = text(in);
    record_.response_data = text(in);
    record_.intent_info = text(in);
    record_.rsp_text = text(in);
    record_.control_value = text(in);
    record_.resource_groups = array(in, record_.resource_groups_size, groups_, 6);
    for (uint32_t i = 0; record_.resource_groups && i < record_.resource_groups_size; ++i) {
      _quorin_param_res_group& group = groups_[i];
      in.fill(&group, sizeof group);
      resources_.emplace_back();
      group.resources = array(in, group.resources_size, resources_.back(), 5);
      for (uint32_t r = 0; group.resources && r < group.resources_size; ++r) {
        _quorin_param_resource& res = resources_.back()[r];
        in.fill(&res, sizeof res);
        res.id = text(in);
        res.content = text(in);
        res.extend_buffer = text(in);
      }
    }
  }
  const _quorin_param_response* get() const { return &record_; }

 private:
  const char* text(Input& in) { return strings_.emplace_back(CString::from(in)).get(); }
  void skill(Input& in, sdk::_quorin_param_skill& s) {
    s.name = text(in);
    s.id = text(in);
  }
  // Null beside whatever count the fuzzer put there, or an array of exactly `count`
  // elements (at most `max`; with none, a pointer that must not be read), the count set to
  // match.
  template <class T>
  const T* array(Input& in, uint32_t& count, NativeArray<T>& storage, uint32_t max) {
    if (in.below(4) == 0) {
      if (in.flag()) count = 0;
      return nullptr;
    }
    count = static_cast<uint32_t>(in.below(max + 1));
    storage = native_array<T>(count);
    return storage.get();
  }

  _quorin_param_response record_{};
  NativeArray<_quorin_param_res_group> groups_;
  std::vector<NativeArray<_quorin_param_resource>> resources_;
  std::vector<CString> strings_;
};

// Runs one raise: pushes its frame, calls the entry point (or, at the top, sometimes the
// static handler), and checks what ran and what the vendor got back.
template <class Expect, class Call>
void raise_with(Ev event, const Expect& expect, bool direct, bool answers, Call call) {
  ++g_run.raises;
  g_run.frames.push_back(Frame{event, &expect, g_run.lists[event]});
  bool escaped = false;
  int64_t result = 0;
  if (direct) {
    try {
      result = call(true);
    } catch (...) {
      escaped = true;
    }
  } else {
    result = call(false);
  }
  const Frame f = g_run.frames.back();
  g_run.frames.pop_back();
  const size_t ran = f.thrower >= 0 ? static_cast<size_t>(f.thrower) + 1 : f.list.size();
  CHECK(f.next == ran, "event " + std::to_string(event) + ": " + std::to_string(f.next) +
                           " handlers ran, expected " + std::to_string(ran));
  CHECK(escaped == (direct && f.thrower >= 0),
        "a handler's failure passes out of a static handler and stops at the entry point");
  if (escaped) return;
  if (answers) {
    const bool expected = f.thrower < 0 && !f.list.empty() && f.answer;
    CHECK(result == expected,
          "event " + std::to_string(event) + " answered " + std::to_string(result));
  }
}

void raise_one(int depth) {
  Input& in = *g_run.in;
  if (g_run.raises >= kMaxRaises) return;
  const uint8_t op = in.u8();
  const auto event = static_cast<Ev>(op % kEvents);
  // Only the outermost raise may go straight to the static handler: a failure then passes.
  const bool direct = depth == 0 && (op / kEvents) % 4 == 0;
  using S = ClassDeviceSDK;
  using Q = QuorinCallback;
  switch (event) {
    case kNetStatus:
    case kLogin:
    case kLogout: {
      const CodeExpect e{in.number<int32_t>()};
      const auto s = event == kNetStatus ? &S::on_net_status_changed
                     : event == kLogin   ? &S::on_login_complete
                                         : &S::on_logout_complete;
      const auto q = event == kNetStatus ? &Q::on_net_status_changed
                     : event == kLogin   ? &Q::on_login_complete
                                         : &Q::on_logout_complete;
      return raise_with(event, e, direct, false, [&](bool d) {
        d ? s(e.code) : q(e.code);
        return 0;
      });
    }
    case kNickname:
    case kAvatar: {
      const int32_t code = in.number<int32_t>();
      const CString text = CString::from(in);
      const int32_t length = in.number<int32_t>();
      const CodeTextExpect e{code, widened(text.text())};
      const bool nick = event == kNickname;
      return raise_with(event, e, direct, false, [&](bool d) {
        if (nick) {
          d ? S::on_nickname_update(code, text.get(), length)
            : Q::on_nickname_update(code, text.get(), length);
        } else {
          d ? S::on_avatar_update(code, text.get(), length)
            : Q::on_avatar_update(code, text.get(), length);
        }
        return 0;
      });
    }
    case kBinderList: {
      const int32_t code = in.number<int32_t>();
      NativeArray<_device_binder_info> records;
      int32_t count = 0;
      switch (in.below(4)) {
        case 0:  // null beside any count
          count = in.number<int32_t>();
          break;
        case 1:  // a pointer that must not be read, beside no records
          records = native_array<_device_binder_info>(0);
          count = -static_cast<int32_t>(in.below(3));
          break;
        default:
          count = static_cast<int32_t>(in.below(4));
          records = native_array<_device_binder_info>(static_cast<size_t>(count));
          for (int32_t i = 0; i < count; ++i) records[static_cast<size_t>(i)] = binder(in);
      }
      const BinderListExpect e{code, records.get(), count};
      return raise_with(event, e, direct, false, [&](bool d) {
        d ? S::on_binder_list_change(code, records.get(), count)
          : Q::on_binder_list_change(code, records.get(), count);
        return 0;
      });
    }
    case kBinderVerify: {
      const BinderVerifyExpect e{binder(in)};
      return raise_with(event, e, direct, false, [&](bool d) {
        d ? S::on_binder_verify(e.record) : Q::on_binder_verify(e.record);
        return 0;
      });
    }
    case kQrCode: {
      const int32_t code = in.number<int32_t>();
      const CString path = CString::from(in);
      const QrExpect e{code, ansi_host(path.text()), in.number<uint32_t>(), in.number<uint32_t>()};
      return raise_with(event, e, direct, false, [&](bool d) {
        d ? S::on_qr_code_refresh(code, path.get(), e.expire_time, e.expire_in)
          : Q::on_qr_code_refresh(code, path.get(), e.expire_time, e.expire_in);
        return 0;
      });
    }
    case kLog: {
      const int32_t level = in.number<int32_t>(), line = in.number<int32_t>();
      const CString tag = CString::from(in), file = CString::from(in);
      const CString func = CString::from(in), data = CString::from(in);
      const LogExpect e{level,
                        line,
                        widened(tag.text()),
                        widened(file.text()),
                        widened(func.text()),
                        utf8_host(data.text())};
      return raise_with(event, e, direct, false, [&](bool d) {
        if (d) {
          S::on_device_log(level, tag.get(), file.get(), line, func.get(), data.get());
        } else {
          CHECK(Q::on_device_log(level, tag.get(), file.get(), line, func.get(), data.get()) == 1,
                "the log entry point answers 1");
        }
        return 0;
      });
    }
    case kRequest: {
      const CString voice_id = CString::from(in);
      const auto ev = in.number<int32_t>();
      std::unique_ptr<NativeResponse> response;
      if (in.below(8) != 0) response = std::make_unique<NativeResponse>(in);
      const CString extend = CString::from(in);
      const uint32_t len = in.number<uint32_t>();
      const RequestExpect e{widened(voice_id.text()), ev, response ? response->get() : nullptr,
                            utf8_host(extend.text()), len};
      const char* state = reinterpret_cast<const char*>(e.native);
      return raise_with(event, e, direct, true, [&](bool d) {
        const auto native_event = static_cast<sdk::_quorin_event>(ev);
        return d ? S::on_request_callback(voice_id.get(), native_event, state, extend.get(), len)
                 : Q::on_request_callback(voice_id.get(), native_event, state, extend.get(), len);
      });
    }
    case kNetDelay: {
      const CString voice_id = CString::from(in);
      const VoiceIdExpect e{widened(voice_id.text()), in.number<uint64_t>()};
      return raise_with(event, e, direct, true, [&](bool d) {
        return d ? S::on_net_delay_callback(voice_id.get(), e.value)
                 : Q::on_net_delay_callback(voice_id.get(), e.value);
      });
    }
    case kUpload: {
      const CString voice_id = CString::from(in);
      const auto result = in.number<int32_t>();
      const VoiceIdExpect e{widened(voice_id.text()), static_cast<uint64_t>(result)};
      return raise_with(event, e, direct, false, [&](bool d) {
        d ? S::quorin_upload_data_callback(voice_id.get(), result)
          : Q::quorin_upload_data_callback(voice_id.get(), result);
        return 0;
      });
    }
    case kEvents:
      break;
  }
}

void run(Input& in) {
  g_run.in = &in;
  g_run.raises = 0;
  constexpr uint32_t kPages[] = {1252, 936};
  platform::set_ansi_code_page_override(kPages[in.u8() % 2]);
  while (!in.empty() && g_run.raises < kMaxRaises) {
    switch (in.below(8)) {
      case 0:
        change_handlers(true, in.flag());
        break;
      case 1:
        change_handlers(false, in.flag());
        break;
      default:
        raise_one(0);
    }
  }
  remove_all();
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzzing::Input in(data, size);
  corvane::fuzzing::run(in);
  return 0;
}
