// Reading a JSON Lines trace: one record a line; blank lines are skipped, anything else that is
// not a record of format version 1 is reported with its line number.
#include "trace/trace_file.h"

#include <algorithm>
#include <fstream>

#include "trace/records.h"

namespace corvane::trace {

std::string Record::request_id() const {
  for (const Value* v : {&args["voice_id"], &out["voice_id"]}) {
    if (v->kind() == Value::Kind::kString) return v->text();
  }
  return {};
}

Trace read_trace(std::istream& in) {
  Trace trace;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto v = parse_json(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!v || v->kind() != Value::Kind::kObject) {
      trace.errors.push_back(where + "not a JSON object");
      continue;
    }
    if ((*v)["v"].as_int() != 1) {
      trace.errors.push_back(where + "not format version 1");
      continue;
    }
    const std::string& type = (*v)["type"].text();
    if (type == "header") continue;
    if (type == "dropped") {
      trace.dropped += (*v)["count"].as_uint();
      continue;
    }
    if (type != "call" && type != "callback") {
      trace.errors.push_back(where + "unknown record type " + type);
      continue;
    }
    Record r;
    r.callback = type == "callback";
    r.name = (*v)["name"].text();
    r.seq = (*v)["seq"].as_uint();
    r.thread = static_cast<std::uint32_t>((*v)["thread"].as_uint());
    r.ts_ns = (*v)["ts_ns"].as_int();
    r.dur_ns = (*v)["dur_ns"].as_int();
    r.args = (*v)["args"];
    r.out = (*v)["out"];
    r.result = (*v)["result"];
    r.json = std::move(*v);
    trace.records.push_back(std::move(r));
  }
  std::stable_sort(trace.records.begin(), trace.records.end(),
                   [](const Record& a, const Record& b) { return a.seq < b.seq; });
  return trace;
}

bool read_trace_file(const std::string& path, Trace& trace) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  trace = read_trace(in);
  return true;
}

}  // namespace corvane::trace
