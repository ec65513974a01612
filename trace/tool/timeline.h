// The Chrome trace event format of a trace (what Perfetto's UI and chrome://tracing open): one
// track per thread, each crossing a complete ("X") slice with its arguments, result and
// out-values, and each request id a flow from the call that made it through every callback
// that carries it. And the check that a timeline is one.
#pragma once

#include <string>
#include <vector>

#include "trace/json.h"
#include "trace/trace_file.h"

namespace corvane::trace {

std::string timeline_json(const Trace& trace);

// What is wrong with `timeline` as the timeline of `trace`: not in the trace event format, or
// a crossing without its slice. Empty when it is right.
std::vector<std::string> check_timeline(const Trace& trace, const Value& timeline);

}  // namespace corvane::trace
