// The 25 vendor functions as the tracing library exports them: each records the call with its
// arguments as they went in, hands the host's callbacks over wrapped in the tracing ones,
// forwards to the real vendor library and records the result and what the call wrote back
// (only what corvane reads of it). The license and decoder keys become known secrets before
// the call goes on, so nothing recorded afterwards carries them.
#include <algorithm>
#include <string_view>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/callbacks.h"
#include "trace/crossing.h"
#include "trace/real_library.h"
#include "trace/records.h"
#include "trace/secrets.h"
#include "trace/tracer.h"

namespace sdk = corvane::sdk;
using corvane::trace::Crossing;
using corvane::trace::real;
using corvane::trace::Tracer;

namespace {

constexpr auto kCall = Crossing::Type::kCall;

// A voice-id buffer as the vendor library left it: text up to its zero, within its size.
void voice_id_out(Crossing& c, const char* voice_id) {
  c.add([&] {
    corvane::trace::Values& to = c.out("voice_id");
    if (voice_id == nullptr) {
      to += "null";
    } else {
      corvane::trace::append_field(to, voice_id, sdk::kVoiceIdBufferSize);
    }
  });
}

std::int32_t done(Crossing& c, std::int32_t result) {
  c.int_result(result);
  c.finish();
  return result;
}

}  // namespace

extern "C" {

QUORIN_API std::int32_t device_set_log_func(sdk::device_log_func func, std::int32_t level,
                                            bool flag1, bool flag2) {
  Crossing c(kCall, "device_set_log_func");
  c.bool_arg("func", func != nullptr);
  c.int_arg("level", level);
  c.bool_arg("flag1", flag1);
  c.bool_arg("flag2", flag2);
  return done(c, real().device_set_log_func(corvane::trace::wrap_log(func), level, flag1, flag2));
}

QUORIN_API std::int32_t device_init(sdk::_device_info* info, sdk::_device_notify* notify,
                                    sdk::_device_init_path* path) {
  Crossing c(kCall, "device_init");
  // Known before the vendor library sees it, which may log it at once.
  if (Crossing::enabled() && info != nullptr && info->license != nullptr) {
    corvane::trace::add_secret(info->license);
  }
  c.add([&] {
    corvane::trace::append_device_info(c.arg("info"), info);
    corvane::trace::append_notify(c.arg("notify"), notify);
    corvane::trace::append_init_path(c.arg("path"), path);
  });
  sdk::_device_notify ours{};
  if (notify != nullptr) ours = corvane::trace::wrap_notify(*notify);
  return done(c, real().device_init(info, notify != nullptr ? &ours : nullptr, path));
}

QUORIN_API std::int32_t device_uninit() {
  Crossing c(kCall, "device_uninit");
  const std::int32_t result = done(c, real().device_uninit());
  // The session is over: its records reach the file before the host goes on.
  if (Tracer* tracer = Tracer::get()) tracer->flush();
  return result;
}

QUORIN_API std::int32_t device_get_sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                               std::uint32_t* patch, std::uint32_t* build) {
  Crossing c(kCall, "device_get_sdk_version");
  const std::int32_t result = real().device_get_sdk_version(major, minor, patch, build);
  c.add([&] {
    const char* names[4] = {"major", "minor", "patch", "build"};
    const std::uint32_t* values[4] = {major, minor, patch, build};
    for (int i = 0; i < 4; ++i) {
      corvane::trace::Values& to = c.out(names[i]);
      if (values[i] == nullptr) {
        to += "null";
      } else {
        to.unsigned_integer(*values[i]);
      }
    }
  });
  return done(c, result);
}

QUORIN_API std::uint64_t device_get_uin() {
  Crossing c(kCall, "device_get_uin");
  const std::uint64_t uin = real().device_get_uin();
  c.add([&] { c.result().unsigned_integer(uin); });
  c.finish();
  return uin;
}

QUORIN_API std::int32_t device_refresh_dynamic_qr_code() {
  Crossing c(kCall, "device_refresh_dynamic_qr_code");
  return done(c, real().device_refresh_dynamic_qr_code());
}

