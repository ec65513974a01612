// Fuzzes the reading of traces: the fuzzer's bytes are a trace file, read as corvane-trace and
// the stand-in's replay read one. Every line also goes through the strict JSON reader alone
// (whole and streaming one member), through the escapes that make a trace's text safe to
// show, and every value of every record it accepts through each Rebuild function.
//
// What must hold: no crash and no allocation beyond the input's measure (the test run sets
// -malloc_limit_mb); every line refused is named by its number; what the reader accepts
// reads back the same once written again: a JSON value dumped and parsed, a trace of the
// accepted records, and each native record a Rebuild accepted, written by the writer and
// rebuilt.
//
// Input: the whole of it is the trace.
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "trace/json.h"
#include "trace/records.h"
#include "trace/secrets.h"
#include "trace/terminal.h"
#include "trace/trace_file.h"

namespace corvane::fuzzing {
namespace {

namespace sdk = corvane::sdk;
using trace::Rebuild;
using trace::Value;

// The lines as std::getline splits them: at each '\n', the last one only when it holds bytes.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// --- JSON alone ----------------------------------------------------------------------------

void check_json(std::string_view line) {
  std::string error;
  const std::optional<Value> v = trace::parse_json(line, &error);
  if (!v) {
    CHECK(!error.empty(), "a refused document has a reason: [" + hex(line.substr(0, 80)) + "]");
    return;
  }
  const std::string dumped = v->dump();
  const std::optional<Value> again = trace::parse_json(dumped);
  CHECK(again && *again == *v, "a value dumped reads back the same: " + dumped.substr(0, 200));
  CHECK(again->dump() == dumped, "a value dumped twice is dumped the same");
  CHECK(trace::is_utf8(dumped), "a dump is UTF-8 without zero bytes");

  // Streaming a member gives its items one by one and reads the rest the same.
  if (v->kind() != Value::Kind::kObject) return;
  for (const auto& [key, member] : v->members()) {
    if (member.kind() != Value::Kind::kArray) continue;
    std::vector<Value> items;
    const auto streamed = trace::parse_json_streaming(line, key, [&](Value&& item) {
      items.push_back(std::move(item));
      return true;
    });
    CHECK(streamed.has_value(), "a document read whole is read streaming " + key);
    CHECK(items == member.items(), "the items streamed are the member's");
    CHECK((*streamed)[key].kind() == Value::Kind::kArray && (*streamed)[key].items().empty(),
          "the member streamed reads back empty");
    break;
  }
}

// --- Text shown ------------------------------------------------------------------------------

void check_shown(std::string_view line) {
  const std::string shown = trace::printable(line);
  CHECK(trace::is_utf8(shown), "printable text is UTF-8");
  for (const char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    CHECK(b >= 0x20 && b != 0x7f, "printable text holds no control byte");
  }
  // C1 controls and the direction overrides are escaped too.
  for (std::string_view bad : {"\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xef\xbf\xbe"}) {
    CHECK(shown.find(bad) == std::string::npos, "printable text holds [" + hex(bad) + "]");
  }
  const bool plain = std::all_of(line.begin(), line.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7f && c != '\\'; });
  if (plain) CHECK(shown == line, "plain text shows as it is");
  const std::string svg = trace::svg_text(line);
  CHECK(svg.find_first_of("<>\"") == std::string::npos, "SVG text escapes < > \"");
  for (size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1)) {
    const std::string_view rest = std::string_view(svg).substr(at);
    CHECK(rest.starts_with("&lt;") || rest.starts_with("&gt;") || rest.starts_with("&amp;") ||
              rest.starts_with("&quot;"),
          "an & in SVG text begins an entity");
  }
}

// --- The native records, rebuilt, written and rebuilt again ------------------------------

