// Native records to trace JSON and back. Texts that are not valid UTF-8 keep their bytes as
// hex, so a trace round-trips every byte the vendor interface carried, known secrets and the
// bytes beyond a cut apart.
#include "trace/records.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "trace/secrets.h"

namespace corvane::trace {

namespace sdk = corvane::sdk;

namespace {

using Item = Values::Item;
using TextForm = Values::TextForm;

// Reads one value at `at` and moves `at` past it. The bytes are copied rather than read through a
// cast pointer, as the items of a run are packed with no padding and a value may start at any
// address. The caller must know that a whole T is left, since no length is checked here.
template <class T>
T take(std::string_view from, std::size_t& at) {
  T value;
  std::memcpy(&value, from.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

// Makes room for `more` bytes beyond size_. Doubling keeps the number of copies low over many
// small appends, and the sum covers a single large one: with size_ 100 and capacity_ 128, 50 more
// gives 256 bytes, while 300 more gives 400. A view taken from data() before this call no longer
// holds after it; open_json_ does, being an offset and not a pointer.
void Values::grow(std::size_t more) {
  const std::size_t capacity = std::max(size_ + more, 2 * capacity_);
  auto data = std::make_unique<char[]>(capacity);
  // A Values that has never grown has a null data_, which must not be passed to memcpy.
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

// A text within the limit is kept whole and redacted when written, as the redaction may make it
// longer or shorter. One beyond it is redacted now, if a secret is known, so that a secret
// across the cut does not leave half of itself in the bytes kept.
void Values::long_bytes(std::string_view bytes) {
  // Declared outside the branch because `kept` may be a view of it until text() has copied the
  // bytes.
  std::string scratch;
  std::string_view kept = bytes;
  if (const Secret* known = known_secrets()) kept = redact(bytes, scratch, known);
  // The limit is tested after the redaction, so a text that it shortened enough is stored whole as
  // kFinal. With no secret known, 70000 bytes become kCut with the first 65536 bytes and the
  // length 70000. Both forms tell append_text_json not to redact again.
  if (kept.size() > kTextLimit) {
    text(kCut, bytes.size(), kept.substr(0, kTextLimit));
  } else {
    text(kFinal, bytes.size(), kept);
  }
}

// The name and the value are separate items of the run, so key() must come first; the digits are
// made only in append_json.
void JsonObject::integer(std::string_view name, std::int64_t value) { key(name).integer(value); }

void JsonObject::unsigned_integer(std::string_view name, std::uint64_t value) {
  key(name).unsigned_integer(value);
}

// The literal goes in as JSON text, not as a kText item, so it is written without quotes and is
// never redacted.
void JsonObject::boolean(std::string_view name, bool value) {
  key(name) += value ? "true" : "false";
}

void JsonObject::text(std::string_view name, const char* value) { append_text(key(name), value); }

// A null pointer is recorded as null whatever `size` says, which keeps it apart from a text of no
// bytes. The size is explicit, so the data may hold zeros and needs none at its end.
void JsonObject::bytes(std::string_view name, const char* data, std::size_t size) {
  if (data == nullptr) {
    key(name) += "null";
  } else {
    append_bytes(key(name), std::string_view(data, size));
  }
}

void append_integer(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and its error code is not looked at. It writes no zero at the end, hence the append up to
  // `end`.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_unsigned(std::string& out, std::uint64_t value) {
  // The largest value, 18446744073709551615, has 20 digits and fits as well.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

namespace {

// Writes the bytes as a quoted string of lowercase hex, two digits each: the bytes 0x0a 0xff
// become "0aff".
void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t at = out.size();
  // The string is sized once for two digits a byte and the two quotes, then filled through a
  // pointer. The loop below must write exactly that many characters.
  out.resize(at + 2 * bytes.size() + 2);
  char* to = out.data() + at;
  *to++ = '"';
  for (char c : bytes) {
    // Made unsigned before the shift: where char is signed, a byte such as 0xff would be negative
    // and index before the start of kHex.
    const auto u = static_cast<unsigned char>(c);
    *to++ = kHex[u >> 4];
    *to++ = kHex[u & 15];
  }
  *to = '"';
}

// Secrets go first, so that one across the cut is not left half in the trace. A cut text is
// always hex: the cut may fall inside a UTF-8 sequence. `whole` is the length the text had.
void append_text_json(std::string& out, std::string_view kept, TextForm form, std::uint64_t whole,
                      const Secret* known) {
  std::string scratch;
  // Only a raw text still needs redacting; the other forms were redacted when they were copied.
  // `scratch` has to live as long as `text`, which may be a view of it.
  const std::string_view text = form == Values::kRaw ? redact(kept, scratch, known) : kept;
  // Both tests are needed. A text that is already cut is exactly kTextLimit bytes long, so its
  // size alone would not show the cut. A raw text starts within the limit, but redaction may
  // lengthen it past that, and then it is cut here; `whole` is still its length before the
  // redaction.
  if (form == Values::kCut || text.size() > kTextLimit) {
    out += "{\"bytes\":";
    append_hex(out, text.substr(0, kTextLimit));
    out += ",\"cut\":";
    append_unsigned(out, whole);
    out += '}';
  } else if (is_utf8(text)) {
    append_json_string(out, text);
  } else {
    out += "{\"bytes\":";
    append_hex(out, text);
    out += '}';
  }
}

}  // namespace

// Walks the run once, one tag and its bytes at a time, and appends the JSON each stands for. An
// object with the one member type 3 is the items kJson `{`, kKey, kInt 3, kJson `}` and comes out
// as {"type":3}. Each case must consume exactly what the matching append in Values stored, or the
// next byte taken for a tag would be the middle of a value.
void append_json(std::string& out, std::string_view values, const Secret* known,
                 std::uint64_t seq) {
  for (std::size_t at = 0; at < values.size();) {
    switch (values[at++]) {
      // Copied as it stands, neither escaped nor redacted. Any text that may hold a secret must
      // therefore be appended with Values::bytes, not with +=.
      case Values::kJson: {
        const auto size = take<std::uint32_t>(values, at);
        out.append(values.substr(at, size));
        at += size;
        break;
      }
      case Values::kInt:
        append_integer(out, take<std::int64_t>(values, at));
        break;
      case Values::kUint:
        append_unsigned(out, take<std::uint64_t>(values, at));
        break;
      case Values::kText: {
        const auto form = take<TextForm>(values, at);
        const auto whole = take<std::uint64_t>(values, at);
        const auto size = take<std::uint32_t>(values, at);
        append_text_json(out, values.substr(at, size), form, whole, known);
        at += size;
        break;
      }
      // The run holds only the tag; the number comes from the caller, so it need not be known when
      // the values are copied.
      case Values::kSeq:
        append_unsigned(out, seq);
        break;
      case Values::kKey:
      case Values::kNextKey: {
        // The tag is looked at before take() moves `at`; afterwards values[at - 1] would be a byte
        // of the name's address.
        out += values[at - 1] == Values::kKey ? "\"" : ",\"";
        // The run holds the address of the name, not its characters, so it can be read only in the
        // process that made it and while the name is still there. The address is taken in a
        // statement of its own because it lies before the size in the run.
        const auto name = take<const char*>(values, at);
        out.append(name, take<std::uint32_t>(values, at));
        out += "\":";
        break;
      }
      default:
        return;  // not a run Values made: nothing more of it is trusted
    }
  }
}

// The text ends at its first zero. Null becomes the literal null, so that Rebuild::text can give
// back a null pointer rather than an empty string.
void append_text(Values& out, const char* value) {
  if (value == nullptr) {
    out += "null";
  } else {
    out.bytes(value);
  }
}

void append_bytes(Values& out, std::string_view bytes) { out.bytes(bytes); }

// The search stops at `size`, so a field with no zero in it is not read past its end and is
// recorded whole. An 8-byte field that holds "ab" and a zero gives 2 bytes; what follows the zero
// is not recorded.
void append_field(Values& out, const char* field, std::size_t size) {
  const void* zero = std::memchr(field, 0, size);
  const std::size_t n = zero != nullptr ? static_cast<const char*>(zero) - field : size;
  out.bytes(std::string_view(field, n));
}

// Takes the array by reference so that N is the field's real size; a pointer would have lost it.
template <std::size_t N>
void field(JsonObject& o, std::string_view name, const char (&value)[N]) {
  append_field(o.key(name), value, N);
}

void append_device_info(Values& out, const sdk::_device_info* info) {
  if (info == nullptr) {
    out += "null";
    return;
  }
  // The object's closing brace is appended when `o` is destroyed, so it must live until the last
  // member is in and nothing that belongs after the object may be appended before then.
  JsonObject o(out);
  o.text("platform_name", info->platform_name);
  o.text("sn", info->sn);
  // The license is a secret of the device: a trace keeps its length only.
  if (info->license == nullptr) {
    // null keeps a missing license apart from an empty one, which is recorded as 0.
    o.key("license_length") += "null";
  } else {
    o.unsigned_integer("license_length", std::strlen(info->license));
  }
  o.integer("product_id", info->product_id);
  o.integer("key_version", info->key_version);
  o.integer("hardware_version", info->hardware_version);
  o.integer("run_mode", info->run_mode);
  o.text("appid", info->appid);
}

// Of each callback only its presence is recorded, as true or false. The addresses would mean
// nothing in another process.
void append_notify(Values& out, const sdk::_device_notify* notify) {
  if (notify == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  o.boolean("on_net_status_changed", notify->on_net_status_changed != nullptr);
  o.boolean("on_login_complete", notify->on_login_complete != nullptr);
  o.boolean("on_logout_complete", notify->on_logout_complete != nullptr);
  o.boolean("on_nickname_update", notify->on_nickname_update != nullptr);
  o.boolean("on_avatar_update", notify->on_avatar_update != nullptr);
  o.boolean("on_binder_list_change", notify->on_binder_list_change != nullptr);
  o.boolean("on_binder_verify", notify->on_binder_verify != nullptr);
  o.boolean("on_qr_code_refresh", notify->on_qr_code_refresh != nullptr);
  o.boolean("reserved_64", notify->reserved_64 != nullptr);
}

void append_init_path(Values& out, const sdk::_device_init_path* path) {
  if (path == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  o.text("localfolder", path->localfolder);
  o.unsigned_integer("size_limit", path->size_limit);
}

void append_service(Values& out, const sdk::_quorin_callback* callback) {
  if (callback == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  o.boolean("on_request_callback", callback->on_request_callback != nullptr);
  o.boolean("on_net_delay_callback", callback->on_net_delay_callback != nullptr);
}

void append_service_notify(Values& out, const sdk::_quorin_notify* notify) {
  if (notify == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  o.boolean("reserved_0", notify->reserved_0 != nullptr);
  o.boolean("reserved_8", notify->reserved_8 != nullptr);
}

void append_skill(Values& out, const sdk::_quorin_param_skill& skill) {
  JsonObject o(out);
  o.text("name", skill.name);
  o.text("id", skill.id);
  o.integer("type", skill.type);
}

namespace {

// The context as sent, or (without its skill, which corvane never reads) as received.
void append_context_fields(JsonObject& o, const sdk::_quorin_param_context& context) {
  o.text("id", context.id);
  o.unsigned_integer("speak_timeout", context.speak_timeout);
  o.unsigned_integer("silent_timeout", context.silent_timeout);
  o.unsigned_integer("voice_request_begin", context.voice_request_begin);
  o.unsigned_integer("voice_request_end", context.voice_request_end);
  o.integer("wakeup_profile", context.wakeup_profile);
  o.integer("wakeup_type", context.wakeup_type);
  o.text("wakeup_word", context.wakeup_word);
  o.unsigned_integer("request_param", context.request_param);
  o.integer("local_tts_version", context.local_tts_version);
}

}  // namespace

void append_context(Values& out, const sdk::_quorin_param_context* context) {
  if (context == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  append_context_fields(o, *context);
  // key() returns the Values that `o` itself writes to, so the nested object lands right after its
  // name and is closed before append_skill returns.
  append_skill(o.key("skill_info"), context->skill_info);
}

void append_state(Values& out, const sdk::_quorin_param_state* state) {
  if (state == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  append_skill(o.key("skill_info"), state->skill_info);
  o.unsigned_integer("play_state", state->play_state);
  o.text("play_id", state->play_id);
  o.text("play_content", state->play_content);
  o.unsigned_integer("play_offset", state->play_offset);
  o.unsigned_integer("play_mode", state->play_mode);
  o.unsigned_integer("resource_type", state->resource_type);
  o.text("resource_name", state->resource_name);
  o.text("performer", state->performer);
  o.text("collection", state->collection);
  o.text("cover_url", state->cover_url);
  o.integer("volume", state->volume);
  o.integer("brightness", state->brightness);
}

namespace {

void append_resource(Values& out, const sdk::_quorin_param_resource& r) {
  JsonObject o(out);
  o.integer("format", r.format);
  o.text("id", r.id);
  o.text("content", r.content);
  o.integer("play_count", r.play_count);
  o.unsigned_integer("offset", r.offset);
  o.text("extend_buffer", r.extend_buffer);
}

// Writes the groups as an array of objects, each with its own count and array. `groups` must point
// to `count` groups unless it is null, and each non-null `resources` to resources_size items. A
// null array is written as null; its count is a member of its own, so the pair of null and a count
// other than zero is kept for the reader.
void append_groups(Values& out, const sdk::_quorin_param_res_group* groups, std::uint32_t count) {
  if (groups == nullptr) {
    out += "null";
    return;
  }
  out += '[';
  for (std::uint32_t g = 0; g < count; ++g) {
    if (g > 0) out += ',';
    // One object for each turn of the loop: its brace is closed at the end of the turn, also when
    // the turn ends early with `continue`. The closing bracket after the loop thus always follows
    // a complete object.
    JsonObject o(out);
    o.unsigned_integer("resources_size", groups[g].resources_size);
    // `list` is the same Values as `out`, now placed after the name. Everything up to the matching
    // bracket must be appended before `o` gets another member.
    Values& list = o.key("resources");
    if (groups[g].resources == nullptr) {
      list += "null";
      continue;
    }
    list += '[';
    for (std::uint32_t i = 0; i < groups[g].resources_size; ++i) {
      if (i > 0) list += ',';
      append_resource(list, groups[g].resources[i]);
    }
    list += ']';
  }
  out += ']';
}

}  // namespace

void append_response(Values& out, const sdk::_quorin_param_response* response) {
  if (response == nullptr) {
    out += "null";
    return;
  }
  const sdk::_quorin_param_response& r = *response;
  JsonObject o(out);
  append_skill(o.key("skill_info"), r.skill_info);
  append_skill(o.key("last_skill_info"), r.last_skill_info);
  o.integer("error_code", r.error_code);
  field(o, "voice_id", r.voice_id);
  {
    // The inner block ends the context object here. Without it the brace would be appended only
    // when the function returns, and the members below would end up inside the context.
    JsonObject context(o.key("context"));
    append_context_fields(context, r.context);
  }
  o.text("request_text", r.request_text);
  o.integer("response_type", r.response_type);
  o.text("response_data", r.response_data);
  o.text("intent_info", r.intent_info);
  o.unsigned_integer("resource_groups_size", r.resource_groups_size);
  // The count is written beside the array as well, since ResponseRecord checks one against the
  // other.
  append_groups(o.key("resource_groups"), r.resource_groups, r.resource_groups_size);
  o.unsigned_integer("has_more_playlist", r.has_more_playlist);
  o.unsigned_integer("has_history_playlist", r.has_history_playlist);
  o.unsigned_integer("is_recovery", r.is_recovery);
  o.unsigned_integer("is_notify", r.is_notify);
  o.integer("wakeup_flag", r.wakeup_flag);
  o.integer("play_behavior", r.play_behavior);
  o.integer("resource_list_type", r.resource_list_type);
  o.text("rsp_text", r.rsp_text);
  o.unsigned_integer("control_id", r.control_id);
  o.text("control_value", r.control_value);
  o.unsigned_integer("has_more_playlist_up", r.has_more_playlist_up);
}

void append_binder(Values& out, const sdk::_device_binder_info& binder) {
  JsonObject o(out);
  field(o, "user_name", binder.user_name);
  field(o, "nick_name", binder.nick_name);
  field(o, "head_url", binder.head_url);
  o.integer("gender", binder.gender);
  o.integer("type", binder.type);
}

// The count is signed: zero or a negative one gives an empty array, while a null pointer gives
// null.
void append_binders(Values& out, const sdk::_device_binder_info* binders, std::int32_t count) {
  if (binders == nullptr) {
    out += "null";
    return;
  }
  out += '[';
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    append_binder(out, binders[i]);
  }
  out += ']';
}

void append_profile(Values& out, const sdk::_device_profile* profile) {
  if (profile == nullptr) {
    out += "null";
    return;
  }
  JsonObject o(out);
  field(o, "default_device_name", profile->default_device_name);
  field(o, "default_head_url", profile->default_head_url);
  field(o, "device_name", profile->device_name);
  field(o, "head_url", profile->head_url);
}

// An entry may itself be null and then keeps its place in the array: "a" followed by a null
// pointer is written as ["a",null].
void append_text_list(Values& out, const char* const* items, std::int32_t count) {
  if (items == nullptr) {
    out += "null";
    return;
  }
  out += '[';
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    append_text(out, items[i]);
  }
  out += ']';
}

// ---- JSON to native ----

namespace {

// Returns 0 to 15, or -1 for any other character. Capitals are accepted too, although append_hex
// writes only small letters.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A fixed field holds at most N bytes (N when the vendor left no zero in it, as the writer
// then records the whole field); the copy keeps its last byte for the zero.
template <std::size_t N>
void copy_field(char (&out)[N], const Value& v, std::string_view name, Rebuild& rebuild) {
  // Null, a missing member and an earlier failure all give no bytes here, and so an empty field.
  const std::string text = rebuild.bytes(v, name).value_or(std::string());
  if (text.size() > N) {
    rebuild.fail(std::string(name) + " has " + std::to_string(text.size()) +
                 " bytes, more than its field's " + std::to_string(N));
    return;
  }
  // A text of exactly N bytes is accepted but loses its last one. With N = 32, texts of 31 and of
  // 32 bytes both leave 31 bytes and the zero, and one of 33 bytes has already failed above.
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(out, n);
  out[n] = '\0';
}

}  // namespace

// The part of number() that does not depend on T. `low` is signed and `high` unsigned so that one
// pair can hold the range of any type up to 64 bits. On success both outputs are set and number()
// uses the one that matches T's sign. False without a failure means null or an earlier problem;
// number() then returns zero.
bool Rebuild::integer(const Value& v, std::string_view field, std::int64_t low, std::uint64_t high,
                      std::int64_t& signed_out, std::uint64_t& unsigned_out) {
  if (!ok() || v.is_null()) return false;
  // The comparison with `high` is between a signed and an unsigned value; cmp_less_equal compares
  // the numbers themselves, so -1 is not taken for a huge one.
  if (const auto s = v.to_int(); s && *s >= low && std::cmp_less_equal(*s, high)) {
    signed_out = *s;
    unsigned_out = static_cast<std::uint64_t>(*s);
    return true;
  }
  // For values above the signed range, such as 18446744073709551615 in a uint64 field. The cast to
  // signed_out does not keep such a value, but number() reads unsigned_out for an unsigned type.
  if (const auto u = v.to_uint(); u && *u <= high && low >= 0) {
    signed_out = static_cast<std::int64_t>(*u);
    unsigned_out = *u;
    return true;
  }
  // Shortened so that a large object or text in the place of a number does not fill the message.
  // For a uint8 field that holds 300 it reads "is 300, not an integer from 0 to 255".
  std::string shown = v.dump().substr(0, 40);
  fail(std::string(field) + " is " + shown + ", not an integer from " + std::to_string(low) +
       " to " + std::to_string(high));
  return false;
}

// Undoes append_text_json: a string gives its text, an object its decoded hex. Of a cut text only
// the bytes kept come back; the length in "cut" must be a number but is not used. An object with
// any other member is refused.
std::optional<std::string> Rebuild::bytes(const Value& v, std::string_view field) {
  if (!ok() || v.is_null()) return std::nullopt;
  if (v.kind() == Value::Kind::kString) return v.text();
  const Value& hex = v["bytes"];
  // A text the tracer cut carries its whole length beside the bytes it kept.
  const bool cut = v.kind() == Value::Kind::kObject && v.members().size() == 2 &&
                   v["cut"].kind() == Value::Kind::kNumber;
  // The even length lets the loop below read hex.text()[i + 1] without a test of its own.
  if (v.kind() == Value::Kind::kObject && (v.members().size() == 1 || cut) &&
      hex.kind() == Value::Kind::kString && hex.text().size() % 2 == 0) {
    std::string out;
    out.reserve(hex.text().size() / 2);
    for (std::size_t i = 0; i < hex.text().size(); i += 2) {
      const int hi = hex_digit(hex.text()[i]);
      const int lo = hex_digit(hex.text()[i + 1]);
      // Leaving early makes `out` shorter than the hex calls for, which the test after the loop
      // turns into a failure. "41zz" decodes one byte, and 1 * 2 is not 4.
      if (hi < 0 || lo < 0) break;
      out += static_cast<char>(hi * 16 + lo);
    }
    if (out.size() * 2 == hex.text().size()) return out;
  }
  fail(std::string(field) + " is not a text (a string, null or {\"bytes\":\"<hex>\"})");
  return std::nullopt;
}

const char* Rebuild::text(const Value& v, std::string_view field) {
  auto t = bytes(v, field);
  if (!t) return nullptr;
  // texts_ is a deque because adding at its end does not move the strings already in it. In a
  // vector, growth would move them, and the characters of a short string may lie inside the string
  // object, so pointers given out earlier would dangle.
  return texts_.emplace_back(std::move(*t)).c_str();
}

// Returns a reference into `array`, or to an empty list on null or failure, so callers can loop
// over the result without a test. `array` must outlive the use of the result.
const std::vector<Value>& Rebuild::counted(const Value& array, std::uint64_t count,
                                           std::string_view field) {
  // Static, as a reference to it is returned.
  static const std::vector<Value> kNone;
  if (!ok() || array.is_null()) return kNone;
  if (array.kind() != Value::Kind::kArray) {
    fail(std::string(field) + " is not an array");
    return kNone;
  }
  if (array.items().size() != count) {
    fail(std::string(field) + " has " + std::to_string(array.items().size()) +
         " items, its count says " + std::to_string(count));
    return kNone;
  }
  return array.items();
}

// Keeps only the first problem; later ones are often just its consequence. `problem` must not be
// empty, because ok() asks only whether problem_ is.
void Rebuild::fail(std::string problem) {
  if (ok()) problem_ = std::move(problem);
}

sdk::_device_binder_info binder_from(const Value& v, Rebuild& rebuild) {
  // Zeroed first: copy_field leaves its field untouched when the text is too long, and the record
  // is returned even then. The caller has to ask rebuild.ok() before using it.
  sdk::_device_binder_info b{};
  copy_field(b.user_name, v["user_name"], "user_name", rebuild);
  copy_field(b.nick_name, v["nick_name"], "nick_name", rebuild);
  copy_field(b.head_url, v["head_url"], "head_url", rebuild);
  b.gender = rebuild.number<std::int32_t>(v["gender"], "gender");
  b.type = rebuild.number<std::int32_t>(v["type"], "type");
  return b;
}

std::vector<sdk::_device_binder_info> binders_from(const Value& v, std::uint64_t count,
                                                   Rebuild& rebuild) {
  std::vector<sdk::_device_binder_info> out;
  // A problem in one item does not end the loop; the items after it are added with zero values.
  // The size of the result therefore does not tell whether the reading succeeded.
  for (const Value& item : rebuild.counted(v, count, "binders")) {
    out.push_back(binder_from(item, rebuild));
  }
  return out;
}

sdk::_device_profile profile_from(const Value& v, Rebuild& rebuild) {
  sdk::_device_profile p{};
  copy_field(p.default_device_name, v["default_device_name"], "default_device_name", rebuild);
  copy_field(p.default_head_url, v["default_head_url"], "default_head_url", rebuild);
  copy_field(p.device_name, v["device_name"], "device_name", rebuild);
  copy_field(p.head_url, v["head_url"], "head_url", rebuild);
  return p;
}

// The two pointers point into the texts kept by `rebuild`, so the skill may be copied freely but
// must not be used after `rebuild` is gone.
sdk::_quorin_param_skill skill_from(const Value& v, Rebuild& rebuild) {
  sdk::_quorin_param_skill s{};
  s.name = rebuild.text(v["name"], "skill name");
  s.id = rebuild.text(v["id"], "skill id");
  s.type = rebuild.number<std::int32_t>(v["type"], "skill type");
  return s;
}

sdk::_quorin_param_context context_from(const Value& v, Rebuild& rebuild) {
  sdk::_quorin_param_context c{};
  c.id = rebuild.text(v["id"], "context id");
  c.speak_timeout = rebuild.number<std::uint32_t>(v["speak_timeout"], "speak_timeout");
  c.silent_timeout = rebuild.number<std::uint32_t>(v["silent_timeout"], "silent_timeout");
  c.voice_request_begin =
      rebuild.number<std::uint8_t>(v["voice_request_begin"], "voice_request_begin");
  c.voice_request_end = rebuild.number<std::uint8_t>(v["voice_request_end"], "voice_request_end");
  // For an enumeration, number() checks the range of the underlying type, not the list of
  // enumerators, so a value that the enumeration does not name is passed on as it is.
  c.wakeup_profile =
      rebuild.number<sdk::_quorin_wakeup_profile>(v["wakeup_profile"], "wakeup_profile");
  c.wakeup_type = rebuild.number<sdk::_quorin_wakeup_type>(v["wakeup_type"], "wakeup_type");
  c.wakeup_word = rebuild.text(v["wakeup_word"], "wakeup_word");
  c.request_param = rebuild.number<std::uint64_t>(v["request_param"], "request_param");
  c.local_tts_version = rebuild.number<std::int32_t>(v["local_tts_version"], "local_tts_version");
  // The context inside a response is written without this member. It then reads as null, and the
  // skill has null texts and type 0.
  c.skill_info = skill_from(v["skill_info"], rebuild);
  return c;
}

namespace {

sdk::_quorin_param_resource resource_from(const Value& r, Rebuild& rebuild) {
  sdk::_quorin_param_resource res{};
  res.format = rebuild.number<sdk::_quorin_resource_format>(r["format"], "format");
  res.id = rebuild.text(r["id"], "resource id");
  res.content = rebuild.text(r["content"], "content");
  res.play_count = rebuild.number<std::int32_t>(r["play_count"], "play_count");
  res.offset = rebuild.number<std::uint64_t>(r["offset"], "offset");
  res.extend_buffer = rebuild.text(r["extend_buffer"], "extend_buffer");
  return res;
}

}  // namespace

// The arrays are rebuilt first, from their items; each count is checked against its array
// and the native record carries the number of items rebuilt.
ResponseRecord::ResponseRecord(const Value& v) {
  // All texts of the response go into this one Rebuild, a member of the same object, so they live
  // exactly as long as record_ and one problem covers the whole record.
  Rebuild& b = rebuild_;
  const Value& groups = v["resource_groups"];
  const auto groups_size =
      b.number<std::uint32_t>(v["resource_groups_size"], "resource_groups_size");
  for (const Value& g : b.counted(groups, groups_size, "resource_groups")) {
    const Value& resources = g["resources"];
    const auto size = b.number<std::uint32_t>(g["resources_size"], "resources_size");
    // `list` is used only within this turn, as the next emplace_back may move the inner vectors.
    auto& list = resources_.emplace_back();
    for (const Value& r : b.counted(resources, size, "resources")) {
      list.push_back(resource_from(r, b));
    }
    sdk::_quorin_param_res_group group{};
    // Taken once the list is full, since push_back may move its items. Later growth of resources_
    // moves the inner vectors but not the items they own, so the pointer stays good.
    group.resources = resources.is_null() ? nullptr : list.data();
    // With a null array the recorded count is kept as it was, even if it is not zero, so the
    // replayed record shows the same mismatch.
    group.resources_size = resources.is_null() ? size : static_cast<std::uint32_t>(list.size());
    groups_.push_back(group);
  }
  sdk::_quorin_param_response& r = record_;
  r.skill_info = skill_from(v["skill_info"], b);
  r.last_skill_info = skill_from(v["last_skill_info"], b);
  r.error_code = b.number<std::int32_t>(v["error_code"], "error_code");
  copy_field(r.voice_id, v["voice_id"], "voice_id", b);
  r.context = context_from(v["context"], b);
  r.request_text = b.text(v["request_text"], "request_text");
  r.response_type = b.number<sdk::_quorin_response_type>(v["response_type"], "response_type");
  r.response_data = b.text(v["response_data"], "response_data");
  r.intent_info = b.text(v["intent_info"], "intent_info");
  // Set only after the loop above has added the last group; an address taken earlier could be lost
  // when groups_ grows.
  r.resource_groups = groups.is_null() ? nullptr : groups_.data();
  r.resource_groups_size =
      groups.is_null() ? groups_size : static_cast<std::uint32_t>(groups_.size());
  r.has_more_playlist = b.number<std::uint8_t>(v["has_more_playlist"], "has_more_playlist");
  r.has_history_playlist =
      b.number<std::uint8_t>(v["has_history_playlist"], "has_history_playlist");
  r.is_recovery = b.number<std::uint8_t>(v["is_recovery"], "is_recovery");
  r.is_notify = b.number<std::uint8_t>(v["is_notify"], "is_notify");
  r.wakeup_flag = b.number<sdk::_quorin_wakeup_flag>(v["wakeup_flag"], "wakeup_flag");
  r.play_behavior = b.number<sdk::_quorin_playlist_action>(v["play_behavior"], "play_behavior");
  r.resource_list_type = b.number<std::int32_t>(v["resource_list_type"], "resource_list_type");
  r.rsp_text = b.text(v["rsp_text"], "rsp_text");
  r.control_id = b.number<std::uint32_t>(v["control_id"], "control_id");
  r.control_value = b.text(v["control_value"], "control_value");
  r.has_more_playlist_up =
      b.number<std::uint8_t>(v["has_more_playlist_up"], "has_more_playlist_up");
  // After a problem, record() gives an all-zero record rather than one filled up to the bad
  // member. problem() still names what was wrong.
  if (!b.ok()) record_ = {};
}

}  // namespace corvane::trace
