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
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// across the cut must go before the cut is made). A flat run of bytes, copied as it is; the
// appends are inline, as a crossing makes dozens of them.
class Values {
 public:
  // The items of the run, each a tag and its bytes (in the machine's own byte order: they are
  // read back only by append_json, in the same process).
  enum Item : char {
    kJson = 1,  // u32 size, then that much JSON text
    kInt,       // an int64
    kUint,      // a uint64
    kText,      // u8 TextForm, u64 the whole length, u32 size, then the bytes kept
    kKey,       // a member's name, first in its object: its address, u32 size
    kNextKey,   // a member's name after others
    kSeq,       // the record's sequence number, given when it is written
  };
  enum TextForm : char {
    kRaw = 0,    // the text itself, to be redacted when written
    kFinal = 1,  // already redacted
    kCut = 2,    // already redacted and cut: its first kTextLimit bytes
  };

  Values() = default;
  Values(Values&& other) noexcept { swap(other); }
  Values& operator=(Values&& other) noexcept {
    swap(other);
    return *this;
  }

  // JSON text as it stands: punctuation, member names, literals.
  Values& operator+=(std::string_view json) {
    append_json_text(json.data(), json.size());
    return *this;
  }
  Values& operator+=(char json) {
    append_json_text(&json, 1);
    return *this;
  }
  // A member's name, with the comma before it unless it is the first of its object. The name is
  // kept by its address: one of this library's literals, which live as long as the process.
  void key(std::string_view name, bool first) {
    open_json_ = kNone;
    const char* at = name.data();
    const auto size = static_cast<std::uint32_t>(name.size());
    room(1 + sizeof at + sizeof size);
    data_[size_] = first ? kKey : kNextKey;
    std::memcpy(data_.get() + size_ + 1, &at, sizeof at);
    std::memcpy(data_.get() + size_ + 1 + sizeof at, &size, sizeof size);
    size_ += 1 + sizeof at + sizeof size;
  }
  void seq() {
    open_json_ = kNone;
    room(1);
    data_[size_++] = kSeq;
  }
  void integer(std::int64_t value) { item(kInt, value); }
  void unsigned_integer(std::uint64_t value) { item(kUint, value); }
  void bytes(std::string_view bytes) {
    if (bytes.size() > kTextLimit) return long_bytes(bytes);
    text(kRaw, bytes.size(), bytes);
  }

  std::string_view data() const { return std::string_view(data_.get(), size_); }
  std::size_t size() const { return size_; }
  void clear() {
    size_ = 0;
    open_json_ = kNone;
  }
  void reserve(std::size_t bytes) {
    if (bytes > capacity_) grow(bytes - size_);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  void append_json_text(const char* text, std::size_t size) {
    std::uint32_t run = 0;
    if (open_json_ == kNone) {
      room(1 + sizeof run + size);
      data_[size_++] = kJson;
      open_json_ = size_;
      size_ += sizeof run;
    } else {
      room(size);
      std::memcpy(&run, data_.get() + open_json_, sizeof run);
    }
    run += static_cast<std::uint32_t>(size);
    std::memcpy(data_.get() + open_json_, &run, sizeof run);
    std::memcpy(data_.get() + size_, text, size);
    size_ += size;
  }
  template <class T>
  void item(Item tag, T value) {
    open_json_ = kNone;
    room(1 + sizeof value);
    data_[size_] = tag;
    std::memcpy(data_.get() + size_ + 1, &value, sizeof value);
    size_ += 1 + sizeof value;
  }
  void text(TextForm form, std::uint64_t whole, std::string_view kept) {
    open_json_ = kNone;
    const auto size = static_cast<std::uint32_t>(kept.size());
    room(2 + sizeof whole + sizeof size + kept.size());
    char* to = data_.get() + size_;
    to[0] = kText;
    to[1] = form;
    std::memcpy(to + 2, &whole, sizeof whole);
    std::memcpy(to + 2 + sizeof whole, &size, sizeof size);
    std::memcpy(to + 2 + sizeof whole + sizeof size, kept.data(), kept.size());
    size_ += 2 + sizeof whole + sizeof size + kept.size();
  }
  void room(std::size_t more) {
    if (capacity_ - size_ < more) grow(more);
  }
  void grow(std::size_t more);
  void long_bytes(std::string_view bytes);
  void swap(Values& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(open_json_, other.open_json_);
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // Where the size of the last run of JSON text is, while nothing has followed it.
  std::size_t open_json_ = kNone;
};

// Appends `values` as JSON, redacting every text with the secrets of `known`, with `seq` as its
// sequence number.
void append_json(std::string& out, std::string_view values, const Secret* known,
                 std::uint64_t seq = 0);

// Appends `{` ... `}` with comma-separated members to a record's values.
class JsonObject {
 public:
  explicit JsonObject(Values& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Starts a member; the caller appends its value. `name` is written as it is: a literal of
  // this library's, which needs no escaping (see Values::key).
  Values& key(std::string_view name) {
    out_.key(name, first_);
    first_ = false;
    return out_;
  }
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