// A C string's value: null apart from every text.
std::optional<std::string_view> text_value(const char* s) {
  if (s == nullptr) return std::nullopt;
  return std::string_view(s);
}
std::string_view field_value(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

#define SAME_TEXT(a, b, what) \
  CHECK(text_value(a) == text_value(b), std::string(what) + " rebuilt otherwise")
#define SAME_FIELD(a, b, what)                                  \
  CHECK(field_value(a, sizeof(a)) == field_value(b, sizeof(b)), \
        std::string(what) + " rebuilt otherwise")
#define SAME(a, b, what) CHECK((a) == (b), std::string(what) + " rebuilt otherwise")

void same_skill(const sdk::_quorin_param_skill& a, const sdk::_quorin_param_skill& b) {
  SAME_TEXT(a.name, b.name, "skill name");
  SAME_TEXT(a.id, b.id, "skill id");
  SAME(a.type, b.type, "skill type");
}

// The context inside a response is written without its skill, which corvane never reads.
void same_context(const sdk::_quorin_param_context& a, const sdk::_quorin_param_context& b,
                  bool with_skill) {
  SAME_TEXT(a.id, b.id, "context id");
  SAME(a.speak_timeout, b.speak_timeout, "speak_timeout");
  SAME(a.silent_timeout, b.silent_timeout, "silent_timeout");
  SAME(a.voice_request_begin, b.voice_request_begin, "voice_request_begin");
  SAME(a.voice_request_end, b.voice_request_end, "voice_request_end");
  SAME(a.wakeup_profile, b.wakeup_profile, "wakeup_profile");
  SAME(a.wakeup_type, b.wakeup_type, "wakeup_type");
  SAME_TEXT(a.wakeup_word, b.wakeup_word, "wakeup_word");
  SAME(a.request_param, b.request_param, "request_param");
  SAME(a.local_tts_version, b.local_tts_version, "local_tts_version");
  if (with_skill) same_skill(a.skill_info, b.skill_info);
}

void same_binder(const sdk::_device_binder_info& a, const sdk::_device_binder_info& b) {
  SAME_FIELD(a.user_name, b.user_name, "user_name");
  SAME_FIELD(a.nick_name, b.nick_name, "nick_name");
  SAME_FIELD(a.head_url, b.head_url, "head_url");
  SAME(a.gender, b.gender, "gender");
  SAME(a.type, b.type, "binder type");
}

void same_profile(const sdk::_device_profile& a, const sdk::_device_profile& b) {
  SAME_FIELD(a.default_device_name, b.default_device_name, "default_device_name");
  SAME_FIELD(a.default_head_url, b.default_head_url, "default_head_url");
  SAME_FIELD(a.device_name, b.device_name, "device_name");
  SAME_FIELD(a.head_url, b.head_url, "head_url");
}

void same_resource(const sdk::_quorin_param_resource& a, const sdk::_quorin_param_resource& b) {
  SAME(a.format, b.format, "format");
  SAME_TEXT(a.id, b.id, "resource id");
  SAME_TEXT(a.content, b.content, "content");
  SAME(a.play_count, b.play_count, "play_count");
  SAME(a.offset, b.offset, "offset");
  SAME_TEXT(a.extend_buffer, b.extend_buffer, "extend_buffer");
}

void same_response(const sdk::_quorin_param_response& a, const sdk::_quorin_param_response& b) {
  same_skill(a.skill_info, b.skill_info);
  same_skill(a.last_skill_info, b.last_skill_info);
  SAME(a.error_code, b.error_code, "error_code");
  SAME_FIELD(a.voice_id, b.voice_id, "voice_id");
  same_context(a.context, b.context, false);
  SAME_TEXT(a.request_text, b.request_text, "request_text");
  SAME(a.response_type, b.response_type, "response_type");
  SAME_TEXT(a.response_data, b.response_data, "response_data");
  SAME_TEXT(a.intent_info, b.intent_info, "intent_info");
  SAME(a.resource_groups_size, b.resource_groups_size, "resource_groups_size");
  SAME(a.resource_groups == nullptr, b.resource_groups == nullptr, "resource_groups");
  if (a.resource_groups != nullptr) {
    for (uint32_t g = 0; g < a.resource_groups_size; ++g) {
      const auto& ga = a.resource_groups[g];
      const auto& gb = b.resource_groups[g];
      SAME(ga.resources_size, gb.resources_size, "resources_size");
      SAME(ga.resources == nullptr, gb.resources == nullptr, "resources");
      if (ga.resources == nullptr) continue;
      for (uint32_t r = 0; r < ga.resources_size; ++r)
        same_resource(ga.resources[r], gb.resources[r]);
    }
  }
  SAME(a.has_more_playlist, b.has_more_playlist, "has_more_playlist");
  SAME(a.has_history_playlist, b.has_history_playlist, "has_history_playlist");
  SAME(a.is_recovery, b.is_recovery, "is_recovery");
  SAME(a.is_notify, b.is_notify, "is_notify");
  SAME(a.wakeup_flag, b.wakeup_flag, "wakeup_flag");
  SAME(a.play_behavior, b.play_behavior, "play_behavior");
  SAME(a.resource_list_type, b.resource_list_type, "resource_list_type");
  SAME_TEXT(a.rsp_text, b.rsp_text, "rsp_text");
  SAME(a.control_id, b.control_id, "control_id");
  SAME_TEXT(a.control_value, b.control_value, "control_value");
  SAME(a.has_more_playlist_up, b.has_more_playlist_up, "has_more_playlist_up");
}

Value reparsed(const std::string& written) {
  const std::optional<Value> v = trace::parse_json(written);
  CHECK(v.has_value(), "the writer wrote JSON the reader refuses: " + written.substr(0, 200));
  return *v;
}

// What `write` appends to a record's values, as the tracing library's writer writes it.
template <class F>
std::string json_of(F&& write) {
  trace::Values values;
  write(values);
  std::string out;
  trace::append_json(out, values.data(), trace::known_secrets());
  return out;
}

// Rebuilds `v` with `from`; when it is accepted, writes the record with `append`, rebuilds that
// and compares the two with `same`.
template <class From, class Append, class Same>
void round_trip(const Value& v, From from, Append append, Same same) {
  Rebuild first;
  const auto native = from(v, first);
  if (!first.ok()) {
    CHECK(!first.problem().empty(), "a refusal says what is wrong");
    return;
  }
  const std::string written = json_of([&](trace::Values& out) { append(out, native); });
  Rebuild second;
  const auto again = from(reparsed(written), second);
  CHECK(second.ok(), "a record written refuses to rebuild: " + second.problem() + " in " +
                         written.substr(0, 200));
  same(native, again);
}

void check_rebuilds(const Value& v) {
  // Anything but an object or array reads as a record of nulls, which says nothing new.
  if (v.kind() != Value::Kind::kObject && v.kind() != Value::Kind::kArray) return;
  round_trip(
      v, [](const Value& x, Rebuild& b) { return trace::binder_from(x, b); },
      [](trace::Values& out, const sdk::_device_binder_info& n) { trace::append_binder(out, n); },
      same_binder);
  round_trip(
      v, [](const Value& x, Rebuild& b) { return trace::profile_from(x, b); },
      [](trace::Values& out, const sdk::_device_profile& n) { trace::append_profile(out, &n); },
      same_profile);
  round_trip(
      v, [](const Value& x, Rebuild& b) { return trace::skill_from(x, b); },
      [](trace::Values& out, const sdk::_quorin_param_skill& n) { trace::append_skill(out, n); },
      same_skill);
  round_trip(
      v, [](const Value& x, Rebuild& b) { return trace::context_from(x, b); },
      [](trace::Values& out, const sdk::_quorin_param_context& n) { trace::append_context(out, &n); },
      [](const auto& a, const auto& b) { same_context(a, b, true); });

  // A binder array beside its count: the count its items give, or another.
  if (v.kind() == Value::Kind::kArray) {
    for (const uint64_t count : {uint64_t{v.items().size()}, uint64_t{v.items().size() + 1}}) {
      Rebuild first;
      const auto binders = trace::binders_from(v, count, first);
      if (!first.ok()) continue;
      CHECK(binders.size() == count, "the binders rebuilt are as many as their count");
      const std::string written = json_of([&](trace::Values& out) {
        trace::append_binders(out, binders.data(), static_cast<int32_t>(binders.size()));
      });
      Rebuild second;
      const auto again = trace::binders_from(reparsed(written), binders.size(), second);
      CHECK(second.ok() && again.size() == binders.size(), "binders written rebuild");
      for (size_t i = 0; i < binders.size(); ++i) same_binder(binders[i], again[i]);
    }
  }

  const trace::ResponseRecord response(v);
  if (!response.problem().empty()) return;
  const std::string written =
      json_of([&](trace::Values& out) { trace::append_response(out, &response.record()); });
  const trace::ResponseRecord again(reparsed(written));
  CHECK(again.problem().empty(), "a response written refuses to rebuild: " + again.problem() +
                                     " in " + written.substr(0, 200));
  same_response(response.record(), again.record());
}

// A length beside a text is cut to the text and its zero.
void check_length(const Value& args) {
  Rebuild b;
  const char* text = b.text(args["extend_info"], "extend_info");
  const auto n = b.length<uint32_t>(args["extend_info_len"], text, "extend_info_len");
  if (b.ok() && text != nullptr) CHECK(n <= std::strlen(text) + 1, "a length beyond its text");
}

// Every value of a record: the parts, their members and the members' members.
void check_values(const Value& record) {
  for (const char* part : {"args", "out"}) {
    const Value& v = record[part];
    check_rebuilds(v);
    for (const auto& [key, member] : v.members()) {
      check_rebuilds(member);
      for (const auto& [inner_key, inner] : member.members()) check_rebuilds(inner);
    }
  }
  check_length(record["args"]);
}

// --- The trace as a whole -------------------------------------------------------------------

// The line number an error names, or 0 for one about the whole trace.
size_t named_line(const std::string& error) {
  if (!error.starts_with("line ")) return 0;
  return std::stoul(error.substr(5));
}

void check_trace(std::string_view text) {
  std::istringstream in{std::string(text)};
  const trace::Trace t = trace::read_trace(in);
  const std::vector<std::string_view> lines = lines_of(text);
  CHECK(t.lines == lines.size(), "lines counted: " + std::to_string(t.lines) + ", there are " +
                                     std::to_string(lines.size()));

  std::set<size_t> named, kept;
  for (const std::string& e : t.errors) {
    const size_t n = named_line(e);
    CHECK(n != 0 || e == "no records", "an error that names no line: " + e);
    if (n == 0) continue;
    CHECK(n <= lines.size() && !blank(lines[n - 1]), "an error naming no line with a record: " + e);
    named.insert(n);
  }
  CHECK(t.records.empty() ==
            (std::find(t.errors.begin(), t.errors.end(), "no records") != t.errors.end()),
        "a trace without records says so");
  for (const trace::Record& r : t.records) {
    CHECK(r.line >= 1 && r.line <= lines.size() && r.text == lines[r.line - 1],
          "a record keeps its line");
    kept.insert(r.line);
  }
  // Every line is a record kept, a header or dropped note, or named as refused; one JSON
  // refuses is always named.
  for (size_t n = 1; n <= lines.size(); ++n) {
    const std::string_view line = lines[n - 1];
    if (blank(line) || kept.count(n) || named.count(n)) continue;
    const auto v = trace::parse_json(line);
    CHECK(v.has_value(), "line " + std::to_string(n) + " is no JSON and is not named");
    const std::string& type = (*v)["type"].text();
    CHECK(type == "header" || type == "dropped",
          "line " + std::to_string(n) +
              " neither kept nor named: " + std::string(line.substr(0, 80)));
  }

  // The records accepted, written again, read back as the same records.
  if (t.records.empty()) return;
  std::string rewritten = "{\"v\":1,\"type\":\"header\",\"format\":\"corvane-trace\"}\n";
  std::vector<std::string> dumps;
  for (const trace::Record& r : t.records) {
    const Value v = r.json();
    CHECK(v.kind() == Value::Kind::kObject, "a record kept reads as an object");
    check_values(v);
    rewritten += dumps.emplace_back(v.dump()) + "\n";
  }
  if (t.dropped > 0)
    rewritten += "{\"v\":1,\"type\":\"dropped\",\"count\":" + std::to_string(t.dropped) + "}\n";
  std::istringstream again_in(rewritten);
  const trace::Trace again = trace::read_trace(again_in);
  CHECK(again.records.size() == t.records.size() && again.dropped == t.dropped,
        "a trace written again holds as many records");
  for (size_t i = 0; i < t.records.size(); ++i) {
    const trace::Record &a = t.records[i], &b = again.records[i];
    CHECK(a.callback == b.callback && a.name == b.name && a.seq == b.seq && a.thread == b.thread &&
              a.ts_ns == b.ts_ns && a.dur_ns == b.dur_ns && a.request_id == b.request_id &&
              b.text == dumps[i],
          "record " + std::to_string(i) + " reads back otherwise");
  }
  // Only a sequence number seen twice can be refused again.
  for (const std::string& e : again.errors) {
    CHECK(e.find(" again (line ") != std::string::npos, "a trace written again refused: " + e);
  }
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view line : corvane::fuzzing::lines_of(text)) {
    corvane::fuzzing::check_json(line);
    corvane::fuzzing::check_shown(line);
  }
  corvane::fuzzing::check_trace(text);
  return 0;
}
