// Reading a JSON Lines trace: one record a line; blank lines are skipped. The first record is
// the header; every other line is a call, a callback or a "dropped" note, checked field by
// field as it is read.
#include "trace/trace_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

namespace corvane::trace {
namespace {

// A value as JSON for a message, cut short when long.
std::string shown(const Value& v) {
  std::string text = v.dump();
  // A text of 61 characters or more becomes 57 and the dots, 60 in all.
  if (text.size() > 60) text.replace(57, std::string::npos, "...");
  return text;
}

int depth_of(const Value& v) {
  // A plain value counts 0 and an empty object 1, so {"args":{"a":[1]}} has depth 3.
  int deepest = 0;
  for (const Value& item : v.items()) deepest = std::max(deepest, depth_of(item));
  for (const auto& member : v.members()) deepest = std::max(deepest, depth_of(member.second));
  const bool nests = v.kind() == Value::Kind::kArray || v.kind() == Value::Kind::kObject;
  return deepest + (nests ? 1 : 0);
}

// What is wrong with a call or callback record, or "" when nothing is; fills `r`.
std::string read_crossing(const Value& v, Record& r) {
  // On a problem `r` may be left partly filled; the caller then drops it.
  if (v["name"].kind() != Value::Kind::kString || v["name"].text().empty()) return "no name";
  r.name = v["name"].text();
  const auto seq = v["seq"].to_uint();
  const auto thread = v["thread"].to_uint();
  const auto ts = v["ts_ns"].to_int();
  const auto dur = v["dur_ns"].to_int();
  if (!seq || *seq == 0) return "seq is not a number from 1";
  if (!thread || *thread == 0 || *thread > std::numeric_limits<std::uint32_t>::max()) {
    return "thread is not a number from 1 to 2^32-1";
  }
  if (!ts || *ts < 0) return "ts_ns is not a number from 0";
  if (!dur || *dur < 0) return "dur_ns is not a number from 0";
  // Subtracts rather than adds, so the test itself cannot overflow; this relies on `ts` having
  // been found not negative above. With `ts` at the largest int64 only a duration of 0 passes.
  if (*dur > std::numeric_limits<std::int64_t>::max() - *ts) return "ts_ns + dur_ns overflows";
  for (const char* part : {"args", "out"}) {
    if (v.has(part) && v[part].kind() != Value::Kind::kObject) {
      return std::string(part) + " is not an object";
    }
  }
  r.seq = *seq;
  r.thread = static_cast<std::uint32_t>(*thread);
  r.ts_ns = *ts;
  r.dur_ns = *dur;
  // An id among the arguments goes before one written back, and the first that is a string ends
  // the search.
  for (const Value* id : {&v["args"]["voice_id"], &v["out"]["voice_id"]}) {
    if (id->kind() == Value::Kind::kString) {
      r.request_id = id->text();
      break;
    }
  }
  return {};
}

class Reader {
 public:
  explicit Reader(Trace& trace) : trace_(trace) {}

  void line(std::string&& text) {
    // Counted before blank lines are skipped, so that messages give the line number an editor
    // shows.
    ++trace_.lines;
    if (text.find_first_not_of(" \t\r") == std::string::npos) return;
    const std::string problem = record(text);
    if (!problem.empty()) {
      trace_.errors.push_back("line " + std::to_string(trace_.lines) + ": " + problem);
    }
    // Set even when the record was refused. A trace without a header thus loses its first record
    // and gets one message for it, and the records after it are still read.
    seen_header_ = true;  // only the first record may be the header
  }

  // Call once, after the last line: duplicates are found by comparing neighbours, which needs all
  // records sorted. The stable sort keeps equal numbers in file order, so the later line is named
  // as the repeat of the earlier. Both records stay in the trace.
  void finish() {
    std::stable_sort(trace_.records.begin(), trace_.records.end(),
                     [](const Record& a, const Record& b) { return a.seq < b.seq; });
    for (std::size_t i = 1; i < trace_.records.size(); ++i) {
      const Record& r = trace_.records[i];
      if (r.seq == trace_.records[i - 1].seq) {
        trace_.errors.push_back("line " + std::to_string(r.line) + ": seq " +
                                std::to_string(r.seq) + " again (line " +
                                std::to_string(trace_.records[i - 1].line) + ")");
      }
    }
    if (trace_.records.empty()) trace_.errors.push_back("no records");
  }

 private:
  // Returns what is wrong, or "" when the line is accepted. Takes the text by reference because an
  // accepted crossing moves it into its record; in the other cases it is left alone.
  std::string record(std::string& text) {
    std::string error;
    auto v = parse_json(text, &error);
    if (!v) return error;
    if (v->kind() != Value::Kind::kObject) return "not a JSON object";
    // An absent or fractional version yields no integer, which also compares unequal to 1.
    if ((*v)["v"].to_int() != 1) return "not format version 1";
    if (depth_of(*v) > kRecordMaxDepth) return "nested deeper than a record is";
    const Value& type = (*v)["type"];
    if (type.kind() != Value::Kind::kString) return "no record type";
    if (type.text() == "header") {
      if (seen_header_) return "a header after the first record";
      if ((*v)["format"].kind() != Value::Kind::kString ||
          (*v)["format"].text() != "corvane-trace") {
        return "a header of another format";
      }
      return {};
    }
    if (!seen_header_) return "the trace does not begin with its header";
    if (type.text() == "dropped") {
      const auto count = (*v)["count"].to_uint();
      // Compares with the room left, so the sum over several notes cannot wrap round. A count of 0
      // is accepted.
      if (!count || *count > std::numeric_limits<std::uint64_t>::max() - trace_.dropped) {
        return "count is not a number of records";
      }
      trace_.dropped += *count;
      return {};
    }
    if (type.text() != "call" && type.text() != "callback") {
      return "unknown record type " + shown(type);
    }
    Record r;
    r.callback = type.text() == "callback";
    r.line = trace_.lines;
    if (std::string problem = read_crossing(*v, r); !problem.empty()) return problem;
    r.text = std::move(text);
    // The line's buffer may be larger than its text, and the record keeps it as long as the trace
    // lives.
    r.text.shrink_to_fit();
    trace_.records.push_back(std::move(r));
    return {};
  }

  Trace& trace_;
  bool seen_header_ = false;
};

}  // namespace

// Every call parses the whole line again, so keep the value when more than one part is needed.
// Text that does not parse gives null.
Value Record::json() const { return parse_json(text).value_or(Value()); }

Trace read_trace(std::istream& in) {
  Trace trace;
  Reader reader(trace);
  // Reused although its content may have been moved away: getline() clears the string before it
  // fills it.
  std::string line;
  while (std::getline(in, line)) reader.line(std::move(line));
  // The ordinary end of input does not set bad(); only a failed read does, and it struck the line
  // after the last one counted.
  if (in.bad()) trace.errors.push_back("line " + std::to_string(trace.lines + 1) + ": unreadable");
  reader.finish();
  return trace;
}

bool read_trace_file(const std::string& path, Trace& trace) {
  std::error_code error;
  // Tested first because on some platforms a folder opens as a stream and fails only when read.
  // The overload with an error code does not throw; a path that does not exist goes on to the open
  // below.
  if (std::filesystem::is_directory(path, error)) {
    trace = Trace();
    trace.errors.push_back("a folder, not a trace");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    trace = Trace();
    trace.errors.push_back("cannot be opened");
    return false;
  }
  trace = read_trace(in);
  // True means only that the file was opened and read; refused lines are in `trace.errors`, so
  // callers must still look at ok().
  return true;
}

}  // namespace corvane::trace
