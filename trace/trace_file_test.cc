#include "trace/trace_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "trace/tool/compare.h"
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
not json
)";
constexpr char kSecond[] =
    R"({"v":1,"type":"call","name":"quorin_request","seq":1,"thread":3,"ts_ns":900,"args":{"type":1},"out":{"voice_id":"req-1-1"},"result":0,"dur_ns":70}
{"v":1,"type":"callback","name":"on_request_callback","seq":2,"thread":5,"ts_ns":950,"args":{"voice_id":"req-1-1","event":1},"result":true,"dur_ns":10}
{"v":1,"type":"callback","name":"log_func","seq":3,"thread":3,"ts_ns":990,"args":{"data":"x"},"result":0,"dur_ns":5}
{"v":1,"type":"callback","name":"on_request_callback","seq":4,"thread":5,"ts_ns":999,"args":{"voice_id":"req-1-1","event":0},"result":true,"dur_ns":20}
)";

Trace read(const std::string& text) {
  std::istringstream in(text);
  return read_trace(in);
}

TEST(TraceFile, ReadsRecordsInSequenceOrderAndNamesBadLines) {
  const Trace t = read(kFirst);
  ASSERT_EQ(t.records.size(), 4u);
  for (std::size_t i = 0; i < t.records.size(); ++i) EXPECT_EQ(t.records[i].seq, i + 1);
  EXPECT_EQ(t.records[0].request_id(), "req-1-1");
  EXPECT_EQ(t.records[2].request_id(), "");
  ASSERT_EQ(t.errors.size(), 1u);
  EXPECT_EQ(t.errors[0], "line 6: not a JSON object");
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
}

TEST(TraceFile, TheTimelineHasASlicePerCrossingAndAFlowPerRequest) {
  const Trace t = read(kFirst);
  const auto timeline = parse_json(timeline_json(t));
  ASSERT_TRUE(timeline);
  EXPECT_TRUE(check_timeline(t, *timeline).empty());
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
  EXPECT_EQ(check_timeline(more, *timeline).size(), 1u);
}

}  // namespace
}  // namespace corvane::trace
