// A vendor library for the tracing library's tests that does all a vendor may do which corvane
// does not look at: it leaves wild pointers, huge lengths and the marker "SKIPPED" in every
// field and argument corvane skips, repeats the license and the decoder keys it is handed in
// its log lines and in a nickname, and logs a line of 1 MiB. Every callback is made on the
// caller's thread, inside the call that hands the callbacks over, so a test sees them all
// before that call returns. Texts corvane reads are in heap buffers of their exact size, so a
// read beyond their zero byte is caught under AddressSanitizer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "corvane/sdk/quorin_sdk.h"

namespace sdk = corvane::sdk;

namespace {

constexpr char kSkipped[] = "SKIPPED";
constexpr std::uint32_t kHugeLength = 0x80000000u;

// A pointer nothing may read through.
const char* wild(std::uintptr_t address) { return reinterpret_cast<const char*>(address); }

// `bytes` (with any zero bytes in it) in a heap buffer of exactly its size.
class Exact {
 public:
  explicit Exact(const std::string& bytes) : data_(new char[bytes.size()]) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
  const char* get() const { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
};

Exact text(const std::string& s) { return Exact(s + '\0'); }

// A record's bytes that corvane never reads, filled with the marker.
template <std::size_t N>
void mark(std::uint8_t (&bytes)[N]) {
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(kSkipped[i % 7]);
}

std::string hex(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
    out += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

sdk::device_log_func g_log = nullptr;
sdk::_device_notify g_notify{};

void log(const std::string& line) {
  if (g_log == nullptr) return;
  const Exact data = text(line);
  const Exact tag = text("hostile");
  g_log(3, tag.get(), nullptr, 1, nullptr, data.get());
}

// Repeats a secret as text, spelt in hex, and inside a text that is not UTF-8.
void echo(const std::string& what, const std::string& secret) {
  log(what + " " + secret);
  log(what + " as hex " + hex(secret));
  log("\xff" + what + " " + secret);
}

sdk::_device_binder_info binder(const char* user_name) {
  sdk::_device_binder_info b{};
  std::strcpy(b.user_name, user_name);
  std::strcpy(b.nick_name, "nick");
  mark(b.reserved_2564);
  b.type = 1;
  return b;
}

void notify_all(const std::string& license) {
  if (g_notify.on_nickname_update != nullptr) {
    const Exact nickname = text("nickname " + license);
    g_notify.on_nickname_update(0, nickname.get(), static_cast<std::int32_t>(kHugeLength - 1));
  }
  if (g_notify.on_avatar_update != nullptr) {
    const Exact url = text("https://avatar.invalid/a.jpg");
    g_notify.on_avatar_update(0, url.get(), static_cast<std::int32_t>(kHugeLength - 1));
  }
  if (g_notify.on_binder_list_change != nullptr) {
    // No records: the array is never read, whatever the count.
    g_notify.on_binder_list_change(0, nullptr, 1 << 30);
    const sdk::_device_binder_info list[2] = {binder("u_1"), binder("u_2")};
    g_notify.on_binder_list_change(0, list, 2);
  }
  if (g_notify.on_binder_verify != nullptr) g_notify.on_binder_verify(binder("u_3"));
}

// A response with garbage wherever corvane does not read: the context's skill, the reserved
// bytes, a null group array beside a huge count and a null resource array likewise.
void respond(const sdk::_quorin_callback& callback) {
  if (callback.on_request_callback == nullptr) return;
  const sdk::_quorin_param_res_group groups[1] = {{nullptr, kHugeLength, {}}};
  sdk::_quorin_param_response r{};
  const Exact name = text("music");
  r.skill_info.name = name.get();
  mark(r.skill_info.reserved_20);
  std::strcpy(r.voice_id, "req-1");
  r.context.skill_info.name = wild(1);
  r.context.skill_info.id = wild(0xdead0000);
  r.context.skill_info.type = 7;
  mark(r.context.reserved_18);
  mark(r.context.reserved_28);
  mark(r.context.reserved_52);
  mark(r.reserved_180);
  mark(r.reserved_204);
  mark(r.reserved_244);
  mark(r.reserved_257);
  r.resource_groups = groups;
  r.resource_groups_size = 1;
  const Exact voice_id = text("req-1");
  const auto* state = reinterpret_cast<const char*>(&r);
  // The extra information runs to its zero byte; the length beside it is not that of the text.
  const Exact extend = Exact(std::string("{}\0", 3) + kSkipped);
  callback.on_request_callback(voice_id.get(), static_cast<sdk::_quorin_event>(1), state,
                               extend.get(), 3 + sizeof kSkipped - 1);
  r.resource_groups = nullptr;
  r.resource_groups_size = kHugeLength;
  callback.on_request_callback(voice_id.get(), static_cast<sdk::_quorin_event>(2), state,
                               extend.get(), kHugeLength);
}

}  // namespace

extern "C" {

QUORIN_API std::int32_t device_set_log_func(sdk::device_log_func func, std::int32_t, bool, bool) {
  g_log = func;
  return 0;
}

QUORIN_API std::int32_t device_init(sdk::_device_info* info, sdk::_device_notify* notify,
                                    sdk::_device_init_path*) {
  if (notify != nullptr) g_notify = *notify;
  const std::string license = info != nullptr && info->license != nullptr ? info->license : "";
  echo("license", license);
  log(std::string(1 << 20, 'L'));
  notify_all(license);
  return 0;
}

QUORIN_API std::int32_t device_uninit() { return 0; }

QUORIN_API std::int32_t device_get_sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                               std::uint32_t* patch, std::uint32_t* build) {
  for (std::uint32_t* p : {major, minor, patch, build}) {
    if (p != nullptr) *p = 9;
  }
  return 0;
}

QUORIN_API std::uint64_t device_get_uin() { return 42; }

QUORIN_API std::int32_t device_refresh_dynamic_qr_code() { return 0; }

// Fails, and leaves the record full of the marker with no zero byte: corvane reads none of it.
QUORIN_API std::int32_t device_get_device_profile(sdk::_device_profile* profile) {
  if (profile != nullptr) std::memset(profile, 'S', sizeof *profile);
  return 5001;
}

QUORIN_API std::int32_t device_update_device_nickname(const char*) { return 0; }

// Fills the array and reports more records than it holds.
QUORIN_API std::int32_t device_get_binder_list(sdk::_device_binder_info* binders,
                                               std::int32_t* count) {
  if (binders == nullptr || count == nullptr) return 5005;
  for (std::int32_t i = 0; i < *count; ++i) binders[i] = binder("u_listed");
  *count += 5;
  return 0;
}

QUORIN_API std::int32_t device_erase_binders(const char*) { return 0; }
QUORIN_API std::int32_t device_erase_all_binders() { return 0; }
QUORIN_API std::int32_t device_handle_binder_verify_request(const char*, bool) { return 0; }
QUORIN_API std::int32_t device_update_binder_alias(const char*, const char*) { return 0; }

QUORIN_API std::int32_t quorin_service_start(sdk::_quorin_callback* callback,
                                             sdk::_quorin_notify*) {
  if (callback != nullptr) respond(*callback);
  return 0;
}

// The id fills the whole buffer, with no zero byte.
QUORIN_API std::int32_t quorin_request(char* voice_id, sdk::_quorin_chat_type, const char*,
                                       std::uint32_t, const sdk::_quorin_param_context*) {
  if (voice_id != nullptr) std::memset(voice_id, 'v', sdk::kVoiceIdBufferSize);
  return 0;
}

QUORIN_API std::int32_t quorin_request_cancel(const char*) { return 0; }
QUORIN_API std::int32_t quorin_report_state(sdk::_quorin_param_state*) { return 0; }

QUORIN_API std::int32_t quorin_request_cmd(char* voice_id, const char*, const char*, const char*,
                                           sdk::quorin_cmd_result_func) {
  if (voice_id != nullptr) std::strcpy(voice_id, "cmd-1");
  return 0;
}

QUORIN_API std::int32_t quorin_set_wordslist(sdk::enum_quorin_words_type, const char* const*,
                                             std::int32_t) {
  return 0;
}

QUORIN_API std::int32_t quorin_upload_data(char* voice_id, sdk::enum_quorin_upload_data_type,
                                           const char* const*, std::int32_t,
                                           sdk::quorin_upload_result_func callback) {
  if (voice_id != nullptr) std::strcpy(voice_id, "upload-1");
  if (callback != nullptr) callback("upload-1", 0);
  return 0;
}

QUORIN_API std::int32_t quorin_set_device_availability(std::uint32_t) { return 0; }
QUORIN_API std::int32_t quorin_enable_v2a(bool) { return 0; }

QUORIN_API sdk::quorin_decoder_handle quorin_decoder_create(const char* key, std::int32_t key_len) {
  if (key == nullptr || key_len <= 0) return nullptr;
  echo("key", std::string(key, static_cast<std::size_t>(key_len)));
  return reinterpret_cast<sdk::quorin_decoder_handle>(new char[1]);
}

QUORIN_API void quorin_decoder_decode(sdk::quorin_decoder_handle, char*, std::uint64_t,
                                      std::uint64_t) {}

QUORIN_API void quorin_decoder_destroy(sdk::quorin_decoder_handle handle) {
  delete[] reinterpret_cast<char*>(handle);
}

}  // extern "C"
