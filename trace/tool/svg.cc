// Layout: 1200 pixels of time, 28-pixel lanes; a crossing nested in another on the same thread
// (a log line inside a call) is drawn in the lower half of its lane.
#include "trace/tool/svg.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace corvane::trace {
namespace {

constexpr double kLeft = 150;
constexpr double kWidth = 1200;
constexpr double kLane = 28;
constexpr double kTop = 40;

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

}  // namespace

std::string timeline_svg(const Trace& trace) {
  std::map<std::uint32_t, bool> threads;
  std::int64_t end = 1;
  for (const Record& r : trace.records) {
    threads.emplace(r.thread, r.callback);
    end = std::max(end, r.ts_ns + r.dur_ns);
  }
  std::map<std::uint32_t, int> lane;
  for (const auto& [thread, vendor] : threads) lane.emplace(thread, static_cast<int>(lane.size()));
  const double height = kTop + kLane * static_cast<double>(lane.size()) + 30;
  const double scale = kWidth / static_cast<double>(end);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    number(kLeft + kWidth + 20) + "\" height=\"" + number(height) +
                    "\" font-family=\"sans-serif\" font-size=\"10\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"10\" y=\"20\" font-size=\"14\">Session timeline: " +
         std::to_string(trace.records.size()) + " crossings, " +
         number(static_cast<double>(end) / 1e6) + " ms</text>\n";
  for (const auto& [thread, vendor] : threads) {
    const double y = kTop + kLane * lane[thread];
    out += "<rect x=\"0\" y=\"" + number(y) + "\" width=\"" + number(kLeft + kWidth + 20) +
           "\" height=\"" + number(kLane) + "\" fill=\"" +
           (lane[thread] % 2 == 0 ? "#f4f4f4" : "#ffffff") + "\"/>\n";
    out += "<text x=\"8\" y=\"" + number(y + 17) + "\">" +
           (vendor ? "vendor thread " : "caller thread ") + std::to_string(thread) + "</text>\n";
  }
  // The crossing that is open on each thread, to tell a nested one.
  std::map<std::uint32_t, std::int64_t> open_until;
  for (const Record& r : trace.records) {
    const bool nested = open_until[r.thread] > r.ts_ns;
    if (!nested) open_until[r.thread] = r.ts_ns + r.dur_ns;
    const double x = kLeft + static_cast<double>(r.ts_ns) * scale;
    const double w = std::max(1.0, static_cast<double>(r.dur_ns) * scale);
    const double y = kTop + kLane * lane[r.thread] + (nested ? 15 : 3);
    const double h = nested ? 10 : 22;
    out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
           "\" height=\"" + number(h) + "\" fill=\"" + (r.callback ? "#f0a040" : "#4080d0") +
           "\" stroke=\"#333\" stroke-width=\"0.3\"><title>" + escaped(r.name) + " (" +
           number(static_cast<double>(r.dur_ns) / 1e3) + " us)</title></rect>\n";
    if (!nested && w > 6.0 * static_cast<double>(r.name.size())) {
      out += "<text x=\"" + number(x + 2) + "\" y=\"" + number(y + 14) + "\">" + escaped(r.name) +
             "</text>\n";
    }
  }
  const double axis = kTop + kLane * static_cast<double>(lane.size()) + 15;
  for (int i = 0; i <= 10; ++i) {
    const double x = kLeft + kWidth * i / 10;
    out += "<text x=\"" + number(x) + "\" y=\"" + number(axis) + "\" text-anchor=\"middle\">" +
           number(static_cast<double>(end) * i / 10 / 1e6) + " ms</text>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace corvane::trace
