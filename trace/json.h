// A small JSON writer and reader for the trace's JSON Lines records and the tools that read
// them. The writer appends to a string with no allocation beyond the string's own growth; the
// reader parses one document into a tree of values and keeps numbers as their text, so a
// 64-bit integer reads back exactly. Pure functions and plain values: safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::trace {

// True when `bytes` is well-formed UTF-8 with no zero byte.
bool is_utf8(std::string_view bytes);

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
  std::int64_t as_int() const;
  std::uint64_t as_uint() const;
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

// Parses one JSON document (surrounding white space allowed); nullopt when it is not one.
std::optional<Value> parse_json(std::string_view text);

}  // namespace corvane::trace
