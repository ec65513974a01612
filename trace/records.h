// The vendor interface's arguments and native records as trace JSON, both ways: the tracing
// library copies them on the thread of a crossing (native to Values: the record's JSON text
// with its numbers and texts kept raw) and writes them out on the writer's thread
// (append_json: Values to JSON); the replay reads them back (JSON to native records whose
// pointers point into an owner that lives as long as the record is needed). One function per
// record, the two directions side by side, fields in the order of the native layout.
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

struct Secret;

// The longest text or byte field written whole.
inline constexpr std::size_t kTextLimit = 64 * 1024;

// A record's values as the crossing's thread copies them: the JSON text it will be, with
// numbers and texts kept raw, so that the cost of formatting, validating and redacting them
// falls on the writer's thread. Texts are copied whole up to kTextLimit; a longer one keeps its
// first kTextLimit bytes and its length, redacted at once when a secret is known (a secret
// across the cut must go before the cut is made). A flat run of bytes, copied as it is.
class Values {
 public:
  // JSON text as it stands: punctuation, member names, literals.
  Values& operator+=(std::string_view json);
  Values& operator+=(char json);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void bytes(std::string_view bytes);

  std::string_view data() const { return data_; }
  std::size_t size() const { return data_.size(); }
  void clear();
  void reserve(std::size_t bytes) { data_.reserve(bytes); }

 private:
  void json(const char* text, std::size_t size);
  std::string data_;
  // Where the length of the last run of JSON text is, while nothing has followed it.
  std::size_t open_json_ = std::string::npos;
};

// Appends `values` as JSON, redacting every text with the secrets of `known`.
void append_json(std::string& out, std::string_view values, const Secret* known);

// Appends `{` ... `}` with comma-separated members to a record's values.
class JsonObject {
 public:
  explicit JsonObject(Values& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Starts a member; the caller appends its value. `name` is written as it is: a member name
  // of this file's, which needs no escaping.
  Values& key(std::string_view name);
  void integer(std::string_view name, std::int64_t value);
  void unsigned_integer(std::string_view name, std::uint64_t value);
  void boolean(std::string_view name, bool value);
  void text(std::string_view name, const char* value);
  void bytes(std::string_view name, const char* data, std::size_t size);

 private:
  Values& out_;
  bool first_ = true;
};

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
// A C string (null, text or bytes); `bytes` is its bytes without the zero.
void append_text(Values& out, const char* value);
void append_bytes(Values& out, std::string_view bytes);
// A zero-terminated text inside a fixed field of `size` bytes.
void append_field(Values& out, const char* field, std::size_t size);

// Native to JSON.
void append_device_info(Values& out, const corvane::sdk::_device_info* info);
void append_notify(Values& out, const corvane::sdk::_device_notify* notify);
void append_init_path(Values& out, const corvane::sdk::_device_init_path* path);
void append_service(Values& out, const corvane::sdk::_quorin_callback* callback);
void append_service_notify(Values& out, const corvane::sdk::_quorin_notify* notify);
void append_skill(Values& out, const corvane::sdk::_quorin_param_skill& skill);
void append_context(Values& out, const corvane::sdk::_quorin_param_context* context);
void append_state(Values& out, const corvane::sdk::_quorin_param_state* state);
void append_response(Values& out, const corvane::sdk::_quorin_param_response* response);
void append_binder(Values& out, const corvane::sdk::_device_binder_info& binder);
void append_binders(Values& out, const corvane::sdk::_device_binder_info* binders,
                    std::int32_t count);
void append_profile(Values& out, const corvane::sdk::_device_profile* profile);
void append_text_list(Values& out, const char* const* items, std::int32_t count);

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
