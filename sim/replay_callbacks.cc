// One recorded callback played: its arguments rebuilt from the trace (records with their
// texts and arrays, owned for the duration of the call), checked, and handed to the host's
// function. Arrays and lengths handed over are those rebuilt, never a count or a length from
// the trace that the rebuilt array or text does not hold.
#include "sim/replay_callbacks.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "trace/records.h"

namespace corvane::sim {

namespace sdk = corvane::sdk;
using corvane::trace::Rebuild;
using corvane::trace::Record;
using corvane::trace::Value;

namespace {

// The call of one slot: the host's function, when there is one, with the rebuilt arguments.
using Call = std::function<void(const HostFunctions&)>;

// What a call's arguments point into, beyond the texts its Rebuild keeps.
struct Kept {
  std::unique_ptr<corvane::trace::ResponseRecord> response;
  std::vector<sdk::_device_binder_info> binders;
};

// One function per slot: it rebuilds the slot's arguments from `a` and gives its call.
using Prepare = Call (*)(const Value& a, Rebuild& s, Kept& kept);

Call log_func(const Value& a, Rebuild& s, Kept&) {
  const auto level = s.number<std::int32_t>(a["level"], "level");
  const char* tag = s.text(a["tag"], "tag");
  const char* file = s.text(a["filename"], "filename");
  const auto line = s.number<std::int32_t>(a["line"], "line");
  const char* func = s.text(a["funcname"], "funcname");
  const char* data = s.text(a["data"], "data");
  return [=](const HostFunctions& h) {
    if (h.log != nullptr) h.log(level, tag, file, line, func, data);
  };
}

Call net_status(const Value& a, Rebuild& s, Kept&) {
  const auto status = s.number<std::int32_t>(a["status"], "status");
  return [=](const HostFunctions& h) {
    if (h.notify.on_net_status_changed) h.notify.on_net_status_changed(status);
  };
}

template <bool kLogin>
Call login_or_logout(const Value& a, Rebuild& s, Kept&) {
  const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
  return [=](const HostFunctions& h) {
    const auto f = kLogin ? h.notify.on_login_complete : h.notify.on_logout_complete;
    if (f) f(error);
  };
}

// on_nickname_update and on_avatar_update: a code and a text with its length.
template <bool kNickname>
Call text_update(const Value& a, Rebuild& s, Kept&) {
  const char* text_name = kNickname ? "nickname" : "avatar_url";
  const char* length_name = kNickname ? "nickname_length" : "url_length";
  const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
  const char* text = s.text(a[text_name], text_name);
  const auto length = s.length<std::int32_t>(a[length_name], text, length_name);
  return [=](const HostFunctions& h) {
    const auto f = kNickname ? h.notify.on_nickname_update : h.notify.on_avatar_update;
    if (f) f(error, text, length);
  };
}

Call binder_list(const Value& a, Rebuild& s, Kept& kept) {
  const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
  const auto count = s.number<std::int32_t>(a["n_count"], "n_count");
  const Value& binders = a["p_binder_list"];
  // The writer records as many binders as the count says (none for a negative count).
  kept.binders = corvane::trace::binders_from(binders, count < 0 ? 0 : count, s);
  const sdk::_device_binder_info* list = binders.is_null() ? nullptr : kept.binders.data();
  const auto rebuilt = static_cast<std::int32_t>(kept.binders.size());
  const std::int32_t handed = binders.is_null() || count < 0 ? count : rebuilt;
  return [=](const HostFunctions& h) {
    if (h.notify.on_binder_list_change) h.notify.on_binder_list_change(error, list, handed);
  };
}

Call binder_verify(const Value& a, Rebuild& s, Kept&) {
  const auto binder = corvane::trace::binder_from(a["info"], s);
  return [=](const HostFunctions& h) {
    if (h.notify.on_binder_verify) h.notify.on_binder_verify(binder);
  };
}

Call qr_code(const Value& a, Rebuild& s, Kept&) {
  const auto error = s.number<std::int32_t>(a["err_code"], "err_code");
  const char* path = s.text(a["qr_code_path"], "qr_code_path");
  const auto time = s.number<std::uint32_t>(a["expire_time"], "expire_time");
  const auto in = s.number<std::uint32_t>(a["expire_in"], "expire_in");
  return [=](const HostFunctions& h) {
    if (h.notify.on_qr_code_refresh) h.notify.on_qr_code_refresh(error, path, time, in);
  };
}

Call request(const Value& a, Rebuild& s, Kept& kept) {
  const char* id = s.text(a["voice_id"], "voice_id");
  const auto event = s.number<sdk::_quorin_event>(a["event"], "event");
  if (!a["state_info"].is_null()) {
    kept.response = std::make_unique<corvane::trace::ResponseRecord>(a["state_info"]);
    if (!kept.response->problem().empty()) s.fail("state_info: " + kept.response->problem());
  }
  const char* state =
      kept.response ? reinterpret_cast<const char*>(&kept.response->record()) : nullptr;
  const char* extend = s.text(a["extend_info"], "extend_info");
  const auto length = s.length<std::uint32_t>(a["extend_info_len"], extend, "extend_info_len");
  return [=](const HostFunctions& h) {
    if (h.service.on_request_callback) {
      h.service.on_request_callback(id, event, state, extend, length);
    }
  };
}

Call net_delay(const Value& a, Rebuild& s, Kept&) {
  const char* id = s.text(a["voice_id"], "voice_id");
  const auto time = s.number<std::uint64_t>(a["time"], "time");
  return [=](const HostFunctions& h) {
    if (h.service.on_net_delay_callback) h.service.on_net_delay_callback(id, time);
  };
}

Call upload_result(const Value& a, Rebuild& s, Kept&) {
  const char* id = s.text(a["voice_id"], "voice_id");
  const auto result = s.number<std::int32_t>(a["result"], "result");
  return [=](const HostFunctions& h) {
    if (h.upload) h.upload(id, result);
  };
}

Call cmd_result(const Value& a, Rebuild& s, Kept&) {
  const char* id = s.text(a["voice_id"], "voice_id");
  const auto error = s.number<std::int32_t>(a["quorin_err_code"], "quorin_err_code");
  const char* json = s.text(a["json"], "json");
  return [=](const HostFunctions& h) {
    if (h.cmd) h.cmd(id, error, json);
  };
}

const std::map<std::string, Prepare>& slots() {
  static const std::map<std::string, Prepare> kSlots = {
      {"log_func", &log_func},
      {"on_net_status_changed", &net_status},
      {"on_login_complete", &login_or_logout<true>},
      {"on_logout_complete", &login_or_logout<false>},
      {"on_nickname_update", &text_update<true>},
      {"on_avatar_update", &text_update<false>},
      {"on_binder_list_change", &binder_list},
      {"on_binder_verify", &binder_verify},
      {"on_qr_code_refresh", &qr_code},
      {"on_request_callback", &request},
      {"on_net_delay_callback", &net_delay},
      {"upload_result", &upload_result},
      {"cmd_result", &cmd_result},
  };
  return kSlots;
}

}  // namespace

std::string play_callback(const Record& r, const Value& args, const HostFunctions* hosts) {
  const auto slot = slots().find(r.name);
  if (slot == slots().end()) return "no callback is called " + r.name;
  Rebuild rebuild;
  Kept kept;
  const Call call = slot->second(args, rebuild, kept);
  if (!rebuild.ok()) return rebuild.problem();
  if (hosts != nullptr) call(*hosts);
  return {};
}

}  // namespace corvane::sim
