#include "trace/writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "trace/json.h"

namespace corvane::trace {
namespace {

// A sink that can be held up, as a slow disk would.
struct StalledSink {
  std::mutex mutex;
  std::condition_variable released;
  bool stalled = true;
  std::string written;

  Writer::Sink sink() {
    return [this](std::string_view text) {
      std::unique_lock<std::mutex> hold(mutex);
      released.wait(hold, [&] { return !stalled; });
      written += text;
    };
  }
  void release() {
    {
      std::lock_guard<std::mutex> hold(mutex);
      stalled = false;
    }
    released.notify_all();
  }
};

TEST(Writer, WritesEveryLineInOrder) {
  std::string written;
  {
    Writer writer([&](std::string_view text) { written += text; }, 100);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(writer.push("line " + std::to_string(i)));
    writer.flush();
    EXPECT_EQ(writer.dropped(), 0u);
  }
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(written, expected);
}

TEST(Writer, AFullBufferDropsAndSaysSoWithoutWaitingForTheSink) {
  StalledSink sink;
  constexpr int kCapacity = 4;
  Writer writer(sink.sink(), kCapacity);
  // The first line may already be in the stalled sink's hands; the buffer then fills up.
  ASSERT_TRUE(writer.push("first"));
  int dropped = 0;
  for (int i = 0; i < 100; ++i) {
    if (!writer.push("more")) ++dropped;
  }
  // At most two buffers' worth got in: one the writer took before it stalled, one waiting.
  EXPECT_GE(dropped, 100 - 2 * kCapacity);
  EXPECT_EQ(writer.dropped(), static_cast<std::uint64_t>(dropped));
  sink.release();
  writer.flush();
  std::uint64_t reported = 0;
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = sink.written.find('\n', at)) != std::string::npos;
       at = end + 1) {
    const auto v = parse_json(std::string_view(sink.written).substr(at, end - at));
    if (v && (*v)["type"].text() == "dropped") {
      reported += (*v)["count"].as_uint();
    } else {
      ++lines;
    }
  }
  EXPECT_EQ(reported, static_cast<std::uint64_t>(dropped)) << sink.written;
  EXPECT_EQ(lines + reported, 101u) << sink.written;
  EXPECT_EQ(sink.written.rfind("first\n", 0), 0u) << sink.written;
}

}  // namespace
}  // namespace corvane::trace
