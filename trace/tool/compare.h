// Whether two traces record the same session: the same crossings with the same arguments,
// results, out-values and answers, apart from what differs from run to run by nature (times,
// durations, thread numbers and sequence numbers). Crossings on different threads may
// interleave differently between runs, so the comparison is of the crossings as a whole and of
// their order within each request and within the calls.
#pragma once

#include <string>
#include <vector>

#include "trace/trace_file.h"

namespace corvane::trace {

// The differences, one line each; empty when the traces are equal. A trace with a refused
// line equals none: each such line is a difference.
std::vector<std::string> compare_traces(const Trace& a, const Trace& b);

}  // namespace corvane::trace
