#include "trace/trace_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "trace/tool/compare.h"
#include "trace/tool/svg.h"
#include "trace/tool/timeline.h"

namespace corvane::trace {
namespace {

// A request and its events, written by two runs that differ in times, threads and the order
// in which crossings of different threads finished.
constexpr char kFirst[] =
    R"({"v":1,"type":"header","format":"corvane-trace","library":null}
{"v":1,"type":"call","name":"quorin_request","seq":1,"thread":1,"ts_ns":100,"args":{"type":1},"out":{"voice_id":"req-1-1"},"result":0,"dur_ns":50}
{"v":1,"type":"callback","name":"log_func","seq":3,"thread":1,"ts_ns":300,"args":{"data":"x"},"result":0,"dur_ns":5}
{"v":1,"type":"callback","name":"on_request_callback","seq":2,"thread":2,"ts_ns":200,"args":{"voice_id":"req-1-1","event":1},"result":true,"dur_ns":20}
{"v":1,"type":"callback","name":"on_request_callback","seq":4,"thread":2,"ts_ns":400,"args":{"voice_id":"req-1-1","event":0},"result":true,"dur_ns":20}
)";
constexpr char kSecond[] =
    R"({"v":1,"type":"header","format":"corvane-trace","library":null}
{"v":1,"type":"call","name":"quorin_request","seq":1,"thread":3,"ts_ns":900,"args":{"type":1},"out":{"voice_id":"req-1-1"},"result":0,"dur_ns":70}
{"v":1,"type":"callback","name":"on_request_callback","seq":2,"thread":5,"ts_ns":950,"args":{"voice_id":"req-1-1","event":1},"result":true,"dur_ns":10}
{"v":1,"type":"callback","name":"log_func","seq":3,"thread":3,"ts_ns":990,"args":{"data":"x"},"result":0,"dur_ns":5}
{"v":1,"type":"callback","name":"on_request_callback","seq":4,"thread":5,"ts_ns":999,"args":{"voice_id":"req-1-1","event":0},"result":true,"dur_ns":20}
)";

Trace read(const std::string& text) {
  std::istringstream in(text);
  return read_trace(in);
}

TEST(TraceFile, ReadsRecordsInSequenceOrder) {
  const Trace t = read(kFirst);
  EXPECT_TRUE(t.ok()) << t.errors[0];
  ASSERT_EQ(t.records.size(), 4u);
  for (std::size_t i = 0; i < t.records.size(); ++i) EXPECT_EQ(t.records[i].seq, i + 1);
  EXPECT_EQ(t.records[0].request_id, "req-1-1");
  EXPECT_EQ(t.records[2].request_id, "");
  EXPECT_EQ(t.records[2].line, 3u);
  EXPECT_EQ(t.records[2].args()["data"].text(), "x");
}

// Each line the tracing library cannot have written is refused and named; the lines around
// it are still read. The hostile-trace table run against corvane-trace and the replay is in
// testdata/; this one pins the reader's own messages.
TEST(TraceFile, RefusesEachLineATraceCannotHoldAndNamesIt) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {R"({"v":1.5,"type":"dropped","count":1})", "not format version 1"},
      {R"({"v":2,"type":"dropped","count":1})", "not format version 1"},
      {R"({"v":1,"type":"dropped","count":1,"count":2})", "a duplicate key \"count\" at byte 35"},
      {R"({"v":1,"type":"dropped","count":-1})", "count is not a number of records"},
      {R"({"v":1,"type":"call","name":"x","seq":18446744073709551616,"thread":1,"ts_ns":0,"dur_ns":0})",
       "seq is not a number from 1"},
      {R"({"v":1,"type":"call","name":"x","seq":9,"thread":4294967296,"ts_ns":0,"dur_ns":0})",
       "thread is not a number from 1 to 2^32-1"},
      {R"({"v":1,"type":"call","name":"x","seq":9,"thread":1,"ts_ns":-1,"dur_ns":0})",
       "ts_ns is not a number from 0"},
      {R"({"v":1,"type":"call","name":"x","seq":9,"thread":1,"ts_ns":9223372036854775807,"dur_ns":1})",
       "ts_ns + dur_ns overflows"},
      {R"({"v":1,"type":"call","name":"x","seq":9,"thread":1,"ts_ns":0,"dur_ns":0,"args":[]})",
       "args is not an object"},
      {R"({"v":1,"type":"header","format":"corvane-trace"})", "a header after the first record"},
      {R"({"v":1,"type":"sample"})", "unknown record type \"sample\""},
      {"[1]", "not a JSON object"},
  };
  for (const Case& c : cases) {
    const Trace t = read(std::string(kFirst) + c.line + "\n");
    ASSERT_EQ(t.errors.size(), 1u) << c.line;
    EXPECT_EQ(t.errors[0], std::string("line 6: ") + c.error) << c.line;
    EXPECT_EQ(t.records.size(), 4u) << c.line;
  }
  // Nothing read at all, and a trace that does not begin with its header.
  EXPECT_EQ(read("").errors, std::vector<std::string>{"no records"});
  const Trace headless = read(std::string(kFirst).substr(std::string(kFirst).find('\n') + 1));
  EXPECT_EQ(headless.errors[0], "line 1: the trace does not begin with its header");
  // Two records with one sequence number.
  std::string twice = kFirst;
  twice.replace(twice.find("\"seq\":3"), 7, "\"seq\":2");
  EXPECT_EQ(read(twice).errors, std::vector<std::string>{"line 4: seq 2 again (line 3)"});
}

