// A small JSON writer and reader for the trace's JSON Lines records and the tools that read
// them. The writer appends to a string with no allocation beyond the string's own growth; the
// reader parses one document into a tree of values and keeps numbers as their text, so a
// 64-bit integer reads back exactly. The reader is strict: exactly JSON, no object with two
// members of one name, nesting at most kJsonMaxDepth deep. Pure functions and plain values:
// safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::trace {

// The deepest nesting of arrays and objects the reader accepts (a scalar document is 0 deep,
// `[1]` is 1 deep).
inline constexpr int kJsonMaxDepth = 64;

// True when `bytes` is well-formed UTF-8 with no zero byte.
bool is_utf8(std::string_view bytes);
// The length of the well-formed UTF-8 sequence (not a zero byte) that begins `bytes`, or 0.
std::size_t utf8_sequence_length(std::string_view bytes);

// Appends `text` as a JSON string literal; the bytes must be valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

// A JSON value: null, bool, number (kept as its text), string, array or object. Object
// members keep their order of appearance.
class Value {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Value() = default;
  static Value boolean(bool b);
  static Value number(std::string text);
  static Value string(std::string text);
  static Value array();
  static Value object();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool as_bool() const { return kind_ == Kind::kBool && bool_; }
  // The number as an integer of 64 bits: nullopt for anything else, a number with a fraction
  // or an exponent ("1.5", "1e0") or one beyond the type's range included.
  std::optional<std::int64_t> to_int() const;
  std::optional<std::uint64_t> to_uint() const;
  // The same, 0 for anything that is not such an integer.
  std::int64_t as_int() const { return to_int().value_or(0); }
  std::uint64_t as_uint() const { return to_uint().value_or(0); }
  double as_double() const;
  // The text of a string, or the text of a number.
  const std::string& text() const { return text_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

  // The member called `key`, or a null value when there is none (or this is no object).
  const Value& operator[](std::string_view key) const;
  bool has(std::string_view key) const;

  void push(Value v) { items_.push_back(std::move(v)); }
  void set(std::string key, Value v) { members_.emplace_back(std::move(key), std::move(v)); }
  std::vector<std::pair<std::string, Value>>& members() { return members_; }

  // The value as compact JSON, members in their order.
  std::string dump() const;
  void dump_to(std::string& out) const;

  bool operator==(const Value& other) const;

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

// Parses one JSON document (surrounding white space allowed); nullopt when it is not one,
// with the reason in `*error` when `error` is given ("a duplicate key \"seq\" at byte 41").
std::optional<Value> parse_json(std::string_view text, std::string* error = nullptr);

// The same for a document whose top-level object has an array member `member` too large to
// keep as a tree: each of its items is handed to `item` as soon as it is read and not kept
// (the member reads back as an empty array). `item` returns false to stop (nullopt then).
std::optional<Value> parse_json_streaming(std::string_view text, std::string_view member,
                                          const std::function<bool(Value&&)>& item);

}  // namespace corvane::trace
