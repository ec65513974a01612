// One recorded callback played: its arguments rebuilt from the trace (records with their
// texts and arrays, owned for the duration of the call) and handed to the host's function.
#include "sim/replay_callbacks.h"

#include <memory>
#include <type_traits>

#include "trace/records.h"

namespace corvane::sim {

namespace sdk = corvane::sdk;
using corvane::trace::number_of;
using corvane::trace::Record;
using corvane::trace::Value;

void play_callback(const Record& r, const HostFunctions& h) {
  const Value& a = r.args;
  corvane::trace::Storage s;
  const std::string& n = r.name;
  if (n == "log_func") {
    if (h.log != nullptr) {
      h.log(number_of<std::int32_t>(a["level"]), s.text(a["tag"]), s.text(a["filename"]),
            number_of<std::int32_t>(a["line"]), s.text(a["funcname"]), s.text(a["data"]));
    }
  } else if (n == "on_net_status_changed") {
    if (h.notify.on_net_status_changed) {
      h.notify.on_net_status_changed(number_of<std::int32_t>(a["status"]));
    }
  } else if (n == "on_login_complete") {
    if (h.notify.on_login_complete) {
      h.notify.on_login_complete(number_of<std::int32_t>(a["error_code"]));
    }
  } else if (n == "on_logout_complete") {
    if (h.notify.on_logout_complete) {
      h.notify.on_logout_complete(number_of<std::int32_t>(a["error_code"]));
    }
  } else if (n == "on_nickname_update") {
    if (h.notify.on_nickname_update) {
      h.notify.on_nickname_update(number_of<std::int32_t>(a["error_code"]), s.text(a["nickname"]),
                                  number_of<std::int32_t>(a["nickname_length"]));
    }
  } else if (n == "on_avatar_update") {
    if (h.notify.on_avatar_update) {
      h.notify.on_avatar_update(number_of<std::int32_t>(a["error_code"]), s.text(a["avatar_url"]),
                                number_of<std::int32_t>(a["url_length"]));
    }
  } else if (n == "on_binder_list_change") {
    if (h.notify.on_binder_list_change) {
      const auto list = corvane::trace::binders_from(a["p_binder_list"]);
      h.notify.on_binder_list_change(number_of<std::int32_t>(a["error_code"]),
                                     a["p_binder_list"].is_null() ? nullptr : list.data(),
                                     number_of<std::int32_t>(a["n_count"]));
    }
  } else if (n == "on_binder_verify") {
    if (h.notify.on_binder_verify) {
      h.notify.on_binder_verify(corvane::trace::binder_from(a["info"]));
    }
  } else if (n == "on_qr_code_refresh") {
    if (h.notify.on_qr_code_refresh) {
      h.notify.on_qr_code_refresh(number_of<std::int32_t>(a["err_code"]), s.text(a["qr_code_path"]),
                                  number_of<std::uint32_t>(a["expire_time"]),
                                  number_of<std::uint32_t>(a["expire_in"]));
    }
  } else if (n == "on_request_callback") {
    if (h.service.on_request_callback) {
      std::unique_ptr<corvane::trace::ResponseRecord> response;
      if (!a["state_info"].is_null()) {
        response = std::make_unique<corvane::trace::ResponseRecord>(a["state_info"]);
      }
      h.service.on_request_callback(
          s.text(a["voice_id"]), static_cast<sdk::_quorin_event>(a["event"].as_int()),
          response ? reinterpret_cast<const char*>(&response->record()) : nullptr,
          s.text(a["extend_info"]), number_of<std::uint32_t>(a["extend_info_len"]));
    }
  } else if (n == "on_net_delay_callback") {
    if (h.service.on_net_delay_callback) {
      h.service.on_net_delay_callback(s.text(a["voice_id"]), number_of<std::uint64_t>(a["time"]));
    }
  } else if (n == "upload_result") {
    if (h.upload) h.upload(s.text(a["voice_id"]), number_of<std::int32_t>(a["result"]));
  } else if (n == "cmd_result") {
    if (h.cmd) {
      h.cmd(s.text(a["voice_id"]), number_of<std::int32_t>(a["quorin_err_code"]),
            s.text(a["json"]));
    }
  }
}

}  // namespace corvane::sim
