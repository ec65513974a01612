// The trace's background writer: vendor and host threads hand it finished lines and go on;
// one thread of its own writes them to the sink. The buffer is bounded both in lines and in
// bytes, counting the lines the writer has taken until they are written: a line that finds it
// full is dropped and counted, as is every line after it until the writer next takes the
// buffer, and the file gets a "dropped" record with that count where the lines are missing.
// Lines the sink fails to take are counted as lost and likewise noted by a "dropped" record
// once the sink takes lines again. A push never waits for the sink: it takes the buffer's
// lock, which the writer holds only to swap the buffer out, never while it writes. Every
// member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::trace {

class Writer {
 public:
  // Writes bytes somewhere (a file); false when they could not all be written. Called on the
  // writer's thread only.
  using Sink = std::function<bool(std::string_view)>;

  struct Capacity {
    std::size_t lines;
    std::size_t bytes;  // a line counts its newline
  };

  // How long a flush waits for a sink that takes nothing.
  static constexpr std::chrono::milliseconds kPatience{1000};

  Writer(Sink sink, Capacity capacity);
  // Writes what is buffered, then stops the thread.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues one line (without its newline); false when the buffer was full and it was dropped.
  bool push(std::string line);

  // Returns once every line pushed before the call is written (or counted as lost) and the
  // "dropped" record for every line dropped before it has gone to the sink, or once the sink
  // has taken nothing for `patience`; true in the first case.
  bool flush(std::chrono::milliseconds patience = kPatience);

  // Lines dropped because the buffer was full.
  std::uint64_t dropped() const;
  // Lines the sink failed to take.
  std::uint64_t lost() const;
  // Lines pushed and neither written, dropped nor lost yet.
  std::uint64_t waiting() const;

  // The "dropped" record for `count` lost lines.
  static std::string dropped_record(std::uint64_t count);

 private:
  struct Chunk;
  void run();
  void write(const std::vector<std::string>& lines, std::uint64_t drops);
  void send(Chunk& chunk);

  Sink sink_;
  const Capacity capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::vector<std::string> pending_;
  std::size_t held_bytes_ = 0;
  std::uint64_t unreported_drops_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t noted_drops_ = 0;
  std::uint64_t pushed_ = 0;
  std::uint64_t done_ = 0;
  bool flushing_ = false;
  bool stop_ = false;
  // The writer thread's own: lost lines not yet noted in the file.
  std::uint64_t unnoted_losses_ = 0;
  std::atomic<std::uint64_t> lost_{0};
  // Counts the sink's calls that returned, so that a flush tells a slow sink from a stuck one.
  std::atomic<std::uint64_t> progress_{0};
  std::thread thread_;
};

// The trace file as a sink. It is opened on its first write, on the writer's thread, so that a
// path that blocks on open (a FIFO with no reader) holds up only that thread. The first failure
// to open or write it is reported once on `report` (stderr); a file that cannot be opened takes
// no line, a write that fails loses its lines, and the next write starts a new line so that a
// partial one cannot spoil the record after it.
class FileSink {
 public:
  explicit FileSink(std::string path, std::FILE* report = stderr);
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool write(std::string_view text);
  const std::string& path() const { return path_; }

 private:
  void fail(const char* what, int error);

  const std::string path_;
  std::FILE* const report_;
  std::FILE* file_ = nullptr;
  bool opened_ = false;
  bool reported_ = false;
  bool broken_line_ = false;
};

}  // namespace corvane::trace