QUORIN_API std::int32_t device_get_device_profile(sdk::_device_profile* profile) {
  Crossing c(kCall, "device_get_device_profile");
  c.bool_arg("profile", profile != nullptr);
  const std::int32_t result = real().device_get_device_profile(profile);
  // corvane reads the profile only from a call that succeeded.
  if (result == 0) c.add([&] { corvane::trace::append_profile(c.out("profile"), profile); });
  return done(c, result);
}

QUORIN_API std::int32_t device_update_device_nickname(const char* nickname) {
  Crossing c(kCall, "device_update_device_nickname");
  c.text_arg("nickname", nickname);
  return done(c, real().device_update_device_nickname(nickname));
}

QUORIN_API std::int32_t device_get_binder_list(sdk::_device_binder_info* binders,
                                               std::int32_t* count) {
  Crossing c(kCall, "device_get_binder_list");
  c.bool_arg("binders", binders != nullptr);
  const std::int32_t capacity = count != nullptr ? *count : 0;
  c.add([&] {
    if (count == nullptr) {
      c.arg("count") += "null";
    } else {
      c.int_arg("count", capacity);
    }
  });
  const std::int32_t result = real().device_get_binder_list(binders, count);
  c.add([&] {
    if (count == nullptr) return;
    c.out("count").integer(*count);
    // The records written: as many as the count says, and never beyond the array.
    if (result == 0 && binders != nullptr) {
      corvane::trace::append_binders(c.out("binders"), binders, std::min(*count, capacity));
    }
  });
  return done(c, result);
}

QUORIN_API std::int32_t device_erase_binders(const char* user_name) {
  Crossing c(kCall, "device_erase_binders");
  c.text_arg("user_name", user_name);
  return done(c, real().device_erase_binders(user_name));
}

QUORIN_API std::int32_t device_erase_all_binders() {
  Crossing c(kCall, "device_erase_all_binders");
  return done(c, real().device_erase_all_binders());
}

QUORIN_API std::int32_t device_handle_binder_verify_request(const char* user_name, bool is_accept) {
  Crossing c(kCall, "device_handle_binder_verify_request");
  c.text_arg("user_name", user_name);
  c.bool_arg("is_accept", is_accept);
  return done(c, real().device_handle_binder_verify_request(user_name, is_accept));
}

QUORIN_API std::int32_t device_update_binder_alias(const char* user_name, const char* alias) {
  Crossing c(kCall, "device_update_binder_alias");
  c.text_arg("user_name", user_name);
  c.text_arg("alias", alias);
  return done(c, real().device_update_binder_alias(user_name, alias));
}

QUORIN_API std::int32_t quorin_service_start(sdk::_quorin_callback* callback,
                                             sdk::_quorin_notify* notify) {
  Crossing c(kCall, "quorin_service_start");
  c.add([&] {
    corvane::trace::append_service(c.arg("callback"), callback);
    corvane::trace::append_service_notify(c.arg("notify"), notify);
  });
  sdk::_quorin_callback ours{};
  if (callback != nullptr) ours = corvane::trace::wrap_service(*callback);
  return done(c, real().quorin_service_start(callback != nullptr ? &ours : nullptr, notify));
}

QUORIN_API std::int32_t quorin_request(char* voice_id, sdk::_quorin_chat_type type,
                                       const char* data, std::uint32_t len,
                                       const sdk::_quorin_param_context* context) {
  Crossing c(kCall, "quorin_request");
  c.bool_arg("voice_id", voice_id != nullptr);
  c.int_arg("type", type);
  c.bytes_arg("data", data, len);
  c.uint_arg("len", len);
  c.add([&] { corvane::trace::append_context(c.arg("context"), context); });
  const std::int32_t result = real().quorin_request(voice_id, type, data, len, context);
  voice_id_out(c, voice_id);
  return done(c, result);
}

QUORIN_API std::int32_t quorin_request_cancel(const char* voice_id) {
  Crossing c(kCall, "quorin_request_cancel");
  c.text_arg("voice_id", voice_id);
  return done(c, real().quorin_request_cancel(voice_id));
}

QUORIN_API std::int32_t quorin_report_state(sdk::_quorin_param_state* state) {
  Crossing c(kCall, "quorin_report_state");
  c.add([&] { corvane::trace::append_state(c.arg("state"), state); });
  return done(c, real().quorin_report_state(state));
}

