// The timeline of a trace as an SVG picture: a lane per thread, a slice per crossing (calls
// blue, callbacks orange), labelled where there is room, and a time axis. For a README or a
// bug report; deterministic for a given trace.
#pragma once

#include <string>

#include "trace/trace_file.h"

namespace corvane::trace {

std::string timeline_svg(const Trace& trace);

}  // namespace corvane::trace
