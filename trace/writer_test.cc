#include "trace/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
      return true;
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

// The records in written text, and the lines its "dropped" records say are missing.
struct Counted {
  std::size_t lines = 0;
  std::uint64_t reported = 0;
};
Counted count_lines(const std::string& written) {
  Counted c;
  for (std::size_t at = 0, end; (end = written.find('\n', at)) != std::string::npos; at = end + 1) {
    const auto v = parse_json(std::string_view(written).substr(at, end - at));
    if (v && (*v)["type"].text() == "dropped") {
      c.reported += (*v)["count"].as_uint();
    } else {
      ++c.lines;
    }
  }
  return c;
}

TEST(Writer, WritesEveryLineInOrder) {
  std::string written;
  {
    Writer writer(
        [&](std::string_view text) {
          written += text;
          return true;
        },
        {100, 1000});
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
  Writer writer(sink.sink(), {kCapacity, 1 << 20});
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
  const auto [lines, reported] = count_lines(sink.written);
  EXPECT_EQ(reported, static_cast<std::uint64_t>(dropped)) << sink.written;
  EXPECT_EQ(lines + reported, 101u) << sink.written;
  EXPECT_EQ(sink.written.rfind("first\n", 0), 0u) << sink.written;
}

// A thread that goes on pushing while it drops gets its records in again each time the writer
// has taken its buffer: the drops after the first of a run do not keep it dropping.
TEST(Writer, AThreadThatKeepsPushingIsTakenAgainOnceTheWriterHasNotedItsDrops) {
  std::mutex mutex;
  std::string written;
  Writer writer(
      [&](std::string_view text) {
        std::lock_guard<std::mutex> hold(mutex);
        written += text;
        return true;
      },
      {4, 1 << 20});
  std::size_t taken = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) taken += writer.push("record") ? 1 : 0;
  ASSERT_TRUE(writer.flush());
  // The writer takes the buffer every few milliseconds: far more than one bound's worth.
  EXPECT_GT(taken, 16u);
  std::lock_guard<std::mutex> hold(mutex);
  const Counted c = count_lines(written);
  EXPECT_EQ(c.lines, taken);
  EXPECT_EQ(c.reported, writer.dropped());
}

// Lines the writer has taken count against the bound until they are written, so a stalled
// sink holds no more than the bound in all.
TEST(Writer, TheBufferIsBoundedInBytesWithTheLinesBeingWritten) {
  StalledSink sink;
  Writer writer(sink.sink(), {1000, 100});
  ASSERT_TRUE(writer.push("first"));  // 6 bytes with its newline
  const std::string line(29, 'x');    // 30
  int accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += writer.push(line) ? 1 : 0;
  EXPECT_EQ(accepted, 3);
  sink.release();
  writer.flush();
  EXPECT_FALSE(writer.push(std::string(100, 'y'))) << "a line beyond the bound never fits";
  writer.flush();
  const Counted c = count_lines(sink.written);
  EXPECT_EQ(c.lines, 4u) << sink.written;
  EXPECT_EQ(c.reported, 8u) << sink.written;
  EXPECT_EQ(writer.dropped(), 8u);
}

TEST(Writer, LinesTheSinkFailsToTakeAreCountedAndNotedOnceItTakesAgain) {
  std::mutex mutex;
  bool failing = true;
  std::string written;
  Writer writer(
      [&](std::string_view text) {
        std::lock_guard<std::mutex> hold(mutex);
        if (!failing) written += text;
        return !failing;
      },
      {100, 1000});
  for (int i = 0; i < 3; ++i) writer.push("lost " + std::to_string(i));
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(writer.lost(), 3u);
  {
    std::lock_guard<std::mutex> hold(mutex);
    failing = false;
  }
  writer.push("after");
  EXPECT_TRUE(writer.flush());
  std::lock_guard<std::mutex> hold(mutex);
  EXPECT_EQ(written, Writer::dropped_record(3) + "after\n");
  EXPECT_EQ(writer.lost(), 3u);
}