QUORIN_API std::int32_t quorin_request_cmd(char* voice_id, const char* cmd, const char* sub_cmd,
                                           const char* param,
                                           sdk::quorin_cmd_result_func callback) {
  Crossing c(kCall, "quorin_request_cmd");
  c.bool_arg("voice_id", voice_id != nullptr);
  c.text_arg("cmd", cmd);
  c.text_arg("sub_cmd", sub_cmd);
  c.text_arg("param", param);
  c.bool_arg("callback", callback != nullptr);
  const std::int32_t result =
      real().quorin_request_cmd(voice_id, cmd, sub_cmd, param, corvane::trace::wrap_cmd(callback));
  voice_id_out(c, voice_id);
  return done(c, result);
}

QUORIN_API std::int32_t quorin_set_wordslist(sdk::enum_quorin_words_type type,
                                             const char* const* words, std::int32_t count) {
  Crossing c(kCall, "quorin_set_wordslist");
  c.int_arg("type", type);
  c.add([&] { corvane::trace::append_text_list(c.arg("words"), words, count); });
  c.int_arg("count", count);
  return done(c, real().quorin_set_wordslist(type, words, count));
}

QUORIN_API std::int32_t quorin_upload_data(char* voice_id, sdk::enum_quorin_upload_data_type type,
                                           const char* const* data, std::int32_t count,
                                           sdk::quorin_upload_result_func callback) {
  Crossing c(kCall, "quorin_upload_data");
  c.bool_arg("voice_id", voice_id != nullptr);
  c.int_arg("type", type);
  c.add([&] { corvane::trace::append_text_list(c.arg("data"), data, count); });
  c.int_arg("count", count);
  c.bool_arg("callback", callback != nullptr);
  const std::int32_t result =
      real().quorin_upload_data(voice_id, type, data, count, corvane::trace::wrap_upload(callback));
  voice_id_out(c, voice_id);
  return done(c, result);
}

QUORIN_API std::int32_t quorin_set_device_availability(std::uint32_t availability) {
  Crossing c(kCall, "quorin_set_device_availability");
  c.uint_arg("availability", availability);
  return done(c, real().quorin_set_device_availability(availability));
}

QUORIN_API std::int32_t quorin_enable_v2a(bool enable) {
  Crossing c(kCall, "quorin_enable_v2a");
  c.bool_arg("enable", enable);
  return done(c, real().quorin_enable_v2a(enable));
}

QUORIN_API sdk::quorin_decoder_handle quorin_decoder_create(const char* key, std::int32_t key_len) {
  Crossing c(kCall, "quorin_decoder_create");
  // A decoder key is a secret like the license: only its length is written.
  c.int_arg("key_len", key_len);
  if (Crossing::enabled() && key != nullptr && key_len > 0) {
    corvane::trace::add_secret(std::string_view(key, static_cast<std::size_t>(key_len)));
  }
  const sdk::quorin_decoder_handle handle = real().quorin_decoder_create(key, key_len);
  if (Tracer* tracer = Tracer::get()) {
    // Handles are numbered, as their addresses differ from run to run.
    c.add([&] { c.result().unsigned_integer(tracer->add_handle(handle)); });
  }
  c.finish();
  return handle;
}

QUORIN_API void quorin_decoder_decode(sdk::quorin_decoder_handle handle, char* buffer,
                                      std::uint64_t len, std::uint64_t offset) {
  Crossing c(kCall, "quorin_decoder_decode");
  if (Tracer* tracer = Tracer::get()) {
    c.add([&] { c.uint_arg("handle", tracer->handle(handle)); });
  }
  c.bool_arg("buffer", buffer != nullptr);
  c.uint_arg("len", len);
  c.uint_arg("offset", offset);
  real().quorin_decoder_decode(handle, buffer, len, offset);
  c.finish();
}

QUORIN_API void quorin_decoder_destroy(sdk::quorin_decoder_handle handle) {
  Crossing c(kCall, "quorin_decoder_destroy");
  Tracer* tracer = Tracer::get();
  if (tracer != nullptr) c.add([&] { c.uint_arg("handle", tracer->handle(handle)); });
  real().quorin_decoder_destroy(handle);
  if (tracer != nullptr && handle != nullptr) c.add([&] { tracer->remove_handle(handle); });
  c.finish();
}

}  // extern "C"
