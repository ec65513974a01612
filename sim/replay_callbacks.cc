// One recorded callback played: its arguments rebuilt from the trace (records with their
// texts and arrays, owned for the duration of the call), checked, and handed to the host's
// function. Arrays and lengths handed over are those rebuilt, never a count or a length from
// the trace that the rebuilt array or text does not hold.
#include "sim/replay_callbacks.h"

#include <functional>
#include <memory>

#include "trace/records.h"

namespace corvane::sim {

namespace sdk = corvane::sdk;
using corvane::trace::Rebuild;
using corvane::trace::Record;
using corvane::trace::Value;

namespace {

// The call of one slot: the host's function, when there is one, with the rebuilt arguments.
using Call = std::function<void(const HostFunctions&)>;

// Rebuilds the arguments of slot `n` into `s` (and `keep`, for records) and gives its call,
// or null when no slot has that name.
Call prepare(const std::string& n, const Value& a, Rebuild& s,
             std::unique_ptr<corvane::trace::ResponseRecord>& keep,
             std::vector<sdk::_device_binder_info>& list) {
  if (n == "log_func") {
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
  if (n == "on_net_status_changed") {
    const auto status = s.number<std::int32_t>(a["status"], "status");
    return [=](const HostFunctions& h) {
      if (h.notify.on_net_status_changed) h.notify.on_net_status_changed(status);
    };
  }
  if (n == "on_login_complete" || n == "on_logout_complete") {
    const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
    const bool login = n == "on_login_complete";
    return [=](const HostFunctions& h) {
      const auto f = login ? h.notify.on_login_complete : h.notify.on_logout_complete;
      if (f) f(error);
    };
  }
  if (n == "on_nickname_update" || n == "on_avatar_update") {
    const bool nickname = n == "on_nickname_update";
    const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
    const char* text = s.text(a[nickname ? "nickname" : "avatar_url"], "text");
    const char* length_name = nickname ? "nickname_length" : "url_length";
    const auto length = s.length<std::int32_t>(a[length_name], text, length_name);
    return [=](const HostFunctions& h) {
      const auto f = nickname ? h.notify.on_nickname_update : h.notify.on_avatar_update;
      if (f) f(error, text, length);
    };
  }
  if (n == "on_binder_list_change") {
    const auto error = s.number<std::int32_t>(a["error_code"], "error_code");
    const auto count = s.number<std::int32_t>(a["n_count"], "n_count");
    const Value& binders = a["p_binder_list"];
    // The writer records as many binders as the count says (none for a negative count).
    list = corvane::trace::binders_from(binders, count < 0 ? 0 : count, s);
    const bool null = binders.is_null();
    return [=, &list](const HostFunctions& h) {
      if (!h.notify.on_binder_list_change) return;
      const auto rebuilt = static_cast<std::int32_t>(list.size());
      h.notify.on_binder_list_change(error, null ? nullptr : list.data(),
                                     null || count < 0 ? count : rebuilt);
    };
  }
  if (n == "on_binder_verify") {
    const auto binder = corvane::trace::binder_from(a["info"], s);
    return [=](const HostFunctions& h) {
      if (h.notify.on_binder_verify) h.notify.on_binder_verify(binder);
    };
  }
  if (n == "on_qr_code_refresh") {
    const auto error = s.number<std::int32_t>(a["err_code"], "err_code");
    const char* path = s.text(a["qr_code_path"], "qr_code_path");
    const auto time = s.number<std::uint32_t>(a["expire_time"], "expire_time");
    const auto in = s.number<std::uint32_t>(a["expire_in"], "expire_in");
    return [=](const HostFunctions& h) {
      if (h.notify.on_qr_code_refresh) h.notify.on_qr_code_refresh(error, path, time, in);
    };
  }
  if (n == "on_request_callback") {
    const char* id = s.text(a["voice_id"], "voice_id");
    const auto event = s.number<sdk::_quorin_event>(a["event"], "event");
    if (!a["state_info"].is_null()) {
      keep = std::make_unique<corvane::trace::ResponseRecord>(a["state_info"]);
      if (!keep->problem().empty()) s.fail("state_info: " + keep->problem());
    }
    const char* state = keep ? reinterpret_cast<const char*>(&keep->record()) : nullptr;
    const char* extend = s.text(a["extend_info"], "extend_info");
    const auto length = s.length<std::uint32_t>(a["extend_info_len"], extend, "extend_info_len");
    return [=](const HostFunctions& h) {
      if (h.service.on_request_callback) {
        h.service.on_request_callback(id, event, state, extend, length);
      }
    };
  }
  if (n == "on_net_delay_callback") {
    const char* id = s.text(a["voice_id"], "voice_id");
    const auto time = s.number<std::uint64_t>(a["time"], "time");
    return [=](const HostFunctions& h) {
      if (h.service.on_net_delay_callback) h.service.on_net_delay_callback(id, time);
    };
  }
  if (n == "upload_result") {
    const char* id = s.text(a["voice_id"], "voice_id");
    const auto result = s.number<std::int32_t>(a["result"], "result");
    return [=](const HostFunctions& h) {
      if (h.upload) h.upload(id, result);
    };
  }
  if (n == "cmd_result") {
    const char* id = s.text(a["voice_id"], "voice_id");
    const auto error = s.number<std::int32_t>(a["quorin_err_code"], "quorin_err_code");
    const char* json = s.text(a["json"], "json");
    return [=](const HostFunctions& h) {
      if (h.cmd) h.cmd(id, error, json);
    };
  }
  return nullptr;
}

}  // namespace

std::string play_callback(const Record& r, const Value& args, const HostFunctions* hosts) {
  Rebuild rebuild;
  std::unique_ptr<corvane::trace::ResponseRecord> response;
  std::vector<sdk::_device_binder_info> binders;
  const Call call = prepare(r.name, args, rebuild, response, binders);
  if (!call) return "no callback is called " + r.name;
  if (!rebuild.ok()) return rebuild.problem();
  if (hosts != nullptr) call(*hosts);
  return {};
}

}  // namespace corvane::sim