// A sink that never returns (a disk that hangs) holds up neither a push nor, for longer than
// the patience given, a flush.
TEST(Writer, AFlushGivesUpOnASinkThatTakesNothing) {
  StalledSink sink;
  Writer writer(sink.sink(), {100, 1000});
  writer.push("one");
  EXPECT_FALSE(writer.flush(std::chrono::milliseconds(50)));
  EXPECT_TRUE(writer.push("two"));
  EXPECT_EQ(writer.waiting(), 2u);
  sink.release();
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.written, "one\ntwo\n");
}

// Records of several threads, some longer than a block of a thread's buffer: all are written,
// each thread's in its order, and a thread's buffer is freed once it has ended and its records
// are written.
TEST(Writer, EachThreadsRecordsAreWrittenInOrderAndItsBufferFreedAfterItEnds) {
  std::mutex mutex;
  std::string written;
  Writer writer(
      [&](std::string_view text) {
        std::lock_guard<std::mutex> hold(mutex);
        written += text;
        return true;
      },
      {1 << 20, std::size_t{1} << 30});
  constexpr int kThreads = 4;
  constexpr int kRecords = 20000;
  const std::string long_record(100 * 1024, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) {
        const std::string record = std::to_string(t) + " " + std::to_string(i);
        EXPECT_TRUE(writer.push(record, i % 5000 == 0 ? long_record : std::string_view()));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(writer.waiting(), 0u);
  int next[kThreads] = {};
  std::lock_guard<std::mutex> hold(mutex);
  for (std::size_t at = 0, end; (end = written.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = written.substr(at, end - at);
    const int t = line[0] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 40);
    const int i = next[t]++;
    const std::string expected = std::to_string(t) + " " + std::to_string(i);
    ASSERT_EQ(line, i % 5000 == 0 ? expected + long_record : expected) << "thread " << t;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kRecords) << "thread " << t;
  // The writer frees an ended thread's buffer on its next round.
  for (int i = 0; i < 200 && writer.buffers() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(writer.buffers(), 0u);
}

// The bound holds for all threads together, and each thread's drops are noted.
TEST(Writer, TheBoundIsSharedByAllThreads) {
  StalledSink sink;
  constexpr std::size_t kLines = 64;
  Writer writer(sink.sink(), {kLines, 1 << 20});
  constexpr int kThreads = 4;
  constexpr int kRecords = 100;
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRecords; ++i) accepted += writer.push("record") ? 1 : 0;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(accepted.load(), static_cast<int>(kLines));
  EXPECT_EQ(writer.dropped(), static_cast<std::uint64_t>(kThreads * kRecords - accepted));
  sink.release();
  ASSERT_TRUE(writer.flush());
  const Counted c = count_lines(sink.written);
  EXPECT_EQ(c.lines, static_cast<std::size_t>(accepted.load())) << sink.written;
  EXPECT_EQ(c.reported, writer.dropped()) << sink.written;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A crossing as the tracer makes one: shown open, its start read, its record pushed (its start
// as its text), then closed.
struct Opened {
  Writer& writer;
  std::uint32_t depth;
  Writer::Start start;
  Opened(Writer& w, std::uint32_t d) : writer(w), depth(d) {
    writer.opening(depth);
    start = {now_ns(), depth};
    writer.opened(start);
  }
  void finish() {
    EXPECT_TRUE(writer.push(std::to_string(start.ns), {}, start));
    writer.closed(depth);
  }
};

// Numbers follow the starts across threads and levels of nesting, with no number twice or
// missing, and a crossing that stays open holds up neither the numbering nor the writing of
// the crossings that began after it: it is numbered while it runs.
TEST(Writer, NumbersCrossingsInTheOrderTheyBeganThoughOneStaysOpen) {
  std::mutex mutex;
  std::string written;
  Writer writer(
      [&](std::string_view text) {
        std::lock_guard<std::mutex> hold(mutex);
        written += text;
        return true;
      },
      {1 << 16, 1 << 24},
      [](std::string_view record, std::uint64_t seq, std::string& out) {
        out += std::to_string(seq) + " " + std::string(record);
      });
  Opened long_one(writer, 0);
  constexpr int kThreads = 3;
  constexpr int kCrossings = 10000;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCrossings; ++i) {
        Opened outer(writer, 0);
        if (i % 3 == 0) Opened(writer, 1).finish();
        outer.finish();
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
      --running;
    });
  }
  // Flushes make the writer take the buffers often, and so see crossings open.
  while (running > 0) writer.flush();
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(writer.flush());
  {
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_GT(written.size(), 0u) << "the open crossing held up the others";
  }
  long_one.finish();
  ASSERT_TRUE(writer.flush());
  std::vector<std::pair<std::uint64_t, std::int64_t>> numbered;  // seq, start
  std::lock_guard<std::mutex> hold(mutex);
  for (std::size_t at = 0, end; (end = written.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = written.substr(at, end - at);
    const std::size_t space = line.find(' ');
    numbered.emplace_back(std::stoull(line.substr(0, space)), std::stoll(line.substr(space + 1)));
  }
  const std::size_t all = 1 + kThreads * (kCrossings + (kCrossings + 2) / 3);
  ASSERT_EQ(numbered.size(), all);
  std::sort(numbered.begin(), numbered.end());
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    ASSERT_EQ(numbered[i].first, i + 1) << "numbers are 1, 2, ... with none twice";
    if (i > 0) {
      ASSERT_LE(numbered[i - 1].second, numbered[i].second) << "number " << i + 1;
    }
  }
  EXPECT_EQ(numbered[0].second, long_one.start.ns);
}

