// The vendor interface's arguments and native records as trace JSON, both ways: the tracing
// library writes them (native to JSON, appended to a record's text) and the replay reads them
// back (JSON to native records whose pointers point into an owner that lives as long as the
// record is needed). One function per record, the two directions side by side, fields in the
// order of the native layout.
//
// Texts: a C string is a JSON string when its bytes are valid UTF-8, else {"bytes":"<hex>"};
// a null pointer is null. A text longer than kTextLimit bytes is cut to its first kTextLimit
// bytes and written as {"bytes":"<hex>","cut":<its whole length>}. Every text and byte field
// is written with the secrets the tracing library knows redacted (trace/secrets.h). A record
// pointer that is null is null. The license is never written: only its length, as
// "license_length". Of what the vendor library hands over, only what corvane reads is read.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/json.h"

namespace corvane::trace {

// Appends `{` ... `}` with comma-separated members to a record's text.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Starts a member; the caller appends its value.
  std::string& key(std::string_view name);
  void integer(std::string_view name, std::int64_t value);
  void unsigned_integer(std::string_view name, std::uint64_t value);
  void boolean(std::string_view name, bool value);
  void text(std::string_view name, const char* value);
  void bytes(std::string_view name, const char* data, std::size_t size);

 private:
  std::string& out_;
  bool first_ = true;
};

// The longest text or byte field written whole.
inline constexpr std::size_t kTextLimit = 64 * 1024;

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
// A C string (null, text or bytes); `bytes` is its bytes without the zero.
void append_text(std::string& out, const char* value);
void append_bytes(std::string& out, std::string_view bytes);
// A zero-terminated text inside a fixed field of `size` bytes.
void append_field(std::string& out, const char* field, std::size_t size);

// Native to JSON.
void append_device_info(std::string& out, const corvane::sdk::_device_info* info);
void append_notify(std::string& out, const corvane::sdk::_device_notify* notify);
void append_init_path(std::string& out, const corvane::sdk::_device_init_path* path);
void append_service(std::string& out, const corvane::sdk::_quorin_callback* callback);
void append_service_notify(std::string& out, const corvane::sdk::_quorin_notify* notify);
void append_skill(std::string& out, const corvane::sdk::_quorin_param_skill& skill);
void append_context(std::string& out, const corvane::sdk::_quorin_param_context* context);
void append_state(std::string& out, const corvane::sdk::_quorin_param_state* state);
void append_response(std::string& out, const corvane::sdk::_quorin_param_response* response);
void append_binder(std::string& out, const corvane::sdk::_device_binder_info& binder);
void append_binders(std::string& out, const corvane::sdk::_device_binder_info* binders,
                    std::int32_t count);
void append_profile(std::string& out, const corvane::sdk::_device_profile* profile);
void append_text_list(std::string& out, const char* const* items, std::int32_t count);

// JSON to native. A text value: nullopt for null, else its bytes.
std::optional<std::string> text_value(const Value& v);

// A number as the native integer or enumeration type T (0 when it is no number).
template <class T>
T number_of(const Value& v) {
  if constexpr (std::is_signed_v<T> || std::is_enum_v<T>) {
    return static_cast<T>(v.as_int());
  } else {
    return static_cast<T>(v.as_uint());
  }
}

// Keeps the texts and arrays that a rebuilt record points into.
class Storage {
 public:
  // A pointer to a copy of the text, or null for a null value.
  const char* text(const Value& v);

 private:
  std::deque<std::string> texts_;
};

corvane::sdk::_device_binder_info binder_from(const Value& v);
std::vector<corvane::sdk::_device_binder_info> binders_from(const Value& v);
corvane::sdk::_device_profile profile_from(const Value& v);
corvane::sdk::_quorin_param_skill skill_from(const Value& v, Storage& storage);
corvane::sdk::_quorin_param_context context_from(const Value& v, Storage& storage);

// A response record rebuilt from its JSON, with everything its pointers point at.
class ResponseRecord {
 public:
  explicit ResponseRecord(const Value& v);
  ResponseRecord(const ResponseRecord&) = delete;
  ResponseRecord& operator=(const ResponseRecord&) = delete;
  const corvane::sdk::_quorin_param_response& record() const { return record_; }

 private:
  Storage storage_;
  std::vector<std::vector<corvane::sdk::_quorin_param_resource>> resources_;
  std::vector<corvane::sdk::_quorin_param_res_group> groups_;
  corvane::sdk::_quorin_param_response record_{};
};

}  // namespace corvane::trace
