// corvane-trace: looks at a session trace written by the tracing vendor library.
//   corvane-trace timeline TRACE.jsonl > session.json   Chrome trace event format
//   corvane-trace svg TRACE.jsonl > session.svg         the timeline as a picture
//   corvane-trace summary TRACE.jsonl                   a short summary
//   corvane-trace check TRACE.jsonl session.json        is session.json the trace's timeline
//   corvane-trace compare A.jsonl B.jsonl               do two traces record the same session
// Exit status 0 on success, 1 when a check or comparison fails, 2 on a usage or file error.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "trace/tool/compare.h"
#include "trace/tool/summary.h"
#include "trace/tool/svg.h"
#include "trace/tool/timeline.h"
#include "trace/trace_file.h"

namespace {

constexpr char kUsage[] =
    "usage: corvane-trace timeline|svg|summary TRACE.jsonl\n"
    "       corvane-trace check TRACE.jsonl TIMELINE.json\n"
    "       corvane-trace compare FIRST.jsonl SECOND.jsonl\n";

bool load(const std::string& path, corvane::trace::Trace& trace) {
  if (!corvane::trace::read_trace_file(path, trace)) {
    std::cerr << "corvane-trace: cannot read " << path << "\n";
    return false;
  }
  for (const std::string& e : trace.errors) std::cerr << path << ": " << e << "\n";
  return true;
}

int report(const std::vector<std::string>& problems, const std::string& ok) {
  for (const std::string& p : problems) std::cout << p << "\n";
  std::cout << (problems.empty() ? ok : std::to_string(problems.size()) + " differences") << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::trace;
  const std::string command = argc > 1 ? argv[1] : "";
  const bool single = command == "timeline" || command == "svg" || command == "summary";
  const bool pair = command == "check" || command == "compare";
  if (!(single && argc == 3) && !(pair && argc == 4)) {
    std::cerr << kUsage;
    return 2;
  }
  Trace trace;
  if (!load(argv[2], trace)) return 2;
  if (command == "timeline") std::cout << timeline_json(trace);
  if (command == "svg") std::cout << timeline_svg(trace);
  if (command == "summary") std::cout << summary_text(trace);
  if (command == "check") {
    std::ifstream in(argv[3], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto timeline = parse_json(text.str());
    if (!in || !timeline) {
      std::cout << argv[3] << ": not JSON\n";
      return 1;
    }
    return report(
        check_timeline(trace, *timeline),
        "timeline: every one of " + std::to_string(trace.records.size()) + " crossings is a slice");
  }
  if (command == "compare") {
    Trace second;
    if (!load(argv[3], second)) return 2;
    return report(compare_traces(trace, second),
                  "traces equal: " + std::to_string(trace.records.size()) + " crossings");
  }
  return 0;
}
