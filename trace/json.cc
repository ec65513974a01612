// The JSON writer and a recursive-descent reader. The reader accepts exactly JSON (RFC 8259)
// and decodes \u escapes, surrogate pairs included, into UTF-8. RFC 8259 leaves an object with
// two members of one name to the reader; this one refuses it, since which of the two a
// program then uses is a matter of chance.
#include "trace/json.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace corvane::trace {
namespace {

// The length of the UTF-8 sequence that starts `bytes`, or 0 when it is malformed.
std::size_t sequence_length(std::string_view bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  std::size_t n = 0;
  std::uint32_t lowest = 0;
  if (b0 < 0x80) return b0 == 0 ? 0 : 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    lowest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    lowest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < n) return 0;
  std::uint32_t cp = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The index of a member whose key an earlier member has, or npos.
std::size_t duplicate_key(const Value& object) {
  const auto& members = object.members();
  // A record's objects are small; a hostile one may have a million members.
  if (members.size() <= 8) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (members[i].first == members[j].first) return i;
      }
    }
    return std::string::npos;
  }
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return members[a].first < members[b].first;
  });
  std::size_t first = std::string::npos;
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (members[order[i]].first == members[order[i - 1]].first) first = std::min(first, order[i]);
  }
  return first;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}
  Parser(std::string_view text, std::string_view member, const std::function<bool(Value&&)>& item)
      : s_(text), streamed_(member), item_(&item) {}

  std::optional<Value> document(std::string* error = nullptr) {
    auto v = value(0);
    skip_space();
    if (v && pos_ == s_.size()) return v;
    if (error != nullptr) {
      if (problem_.empty()) problem_ = "not JSON";
      *error = problem_ + " at byte " + std::to_string(pos_ + 1);
    }
    return std::nullopt;
  }

 private:
  void skip_space() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool take(char c) {
    skip_space();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // `depth`: the arrays and objects around the value.
  std::optional<Value> value(int depth) {
    skip_space();
    if (pos_ >= s_.size()) return std::nullopt;
    const char c = s_[pos_];
    if ((c == '{' || c == '[') && depth >= kJsonMaxDepth) {
      problem_ = "nested more than " + std::to_string(kJsonMaxDepth) + " deep";
      return std::nullopt;
    }
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      auto text = string();
      if (!text) return std::nullopt;
      return Value::string(std::move(*text));
    }
    if (literal("null")) return Value();
    if (literal("true")) return Value::boolean(true);
    if (literal("false")) return Value::boolean(false);
    return number();
  }

  std::optional<Value> object(int depth) {
    ++pos_;
    Value out = Value::object();
    if (take('}')) return out;
    std::vector<std::size_t> at;  // where each key begins
    do {
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
      at.push_back(pos_);
      auto key = string();
      if (!key || !take(':')) return std::nullopt;
      const bool streamed = item_ != nullptr && depth == 0 && *key == streamed_;
      auto v = streamed ? streamed_array(depth + 1) : value(depth + 1);
      if (!v) return std::nullopt;
      out.set(std::move(*key), std::move(*v));
    } while (take(','));
    if (!take('}')) return std::nullopt;
    if (const std::size_t twice = duplicate_key(out); twice != std::string::npos) {
      std::string shown;
      append_json_string(shown, out.members()[twice].first.substr(0, 40));
      problem_ = "a duplicate key " + shown;
      pos_ = at[twice];
      return std::nullopt;
    }
    return out;
  }

  // The streamed member: an array whose items go to item_, one at a time (any other value
  // is read as it is).
  std::optional<Value> streamed_array(int depth) {
    if (!take('[')) return value(depth);
    if (take(']')) return Value::array();
    do {
      auto v = value(depth + 1);
      if (!v || !(*item_)(std::move(*v))) return std::nullopt;
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return Value::array();
  }

  std::optional<Value> array(int depth) {
    ++pos_;
    Value out = Value::array();
    if (take(']')) return out;
    do {
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      out.push(std::move(*v));
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return out;
  }

  std::optional<std::uint32_t> hex4() {
    if (s_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::string> string() {
    ++pos_;
    std::string out;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      const auto u = static_cast<unsigned char>(c);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (u < 0x20) return std::nullopt;
      if (u < 0x80 && c != '\\') {
        // A run of plain ASCII goes in at once.
        std::size_t end = pos_ + 1;
        while (end < s_.size()) {
          const auto b = static_cast<unsigned char>(s_[end]);
          if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
          ++end;
        }
        out.append(s_.substr(pos_, end - pos_));
        pos_ = end;
        continue;
      }
      if (c != '\\') {
        const std::size_t n = sequence_length(s_.substr(pos_));
        if (n == 0) return std::nullopt;
        out.append(s_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      if (++pos_ >= s_.size()) return std::nullopt;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {
            if (!literal("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
            return std::nullopt;
          }
          append_utf8(out, *cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<Value> number() {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      return std::nullopt;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return std::nullopt;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) return std::nullopt;
    }
    return Value::number(std::string(s_.substr(start, pos_ - start)));
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string problem_;  // why the document is not read, when the reason is not plain syntax
  std::string_view streamed_;
  const std::function<bool(Value&&)>* item_ = nullptr;
};

// A number's text as an integer of type T: digits alone (and a sign), within T's range.
template <class T>
std::optional<T> integer_of(const std::string& text) {
  if (text.find_first_of(".eE") != std::string::npos) return std::nullopt;
  T n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) {
  return bytes.empty() ? 0 : sequence_length(bytes);
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    if (const auto b = static_cast<unsigned char>(bytes[0]); b != 0 && b < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t n = sequence_length(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs of bytes that need no escape go in at once.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c != '"' && c != '\\' && u >= 0x20) continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    if (u >= 0x20) {
      out += '\\';
      out += c;
    } else {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  out.append(text.substr(run));
  out += '"';
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.bool_ = b;
  return v;
}

Value Value::number(std::string text) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.text_ = std::move(text);
  return v;
}

Value Value::string(std::string text) {
  Value v;
  v.kind_ = Kind::kString;
  v.text_ = std::move(text);
  return v;
}

Value Value::array() {
  Value v;
  v.kind_ = Kind::kArray;
  return v;
}

Value Value::object() {
  Value v;
  v.kind_ = Kind::kObject;
  return v;
}

std::optional<std::int64_t> Value::to_int() const {
  if (kind_ != Kind::kNumber) return std::nullopt;
  return integer_of<std::int64_t>(text_);
}

std::optional<std::uint64_t> Value::to_uint() const {
  if (kind_ != Kind::kNumber) return std::nullopt;
  return integer_of<std::uint64_t>(text_);
}

double Value::as_double() const {
  return kind_ == Kind::kNumber ? std::strtod(text_.c_str(), nullptr) : 0.0;
}

const Value& Value::operator[](std::string_view key) const {
  static const Value kNone;
  for (const auto& [k, v] : members_) {
    if (k == key) return v;
  }
  return kNone;
}

bool Value::has(std::string_view key) const {
  for (const auto& member : members_) {
    if (member.first == key) return true;
  }
  return false;
}

void Value::dump_to(std::string& out) const {
  switch (kind_) {
    case Kind::kNull:
      out += "null";
      break;
    case Kind::kBool:
      out += bool_ ? "true" : "false";
      break;
    case Kind::kNumber:
      out += text_;
      break;
    case Kind::kString:
      append_json_string(out, text_);
      break;
    case Kind::kArray: {
      out += '[';
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        items_[i].dump_to(out);
      }
      out += ']';
      break;
    }
    case Kind::kObject: {
      out += '{';
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out += ',';
        append_json_string(out, members_[i].first);
        out += ':';
        members_[i].second.dump_to(out);
      }
      out += '}';
      break;
    }
  }
}

std::string Value::dump() const {
  std::string out;
  dump_to(out);
  return out;
}

bool Value::operator==(const Value& other) const {
  return kind_ == other.kind_ && bool_ == other.bool_ && text_ == other.text_ &&
         items_ == other.items_ && members_ == other.members_;
}

std::optional<Value> parse_json(std::string_view text, std::string* error) {
  return Parser(text).document(error);
}

std::optional<Value> parse_json_streaming(std::string_view text, std::string_view member,
                                          const std::function<bool(Value&&)>& item) {
  return Parser(text, member, item).document();
}

}  // namespace corvane::trace
