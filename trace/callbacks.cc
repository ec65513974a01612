// Each entry point records its arguments as the vendor library passed them, calls the host's
// function and records its answer. It reads of them exactly what corvane reads and no byte
// more (texts to their zero byte whatever length comes beside them, arrays only where their
// pointer is not null), so a vendor that leaves garbage where corvane does not look cannot
// make the traced host fail where the untraced one runs. Names are the vendor interface's slot
// names, so a replay knows which of the host's functions to call.
#include "trace/callbacks.h"

#include <atomic>

#include "trace/crossing.h"
#include "trace/records.h"

namespace corvane::trace {

namespace sdk = corvane::sdk;

namespace {

using Type = Crossing::Type;

// Stands between the vendor library and the host's callbacks: the wrap functions store the host's
// function in a slot and give back a tracing function to register instead. When called, that
// function opens a Crossing, records the arguments, loads the host's function from its slot, calls
// it with the arguments unchanged and finishes the record. Registration and callbacks meet only in
// these slots, which are atomic because the two may run on different threads. A tracing function
// must cope with an empty slot, since a later registration may have cleared it.
struct Slots {
  std::atomic<sdk::device_log_func> log{nullptr};
  std::atomic<sdk::device_net_status_func> net_status{nullptr};
  std::atomic<sdk::device_login_func> login{nullptr};
  std::atomic<sdk::device_logout_func> logout{nullptr};
  std::atomic<sdk::device_nickname_update_func> nickname{nullptr};
  std::atomic<sdk::device_avatar_update_func> avatar{nullptr};
  std::atomic<sdk::device_binder_list_change_func> binder_list{nullptr};
  std::atomic<sdk::device_binder_verify_func> binder_verify{nullptr};
  std::atomic<sdk::device_qr_code_refresh_func> qr_code{nullptr};
  std::atomic<sdk::quorin_request_func> request{nullptr};
  std::atomic<sdk::quorin_net_delay_func> net_delay{nullptr};
  std::atomic<sdk::quorin_upload_result_func> upload{nullptr};
  std::atomic<sdk::quorin_cmd_result_func> cmd{nullptr};
};

Slots g_slots;

// The arguments are recorded before the host runs and the answer after it, so the recorded
// duration includes the host's time. With an empty slot the answer is 0. With tracing off the
// Crossing collects nothing, but the host is still called.
std::int32_t on_log(std::int32_t level, const char* tag, const char* filename, std::int32_t line,
                    const char* funcname, const char* data) {
  Crossing c(Type::kCallback, "log_func");
  c.int_arg("level", level);
  c.text_arg("tag", tag);
  c.text_arg("filename", filename);
  c.int_arg("line", line);
  c.text_arg("funcname", funcname);
  c.text_arg("data", data);
  // Loaded once into a local, so the null test and the call use the same pointer even when another
  // thread replaces the slot in between.
  const auto host = g_slots.log.load();
  const std::int32_t answer =
      host != nullptr ? host(level, tag, filename, line, funcname, data) : 0;
  c.int_result(answer);
  c.finish();
  return answer;
}

// Shared body of the callbacks that pass one number and want no answer. The slot is a template
// argument: status<&Slots::login>("on_login_complete", "error_code", 5) records error_code 5 and
// calls the login function with 5. Its parameters do not fit the vendor's function types, so each
// callback has a small function of its own.
template <auto Slots::*Slot>
void status(const char* name, const char* arg_name, std::int32_t value) {
  Crossing c(Type::kCallback, name);
  c.int_arg(arg_name, value);
  if (const auto host = (g_slots.*Slot).load()) host(value);
  c.finish();
}

void on_net_status_changed(std::int32_t status_value) {
  status<&Slots::net_status>("on_net_status_changed", "status", status_value);
}
void on_login_complete(std::int32_t error_code) {
  status<&Slots::login>("on_login_complete", "error_code", error_code);
}
void on_logout_complete(std::int32_t error_code) {
  status<&Slots::logout>("on_logout_complete", "error_code", error_code);
}

// The length is recorded as a number of its own and does not bound the text, so a length that
// disagrees with the text shows in the record.
void on_nickname_update(std::int32_t error_code, const char* nickname, std::int32_t length) {
  Crossing c(Type::kCallback, "on_nickname_update");
  c.int_arg("error_code", error_code);
  c.text_arg("nickname", nickname);
  c.int_arg("nickname_length", length);
  if (const auto host = g_slots.nickname.load()) host(error_code, nickname, length);
  c.finish();
}

void on_avatar_update(std::int32_t error_code, const char* url, std::int32_t length) {
  Crossing c(Type::kCallback, "on_avatar_update");
  c.int_arg("error_code", error_code);
  c.text_arg("avatar_url", url);
  c.int_arg("url_length", length);
  if (const auto host = g_slots.avatar.load()) host(error_code, url, length);
  c.finish();
}

void on_binder_list_change(std::int32_t error_code, const sdk::_device_binder_info* list,
                           std::int32_t count) {
  Crossing c(Type::kCallback, "on_binder_list_change");
  c.int_arg("error_code", error_code);
  // Unlike int_arg, arg does not catch its own failures, so this runs inside add, which drops the
  // record on an exception instead of letting it unwind into the vendor library.
  c.add([&] { append_binders(c.arg("p_binder_list"), list, count); });
  c.int_arg("n_count", count);
  if (const auto host = g_slots.binder_list.load()) host(error_code, list, count);
  c.finish();
}

void on_binder_verify(sdk::_device_binder_info info) {
  Crossing c(Type::kCallback, "on_binder_verify");
  c.add([&] { append_binder(c.arg("info"), info); });
  if (const auto host = g_slots.binder_verify.load()) host(info);
  c.finish();
}

void on_qr_code_refresh(std::int32_t error_code, const char* path, std::uint32_t expire_time,
                        std::uint32_t expire_in) {
  Crossing c(Type::kCallback, "on_qr_code_refresh");
  c.int_arg("err_code", error_code);
  c.text_arg("qr_code_path", path);
  c.uint_arg("expire_time", expire_time);
  c.uint_arg("expire_in", expire_in);
  if (const auto host = g_slots.qr_code.load()) host(error_code, path, expire_time, expire_in);
  c.finish();
}

bool on_request_callback(const char* voice_id, sdk::_quorin_event event, const char* state_info,
                         const char* extend_info, std::uint32_t extend_info_len) {
  Crossing c(Type::kCallback, "on_request_callback");
  c.text_arg("voice_id", voice_id);
  c.int_arg("event", event);
  c.add([&] {
    // state_info is declared as a character pointer but is read here as a _quorin_param_response;
    // the host still gets the pointer in its declared type.
    append_response(c.arg("state_info"),
                    reinterpret_cast<const sdk::_quorin_param_response*>(state_info));
  });
  // A text to its zero byte, as corvane reads it: the length beside it need not be the text's.
  c.text_arg("extend_info", extend_info);
  c.uint_arg("extend_info_len", extend_info_len);
  const auto host = g_slots.request.load();
  // The && stops at an empty slot, so the answer is then false without a call.
  const bool answer =
      host != nullptr && host(voice_id, event, state_info, extend_info, extend_info_len);
  c.bool_result(answer);
  c.finish();
  return answer;
}

bool on_net_delay_callback(const char* voice_id, std::uint64_t time) {
  Crossing c(Type::kCallback, "on_net_delay_callback");
  c.text_arg("voice_id", voice_id);
  c.uint_arg("time", time);
  const auto host = g_slots.net_delay.load();
  const bool answer = host != nullptr && host(voice_id, time);
  c.bool_result(answer);
  c.finish();
  return answer;
}

void on_upload_result(const char* voice_id, std::int32_t result) {
  Crossing c(Type::kCallback, "upload_result");
  c.text_arg("voice_id", voice_id);
  c.int_arg("result", result);
  if (const auto host = g_slots.upload.load()) host(voice_id, result);
  c.finish();
}

void on_cmd_result(const char* voice_id, std::int32_t error_code, const char* json) {
  Crossing c(Type::kCallback, "cmd_result");
  c.text_arg("voice_id", voice_id);
  c.int_arg("quorin_err_code", error_code);
  c.text_arg("json", json);
  if (const auto host = g_slots.cmd.load()) host(voice_id, error_code, json);
  c.finish();
}

// Keeps the host's function and gives the tracing one in its place (null stays null).
template <class F>
F keep(std::atomic<F>& slot, F host, F ours) {
  // Stored before the tracing function is returned, so the vendor library cannot call it through
  // this registration ahead of its slot being filled. A null host clears the slot: a tracing
  // function still registered from earlier then records the callback and calls nobody.
  slot.store(host);
  return host != nullptr ? ours : nullptr;
}

}  // namespace

sdk::device_log_func wrap_log(sdk::device_log_func host) {
  return keep(g_slots.log, host, &on_log);
}

sdk::_device_notify wrap_notify(const sdk::_device_notify& host) {
  // Starting from a copy passes on an entry not replaced below as the host gave it.
  sdk::_device_notify ours = host;
  ours.on_net_status_changed =
      keep(g_slots.net_status, host.on_net_status_changed, &on_net_status_changed);
  ours.on_login_complete = keep(g_slots.login, host.on_login_complete, &on_login_complete);
  ours.on_logout_complete = keep(g_slots.logout, host.on_logout_complete, &on_logout_complete);
  ours.on_nickname_update = keep(g_slots.nickname, host.on_nickname_update, &on_nickname_update);
  ours.on_avatar_update = keep(g_slots.avatar, host.on_avatar_update, &on_avatar_update);
  ours.on_binder_list_change =
      keep(g_slots.binder_list, host.on_binder_list_change, &on_binder_list_change);
  ours.on_binder_verify = keep(g_slots.binder_verify, host.on_binder_verify, &on_binder_verify);
  ours.on_qr_code_refresh = keep(g_slots.qr_code, host.on_qr_code_refresh, &on_qr_code_refresh);
  return ours;
}

sdk::_quorin_callback wrap_service(const sdk::_quorin_callback& host) {
  // Starts from an empty table, unlike wrap_notify: an entry not set here reaches the vendor
  // library as zero, so a new one needs its own line.
  sdk::_quorin_callback ours{};
  ours.on_request_callback = keep(g_slots.request, host.on_request_callback, &on_request_callback);
  ours.on_net_delay_callback =
      keep(g_slots.net_delay, host.on_net_delay_callback, &on_net_delay_callback);
  return ours;
}

// on_upload_result reads the slot when a result comes, so the result of an earlier upload that
// arrives after this call goes to the function given here.
sdk::quorin_upload_result_func wrap_upload(sdk::quorin_upload_result_func host) {
  return keep(g_slots.upload, host, &on_upload_result);
}

sdk::quorin_cmd_result_func wrap_cmd(sdk::quorin_cmd_result_func host) {
  return keep(g_slots.cmd, host, &on_cmd_result);
}

}  // namespace corvane::trace
