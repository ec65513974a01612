// The trace's background writer: vendor and host threads hand it finished lines and go on;
// one thread of its own writes them to the sink. The buffer holds at most `capacity` lines;
// a line that finds it full is dropped and counted, and the next write puts a "dropped" record
// with that count in the file where the lines are missing. A push never waits for the sink: it
// takes the buffer's lock, which the writer holds only to swap the buffer out, never while it
// writes. Every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::trace {

class Writer {
 public:
  // Writes bytes somewhere (a file); called on the writer's thread only.
  using Sink = std::function<void(std::string_view)>;

  Writer(Sink sink, std::size_t capacity);
  // Writes what is buffered, then stops the thread.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues one line (without its newline); false when the buffer was full and it was dropped.
  bool push(std::string line);

  // Returns once every line pushed before the call is written (or counted as dropped).
  void flush();

  std::uint64_t dropped() const;

  // The "dropped" record for `count` lost lines.
  static std::string dropped_record(std::uint64_t count);

 private:
  void run();

  Sink sink_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::vector<std::string> pending_;
  std::uint64_t unreported_drops_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t pushed_ = 0;
  std::uint64_t done_ = 0;
  bool flushing_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace corvane::trace
