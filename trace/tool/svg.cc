// Layout: 1200 pixels of time, 28-pixel lanes; a crossing nested in another on the same thread
// (a log line inside a call) is drawn in the lower half of its lane. A crossing is at least
// kNarrowest pixels wide, so that one of a few microseconds in a session of seconds still
// shows. Request flows are drawn as in the JSON timeline: from the call that made the request
// through each callback that carries its id. Every text from the trace goes through
// svg_text(), so the picture is valid XML whatever the trace holds.
#include "trace/tool/svg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "trace/terminal.h"
#include "trace/tool/timeline.h"

namespace corvane::trace {
namespace {

constexpr double kLeft = 150;
constexpr double kWidth = 1200;
constexpr double kLane = 28;
constexpr double kTop = 60;
constexpr double kNarrowest = 3;
constexpr char kCallColour[] = "#4080d0";
constexpr char kCallbackColour[] = "#f0a040";
constexpr char kFlowColour[] = "#a03090";

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

struct Layout {
  std::map<std::uint32_t, int> lane;
  double scale = 1;

  double x(std::int64_t ns) const { return kLeft + static_cast<double>(ns) * scale; }
  double lane_y(std::uint32_t thread) const { return kTop + kLane * lane.at(thread); }
};

void legend(std::string& out) {
  struct Item {
    const char* colour;
    const char* text;
  };
  const Item items[] = {{kCallColour, "call from the host"},
                        {kCallbackColour, "callback from the vendor library"}};
  double x = 10;
  for (const Item& item : items) {
    out += "<rect x=\"" + number(x) + "\" y=\"30\" width=\"14\" height=\"10\" fill=\"" +
           item.colour + "\" stroke=\"#333\" stroke-width=\"0.3\"/>\n";
    out += "<text x=\"" + number(x + 18) + "\" y=\"39\">" + item.text + "</text>\n";
    x += 200;
  }
  out += "<line x1=\"" + number(x) + "\" y1=\"35\" x2=\"" + number(x + 14) +
         "\" y2=\"35\" stroke=\"" + kFlowColour + "\" stroke-width=\"1.2\"/>\n";
  out += "<text x=\"" + number(x + 18) +
         "\" y=\"39\">request flow: the call that made a request to each callback that "
         "carries its id</text>\n";
}

void flows(std::string& out, const Trace& trace, const Layout& layout) {
  for (const auto& [id, list] : request_flows(trace)) {
    for (std::size_t i = 1; i < list.size(); ++i) {
      const Record& from = *list[i - 1];
      const Record& to = *list[i];
      out += "<line x1=\"" + number(layout.x(from.ts_ns)) + "\" y1=\"" +
             number(layout.lane_y(from.thread) + kLane / 2) + "\" x2=\"" +
             number(layout.x(to.ts_ns)) + "\" y2=\"" +
             number(layout.lane_y(to.thread) + kLane / 2) + "\" stroke=\"" + kFlowColour +
             "\" stroke-width=\"1.2\"><title>request " + svg_text(id) + "</title></line>\n";
    }
  }
}

}  // namespace

std::string timeline_svg(const Trace& trace) {
  std::map<std::uint32_t, bool> threads;
  std::int64_t end = 1;
  for (const Record& r : trace.records) {
    threads.emplace(r.thread, r.callback);
    end = std::max(end, r.ts_ns + r.dur_ns);
  }
  Layout layout;
  for (const auto& [thread, vendor] : threads) {
    layout.lane.emplace(thread, static_cast<int>(layout.lane.size()));
  }
  layout.scale = kWidth / static_cast<double>(end);
  const double height = kTop + kLane * static_cast<double>(layout.lane.size()) + 30;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    number(kLeft + kWidth + 20) + "\" height=\"" + number(height) +
                    "\" font-family=\"sans-serif\" font-size=\"10\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"10\" y=\"20\" font-size=\"14\">Session timeline: " +
         std::to_string(trace.records.size()) + " crossings, " +
         number(static_cast<double>(end) / 1e6) + " ms</text>\n";
  legend(out);
  for (const auto& [thread, vendor] : threads) {
    const double y = layout.lane_y(thread);
    out += "<rect x=\"0\" y=\"" + number(y) + "\" width=\"" + number(kLeft + kWidth + 20) +
           "\" height=\"" + number(kLane) + "\" fill=\"" +
           (layout.lane.at(thread) % 2 == 0 ? "#f4f4f4" : "#ffffff") + "\"/>\n";
    out += "<text x=\"8\" y=\"" + number(y + 17) + "\">" +
           (vendor ? "vendor thread " : "caller thread ") + std::to_string(thread) + "</text>\n";
  }
  // The crossing that is open on each thread, to tell a nested one.
  std::map<std::uint32_t, std::int64_t> open_until;
  for (const Record& r : trace.records) {
    const bool nested = open_until[r.thread] > r.ts_ns;
    if (!nested) open_until[r.thread] = r.ts_ns + r.dur_ns;
    const double x = layout.x(r.ts_ns);
    const double w = std::max(kNarrowest, static_cast<double>(r.dur_ns) * layout.scale);
    const double y = layout.lane_y(r.thread) + (nested ? 15 : 3);
    const double h = nested ? 10 : 22;
    const std::string name = svg_text(r.name);
    out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
           "\" height=\"" + number(h) + "\" fill=\"" +
           (r.callback ? kCallbackColour : kCallColour) +
           "\" stroke=\"#333\" stroke-width=\"0.3\"><title>" + name + " (" +
           number(static_cast<double>(r.dur_ns) / 1e3) + " us)</title></rect>\n";
    if (!nested && w > 6.0 * static_cast<double>(name.size())) {
      out += "<text x=\"" + number(x + 2) + "\" y=\"" + number(y + 14) + "\">" + name + "</text>\n";
    }
  }
  flows(out, trace, layout);
  const double axis = kTop + kLane * static_cast<double>(layout.lane.size()) + 15;
  for (int i = 0; i <= 10; ++i) {
    const double x = kLeft + kWidth * i / 10;
    out += "<text x=\"" + number(x) + "\" y=\"" + number(axis) + "\" text-anchor=\"middle\">" +
           number(static_cast<double>(end) * i / 10 / 1e6) + " ms</text>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace corvane::trace