TEST(TraceFile, TracesOfOneSessionCompareEqualAndADifferentAnswerDoesNot) {
  EXPECT_TRUE(compare_traces(read(kFirst), read(kSecond)).empty());
  std::string changed = kSecond;
  changed.replace(changed.rfind("\"result\":true"), 13, "\"result\":false");
  EXPECT_EQ(compare_traces(read(kFirst), read(changed)).size(), 2u);
  // Same crossings, but the request's events in another order.
  std::string swapped = kSecond;
  swapped.replace(swapped.find("\"seq\":2"), 7, "\"seq\":9");
  EXPECT_EQ(compare_traces(read(kFirst), read(swapped)),
            std::vector<std::string>{"request req-1-1: its crossings come in another order"});
  // A trace with a refused line equals none, itself included.
  const Trace refused = read(std::string(kFirst) + "not json\n");
  EXPECT_EQ(compare_traces(refused, refused),
            (std::vector<std::string>{"the first trace, line 6: not JSON at byte 1",
                                      "the second trace, line 6: not JSON at byte 1"}));
}

TEST(TraceFile, TheTimelineHasASlicePerCrossingAndAFlowPerRequest) {
  const Trace t = read(kFirst);
  const std::string text = timeline_json(t);
  const auto timeline = parse_json(text);
  ASSERT_TRUE(timeline);
  EXPECT_TRUE(check_timeline(t, text).empty());
  int slices = 0;
  std::string flow;
  for (const Value& e : (*timeline)["traceEvents"].items()) {
    const std::string& ph = e["ph"].text();
    if (ph == "X") ++slices;
    if (ph == "s" || ph == "t" || ph == "f") flow += ph;
  }
  EXPECT_EQ(slices, 4);
  EXPECT_EQ(flow, "stf");
  // A timeline that misses a crossing is caught.
  Trace more = t;
  more.records.push_back(t.records[0]);
  EXPECT_EQ(check_timeline(more, text).size(), 1u);
}

// The picture has a legend, a line for each step of a request's flow (call, then each
// callback), crossings of a few nanoseconds still a few pixels wide, and no byte of a name
// that XML does not allow.
TEST(TraceFile, TheSvgShowsFlowsAndShortCrossingsAndEscapesNames) {
  std::string text = kFirst;
  text.replace(text.find("\"log_func\""), 10, R"("<log>\u001b[2J&")");
  text.replace(text.find("\"ts_ns\":400"), 11, "\"ts_ns\":4000000");
  const std::string svg = timeline_svg(read(text));
  EXPECT_NE(svg.find("call from the host"), std::string::npos);
  EXPECT_NE(svg.find("request flow"), std::string::npos);
  std::size_t flows = 0;
  for (std::size_t at = 0; (at = svg.find("<title>request req-1-1</title>", at)) != svg.npos;
       ++at) {
    ++flows;
  }
  EXPECT_EQ(flows, 2u);
  // The log line lasts 5 ns of a 4 ms session, a thousandth of a pixel; none is narrower than 3.
  for (std::size_t at = 0; (at = svg.find(" width=\"", at)) != svg.npos;) {
    at += 8;
    EXPECT_GE(std::stod(svg.substr(at)), 3.0) << svg.substr(at, 10);
  }
  EXPECT_NE(svg.find("&lt;log&gt;\\x1b[2J&amp;"), std::string::npos) << svg;
  for (char c : svg) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int{c};
}

}  // namespace
}  // namespace corvane::trace
