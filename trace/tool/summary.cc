// An error is a call whose 32-bit result is not 0 (for the functions that return a result
// code) or a callback that carries a nonzero error code. Every text taken from the trace goes
// through printable(), since the summary is for a terminal.
#include "trace/tool/summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "trace/terminal.h"

namespace corvane::trace {
namespace {

// Builds the terminal summary in three passes over the records. The first adds up counts and times
// per name, calls and callbacks in separate maps, and gives the two tables. The second gathers the
// callbacks to rank them by duration. The last parses each record's JSON again, looks for its
// error and strings together the events of its request. Errors are collected on the side there,
// since they are printed after the requests. The events of a request come out in the order of the
// records, which the reader has sorted by sequence number.
struct Kind {
  int count = 0;
  double total_ns = 0;  // a sum of int64 durations can overflow
  std::int64_t max_ns = 0;
};

// The values go through C varargs unchecked, so each must match its conversion: callers pass
// c_str() for a string and cast where the type could differ.
std::string line(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Functions whose result is no result code.
bool returns_code(const std::string& name) {
  static const std::set<std::string> kOthers = {"device_get_uin", "quorin_decoder_create",
                                                "quorin_decoder_decode", "quorin_decoder_destroy"};
  return kOthers.count(name) == 0;
}

// Gives the first error found, or "" for none. A call is judged by its result alone; a callback by
// its arguments alone, never by what it returned.
std::string error_of(const Record& r, const Value& json) {
  const Value& result = json["result"];
  if (!r.callback) {
    if (returns_code(r.name) && result.kind() == Value::Kind::kNumber && result.as_int() != 0) {
      return "result " + result.text();
    }
    return {};
  }
  const Value& args = json["args"];
  // The first nonzero number wins: with error_code 0 and err_code 7 the text is "err_code 7".
  for (const char* key : {"error_code", "err_code", "result", "quorin_err_code"}) {
    const Value& v = args[key];
    if (v.kind() == Value::Kind::kNumber && v.as_int() != 0)
      return std::string(key) + " " + v.text();
  }
  const Value& code = args["state_info"]["error_code"];
  if (code.kind() == Value::Kind::kNumber && code.as_int() != 0)
    return "response error " + code.text();
  return {};
}

}  // namespace

std::string summary_text(const Trace& trace) {
  std::map<std::string, Kind> calls;
  std::map<std::string, Kind> callbacks;
  std::set<std::uint32_t> threads;
  for (const Record& r : trace.records) {
    Kind& k = (r.callback ? callbacks : calls)[r.name];
    ++k.count;
    k.total_ns += static_cast<double>(r.dur_ns);
    k.max_ns = std::max(k.max_ns, r.dur_ns);
    threads.insert(r.thread);
  }
  std::string out = line("%zu crossings on %zu threads, %llu dropped\n", trace.records.size(),
                         threads.size(), static_cast<unsigned long long>(trace.dropped));
  for (const auto* group : {&calls, &callbacks}) {
    out += group == &calls
               ? "\ncalls                                   count   mean us    max us\n"
               : "\ncallbacks                               count   mean us    max us\n";
    for (const auto& [name, k] : *group) {
      // The count is at least 1, since an entry is made only when a record is counted. Three calls
      // of 6000 ns in total show a mean of 2.0.
      out += line("  %-36s %6d %9.1f %9.1f\n", printable(name).c_str(), k.count,
                  k.total_ns / k.count / 1e3, static_cast<double>(k.max_ns) / 1e3);
    }
  }
  std::vector<const Record*> slow;
  for (const Record& r : trace.records) {
    if (r.callback) slow.push_back(&r);
  }
  std::sort(slow.begin(), slow.end(),
            [](const Record* a, const Record* b) { return a->dur_ns > b->dur_ns; });
  out += "\nslowest callbacks\n";
  for (std::size_t i = 0; i < slow.size() && i < 5; ++i) {
    out += line("  %9.1f us  %s on thread %u\n", static_cast<double>(slow[i]->dur_ns) / 1e3,
                printable(slow[i]->name).c_str(), slow[i]->thread);
  }
  std::map<std::string, std::string> requests;
  // The map sorts by id, so this list keeps the order in which the requests first appear.
  std::vector<std::string> order;
  std::string errors;
  for (const Record& r : trace.records) {
    const Value json = r.json();
    if (const std::string e = error_of(r, json); !e.empty()) {
      errors +=
          "  #" + std::to_string(r.seq) + " " + printable(r.name) + ": " + printable(e) + "\n";
    }
    const std::string& id = r.request_id;
    if (id.empty()) continue;
    // Must come before the subscript below, which inserts the id and would make it look already
    // seen.
    if (!requests.count(id)) order.push_back(id);
    std::string& events = requests[id];
    if (!events.empty()) events += ", ";
    if (r.name == "on_request_callback") {
      events += "event " + printable(json["args"]["event"].text());
      const Value& answer = json["result"];
      // Only a refusal is marked; a callback that answered true adds nothing to its event.
      if (answer.kind() == Value::Kind::kBool && !answer.as_bool()) events += " (false)";
    } else if (r.name == "on_net_delay_callback") {
      events += "delay " + printable(json["args"]["time"].text()) + " ms";
    } else {
      events += printable(r.name);
    }
  }
  out += "\nrequests\n";
  for (const std::string& id : order) out += "  " + printable(id) + ": " + requests[id] + "\n";
  out += "\nerrors\n";
  out += errors.empty() ? "  none\n" : errors;
  for (const std::string& e : trace.errors) out += "  " + printable(e) + "\n";
  return out;
}

}  // namespace corvane::trace
