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
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// JSON to native, strictly: what the tracing library cannot have written is refused. A
// Rebuild reads the values of one record and keeps the texts that the native records rebuilt
// from it point into. The first problem it meets is kept, naming the field; every value read
// after it is zero, so a caller reads a whole record, then asks ok(). Missing members read as
// null, and null as 0 for a number.
class Rebuild {
 public:
  // A number as the native integer or enumeration type T: an integer within T's range.
  template <class T>
  T number(const Value& v, std::string_view field);
  // A text's bytes, nullopt for null: a string, or {"bytes":"<hex>"} with pairs of hex digits.
  std::optional<std::string> bytes(const Value& v, std::string_view field);
  // A pointer to a zero-terminated copy of the text, or null for null; it lives as long as
  // this Rebuild.
  const char* text(const Value& v, std::string_view field);
  // A length that goes with `text` (as read by text()), cut to the bytes recorded and their
  // zero: a vendor may pass a longer one (the writer records a text to its zero), but what
  // the host is handed holds no more.
  template <class T>
  T length(const Value& v, const char* text, std::string_view field);
  // The items of an array that comes with a count. Null (no array, whatever the count) gives
  // none; otherwise the count must be the number of items.
  const std::vector<Value>& counted(const Value& array, std::uint64_t count,
                                    std::string_view field);

  void fail(std::string problem);
  bool ok() const { return problem_.empty(); }
  // What is wrong with the record, "" when nothing is.
  const std::string& problem() const { return problem_; }

 private:
  bool integer(const Value& v, std::string_view field, std::int64_t low, std::uint64_t high,
               std::int64_t& signed_out, std::uint64_t& unsigned_out);

  std::deque<std::string> texts_;
  std::string problem_;
};

template <class T>
T Rebuild::number(const Value& v, std::string_view field) {
  using N = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                        std::type_identity<T>>::type;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  const auto low = static_cast<std::int64_t>(std::numeric_limits<N>::min());
  const auto high = static_cast<std::uint64_t>(std::numeric_limits<N>::max());
  if (!integer(v, field, low, high, s, u)) return T{};
  return static_cast<T>(std::is_signed_v<N> ? static_cast<N>(s) : static_cast<N>(u));
}

template <class T>
T Rebuild::length(const Value& v, const char* text, std::string_view field) {
  const T n = number<T>(v, field);
  // A null text with a length is the vendor's to explain; the host reads no byte of it.
  if (text == nullptr) return n;
  const std::uint64_t most = std::strlen(text) + 1;
  return std::cmp_greater(n, most) ? static_cast<T>(most) : n;
}

corvane::sdk::_device_binder_info binder_from(const Value& v, Rebuild& rebuild);
// The binders of an array that comes with a count (see Rebuild::counted).
std::vector<corvane::sdk::_device_binder_info> binders_from(const Value& v, std::uint64_t count,
                                                            Rebuild& rebuild);
corvane::sdk::_device_profile profile_from(const Value& v, Rebuild& rebuild);
corvane::sdk::_quorin_param_skill skill_from(const Value& v, Rebuild& rebuild);
corvane::sdk::_quorin_param_context context_from(const Value& v, Rebuild& rebuild);

// A response record rebuilt from its JSON, with everything its pointers point at; problem()
// says what is wrong with the JSON ("" when nothing is).
class ResponseRecord {
 public:
  explicit ResponseRecord(const Value& v);
  ResponseRecord(const ResponseRecord&) = delete;
  ResponseRecord& operator=(const ResponseRecord&) = delete;
  const corvane::sdk::_quorin_param_response& record() const { return record_; }
  const std::string& problem() const { return rebuild_.problem(); }

 private:
  Rebuild rebuild_;
  std::vector<std::vector<corvane::sdk::_quorin_param_resource>> resources_;
  std::vector<corvane::sdk::_quorin_param_res_group> groups_;
  corvane::sdk::_quorin_param_response record_{};
};

}  // namespace corvane::trace
