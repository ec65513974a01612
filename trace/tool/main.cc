// corvane-trace: looks at a session trace written by the tracing vendor library.
//   corvane-trace timeline TRACE.jsonl > session.json   Chrome trace event format
//   corvane-trace svg TRACE.jsonl > session.svg         the timeline as a picture
//   corvane-trace summary TRACE.jsonl                   a short summary
//   corvane-trace check TRACE.jsonl session.json        is session.json the trace's timeline
//   corvane-trace compare A.jsonl B.jsonl               do two traces record the same session
//   corvane-trace --version
// Exit status 0 on success, 1 when a check or comparison fails, 2 on a usage error or a bad
// trace: one that cannot be read, holds no record or has a line that is refused (each named
// on stderr; what was read is still shown). Everything printed from a trace is escaped, so a
// trace cannot send control sequences to the terminal.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "trace/terminal.h"
#include "trace/tool/compare.h"
#include "trace/tool/summary.h"
#include "trace/tool/svg.h"
#include "trace/tool/timeline.h"
#include "trace/trace_file.h"

namespace {

constexpr char kUsage[] =
    "usage: corvane-trace timeline|svg|summary TRACE.jsonl\n"
    "       corvane-trace check TRACE.jsonl TIMELINE.json\n"
    "       corvane-trace compare FIRST.jsonl SECOND.jsonl\n"
    "       corvane-trace --version\n";

// Reads a trace and names on stderr what is wrong with it; true when nothing is.
bool load(const std::string& path, corvane::trace::Trace& trace) {
  corvane::trace::read_trace_file(path, trace);
  for (const std::string& e : trace.errors) {
    std::cerr << corvane::trace::printable(path) << ": " << corvane::trace::printable(e) << "\n";
  }
  if (!trace.ok()) {
    std::cerr << "corvane-trace: " << corvane::trace::printable(path) << " is not a good trace\n";
  }
  return trace.ok();
}

int report(const std::vector<std::string>& problems, const std::string& ok) {
  for (const std::string& p : problems) std::cout << corvane::trace::printable(p) << "\n";
  std::cout << (problems.empty() ? ok : std::to_string(problems.size()) + " differences") << "\n";
  return problems.empty() ? 0 : 1;
}

int check(const corvane::trace::Trace& trace, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    std::cout << corvane::trace::printable(path) << ": cannot be read\n";
    return 1;
  }
  return report(
      corvane::trace::check_timeline(trace, text),
      "timeline: every one of " + std::to_string(trace.records.size()) + " crossings is a slice");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::trace;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--version" && argc == 2) {
    std::cout << "corvane-trace " CORVANE_TRACE_VERSION " (trace format 1)\n";
    return 0;
  }
  const bool single = command == "timeline" || command == "svg" || command == "summary";
  const bool pair = command == "check" || command == "compare";
  if (!(single && argc == 3) && !(pair && argc == 4)) {
    std::cerr << kUsage;
    return 2;
  }
  Trace trace;
  const bool good = load(argv[2], trace);
  int status = 0;
  if (command == "timeline") std::cout << timeline_json(trace);
  if (command == "svg") std::cout << timeline_svg(trace);
  if (command == "summary") std::cout << summary_text(trace);
  if (command == "check") status = check(trace, argv[3]);
  if (command == "compare") {
    Trace second;
    const bool second_good = load(argv[3], second);
    status = report(compare_traces(trace, second),
                    "traces equal: " + std::to_string(trace.records.size()) + " crossings");
    if (!second_good) return 2;
  }
  return good ? status : 2;
}
