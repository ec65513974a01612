// A short text summary of a trace for the terminal: crossings per kind with their times, the
// slowest callbacks, each request with its sequence of events, the errors, dropped records.
#pragma once

#include <string>

#include "trace/trace_file.h"

namespace corvane::trace {

std::string summary_text(const Trace& trace);

}  // namespace corvane::trace
