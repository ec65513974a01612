// The Chrome trace event format of a trace (what Perfetto's UI and chrome://tracing open): one
// track per thread, each crossing a complete ("X") slice with its arguments, result and
// out-values, and each request id a flow from the call that made it through every callback
// that carries it. And the check that a timeline is one.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "trace/json.h"
#include "trace/trace_file.h"

namespace corvane::trace {

std::string timeline_json(const Trace& trace);

// Each request's flow, by request id: the call that made it, then every callback that carries
// its id, in trace order (callbacks of an id before any call has it are left out).
std::map<std::string, std::vector<const Record*>> request_flows(const Trace& trace);

// What is wrong with `timeline` (the text of a JSON document) as the timeline of `trace`: not
// JSON, not in the trace event format, or a crossing without its slice. Empty when it is
// right. The events are checked as they are read, so a large timeline is never one tree.
std::vector<std::string> check_timeline(const Trace& trace, std::string_view timeline);

}  // namespace corvane::trace
