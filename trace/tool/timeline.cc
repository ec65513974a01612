// Times are in microseconds with three decimals (the format's unit), threads are the trace's
// thread numbers. A thread whose first crossing is a call is named "caller thread N", one that
// first calls back "vendor thread N".
#include "trace/tool/timeline.h"

#include <cstdio>
#include <map>
#include <set>

#include "trace/records.h"

namespace corvane::trace {
namespace {

// Writes a trace as trace-event JSON and checks such a document against the trace it came from.
// The writer puts out the process and thread names first, then a slice for each record, then the
// arrows that link the crossings of a request, which it takes from request_flows(). The checker
// does not rebuild the document: it reads the events as a stream, tests the fields of each, counts
// the slices by category and name and compares the counts with the records.
std::string micros(std::int64_t ns) {
  char buffer[32];
  // Integer arithmetic keeps every nanosecond, and the padding keeps the place value: 1234567
  // gives "1234.567" and 50 gives "0.050". The value must not be negative, or both parts would
  // carry a sign.
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld", static_cast<long long>(ns / 1000),
                static_cast<long long>(ns % 1000));
  return buffer;
}

// Leaves the event's object open: the caller adds its own members and the closing brace. Only the
// name is escaped, so `ph` and `category` must be plain literals.
void event_head(std::string& out, const char* ph, std::string_view name, const char* category,
                std::uint32_t thread, std::int64_t ts) {
  out += "{\"ph\":\"";
  out += ph;
  out += "\",\"name\":";
  append_json_string(out, name);
  out += ",\"cat\":\"";
  out += category;
  out += "\",\"pid\":1,\"tid\":";
  append_unsigned(out, thread);
  out += ",\"ts\":";
  out += micros(ts);
}

}  // namespace

std::string timeline_json(const Trace& trace) {
  std::string out = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
  bool first = true;
  // Call once before each event: it writes the comma between two events, as JSON allows none after
  // the last.
  auto next = [&] {
    if (!first) out += ",\n";
    first = false;
  };
  std::map<std::uint32_t, bool> threads;  // thread -> first crossing was a callback
  // emplace() keeps the entry already there, so the first record of a thread decides its name,
  // whatever crosses on it later.
  for (const Record& r : trace.records) threads.emplace(r.thread, r.callback);
  next();
  out += R"({"ph":"M","name":"process_name","pid":1,"tid":0,"args":{"name":"session"}})";
  for (const auto& [thread, vendor] : threads) {
    next();
    out += R"({"ph":"M","name":"thread_name","pid":1,"tid":)";
    append_unsigned(out, thread);
    out += R"(,"args":{"name":")";
    out += vendor ? "vendor thread " : "caller thread ";
    append_unsigned(out, thread);
    out += "\"}}";
  }
  for (const Record& r : trace.records) {
    next();
    event_head(out, "X", r.name, r.callback ? "callback" : "call", r.thread, r.ts_ns);
    out += ",\"dur\":";
    out += micros(r.dur_ns);
    // Parsed once here for the three parts, as each of args(), out() and result() would parse the
    // text again.
    const Value json = r.json();
    out += ",\"args\":{\"args\":";
    json["args"].dump_to(out);
    out += ",\"result\":";
    json["result"].dump_to(out);
    out += ",\"out\":";
    json["out"].dump_to(out);
    out += "}}";
  }
  std::uint64_t flow = 0;
  for (const auto& [id, list] : request_flows(trace)) {
    // A call that no later crossing refers to has nothing to be linked with, and uses up no flow
    // number.
    if (list.size() < 2) continue;
    ++flow;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Three crossings give s, t, f and two give s, f; the steps are joined by the shared id
      // written below.
      const char* ph = i == 0 ? "s" : (i + 1 == list.size() ? "f" : "t");
      next();
      event_head(out, ph, id, "request", list[i]->thread, list[i]->ts_ns);
      out += ",\"id\":";
      append_unsigned(out, flow);
      // Binds the arrow's end to the slice around its time; by default it would go to the next
      // slice on the thread.
      if (i + 1 == list.size()) out += ",\"bp\":\"e\"";
      out += '}';
    }
  }
  out += "\n]}\n";
  return out;
}

std::map<std::string, std::vector<const Record*>> request_flows(const Trace& trace) {
  std::map<std::string, std::vector<const Record*>> requests;
  for (const Record& r : trace.records) {
    if (r.request_id.empty()) continue;
    // The subscript makes an entry even when the callback is then skipped, so an id without a call
    // maps to an empty list and users must allow for that. Later calls with the id join the flow
    // too. The pointers lead into `trace.records` and hold only while that vector is unchanged.
    auto& list = requests[r.request_id];
    if (list.empty() && r.callback) continue;  // a flow starts at the call
    list.push_back(&r);
  }
  return requests;
}

std::vector<std::string> check_timeline(const Trace& trace, std::string_view timeline) {
  std::vector<std::string> problems;
  std::map<std::string, std::size_t> slices;
  std::size_t index = 0;
  // The events are checked one at a time as they are read, never held all at once.
  const auto check_event = [&](Value&& e) {
    // Counts bad events too, so the number is the event's position in the array.
    const std::string where = "event " + std::to_string(index++) + ": ";
    const std::string& ph = e["ph"].text();
    if (e.kind() != Value::Kind::kObject || ph.empty()) {
      problems.push_back(where + "not an event with a phase");
      return true;
    }
    if (e["pid"].kind() != Value::Kind::kNumber || e["tid"].kind() != Value::Kind::kNumber) {
      problems.push_back(where + "no pid or tid");
    }
    // Metadata such as a thread name has no time, so the checks below would wrongly refuse it.
    if (ph == "M") return true;
    if (e["ts"].kind() != Value::Kind::kNumber || e["name"].kind() != Value::Kind::kString) {
      problems.push_back(where + "no name or time");
    }
    if (ph == "X") {
      if (e["dur"].kind() != Value::Kind::kNumber) problems.push_back(where + "slice without dur");
      ++slices[e["cat"].text() + " " + e["name"].text()];
    } else if (ph != "s" && ph != "t" && ph != "f") {
      problems.push_back(where + "unexpected phase " + ph);
    }
    return true;
  };
  const auto document = parse_json_streaming(timeline, "traceEvents", check_event);
  if (!document) return {"not JSON"};
  if ((*document)["traceEvents"].kind() != Value::Kind::kArray) return {"no traceEvents array"};
  std::map<std::string, std::size_t> expected;
  for (const Record& r : trace.records) {
    ++expected[std::string(r.callback ? "callback " : "call ") + r.name];
  }
  for (const auto& [name, count] : expected) {
    // A name with no slice at all gets a zero from the subscript and is reported as "0 slices".
    if (slices[name] != count) {
      problems.push_back(name + ": " + std::to_string(count) + " in the trace, " +
                         std::to_string(slices[name]) + " slices");
    }
  }
  return problems;
}

}  // namespace corvane::trace