// What a FileSink said on its report stream.
std::string reported(std::FILE* report) {
  std::rewind(report);
  std::string text;
  for (int c; (c = std::fgetc(report)) != EOF;) text += static_cast<char>(c);
  return text;
}

std::size_t count_of(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

TEST(FileSink, AFileThatCannotBeOpenedOrWrittenIsReportedOnce) {
  const auto folder = std::filesystem::temp_directory_path() / "corvane_file_sink_test";
  std::filesystem::remove_all(folder);
  struct Case {
    std::string path;
    const char* said;
  };
  std::vector<Case> cases = {{(folder / "missing" / "trace.jsonl").string(), "cannot open"}};
#if !defined(_WIN32)
  cases.push_back({"/dev/full", "cannot write"});
#endif
  std::filesystem::create_directories(folder);
  const std::string report_path = (folder / "report.txt").string();
  for (const Case& c : cases) {
    // Not tmpfile(): on Windows it makes its file in the root folder, which may be closed.
    std::FILE* report = std::fopen(report_path.c_str(), "w+b");
    ASSERT_NE(report, nullptr);
    {
      FileSink file(c.path, report);
      Writer writer([&](std::string_view text) { return file.write(text); }, {100, 1000});
      for (int i = 0; i < 3; ++i) {
        writer.push("line");
        writer.flush();
      }
      EXPECT_EQ(writer.lost(), 3u) << c.path;
    }
    const std::string said = reported(report);
    std::fclose(report);
    EXPECT_EQ(count_of(said, '\n'), 1u) << c.path << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.path << ": " << said;
    EXPECT_NE(said.find(c.path), std::string::npos) << c.path << ": " << said;
  }
  std::filesystem::remove_all(folder);
}

TEST(FileSink, WritesTheLinesToItsFile) {
  const auto path = std::filesystem::temp_directory_path() / "corvane_file_sink_test.jsonl";
  {
    FileSink file(path.string());
    Writer writer([&](std::string_view text) { return file.write(text); }, {100, 1000});
    writer.push("{\"a\":1}");
    writer.push("{\"b\":2}");
  }
  std::FILE* in = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(reported(in), "{\"a\":1}\n{\"b\":2}\n");
  std::fclose(in);
  std::filesystem::remove(path);
}

#if !defined(_WIN32)
// Opening a FIFO for writing waits for a reader: the writer's thread waits, no one else does,
// and the lines flow once a reader comes.
TEST(FileSink, AFifoWithNoReaderHoldsUpOnlyTheWritersThread) {
  const auto path = std::filesystem::temp_directory_path() / "corvane_file_sink_test.fifo";
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  FileSink file(path.string());
  Writer writer([&](std::string_view text) { return file.write(text); }, {100, 1000});
  EXPECT_TRUE(writer.push("first"));
  EXPECT_FALSE(writer.flush(std::chrono::milliseconds(50)));
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writer.flush());
  char buffer[64] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer - 1), 6);
  EXPECT_STREQ(buffer, "first\n");
  close(reader);
  std::filesystem::remove(path);
}
#endif

}  // namespace
}  // namespace corvane::trace
