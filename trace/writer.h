// The trace's background writer: vendor and host threads hand it records and go on; one thread
// of its own turns them into lines and writes them to the sink. Each thread that pushes has a
// buffer of its own (a list of blocks that only it appends to and only the writer reads), so
// pushing threads share no lock and no cache line on the common path; a thread's records keep
// their order, and the buffer of a thread that has ended is written out and freed by the writer.
//
// The buffers are bounded together, in records and in bytes (a record counts its bytes and one
// more), counting the records the writer has taken until they are written: a thread draws its
// share of the bound in small batches from a pool the writer refills as it writes. A record
// that finds the bound reached is dropped and counted, as is every record after it on that
// thread until the writer has taken that thread's buffer, and the file gets a "dropped" record
// with that count where the records are missing. Lines the sink fails to take are counted as
// lost and likewise noted by a "dropped" record once the sink takes lines again. A push never
// waits for the sink. Every member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::trace {

struct ThreadBuffer;

class Writer {
 public:
  // Writes bytes somewhere (a file); false when they could not all be written. Called on the
  // writer's thread only.
  using Sink = std::function<bool(std::string_view)>;
  // Appends the line a record stands for, without its newline, given its sequence number (0
  // for a record pushed without a Start). Called on the writer's thread only. Without one, a
  // record is its own line.
  using Format = std::function<void(std::string_view record, std::uint64_t seq, std::string& out)>;

  // Where a crossing stands in the order crossings began: its start on the steady clock (in
  // nanoseconds of its count) and how many crossings of its thread it is nested in.
  struct Start {
    std::int64_t ns;
    std::uint32_t depth;
  };
  // Crossings nested deeper than this are not numbered.
  static constexpr std::uint32_t kDepths = 8;

  struct Capacity {
    std::size_t lines;  // records
    std::size_t bytes;  // a record counts one byte more than its own
  };

  // How long a flush waits for a sink that takes nothing.
  static constexpr std::chrono::milliseconds kPatience{1000};

  Writer(Sink sink, Capacity capacity, Format format = {});
  // Writes what is buffered, then stops the thread.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues one record: the bytes of `record` followed by those of `more`, written in the order
  // its thread pushed it. False when the bound was reached and it was dropped.
  bool push(std::string_view record, std::string_view more = {});

  // A crossing of this thread at `depth` (< kDepths): opening() before it reads its start time,
  // opened() with it, push() of its record with it, closed() once pushed or dropped. Its
  // record gets the next sequence number in the order of the starts: the writer numbers the
  // records that began before a moment once every crossing that began before it has either
  // pushed its record or been seen open (a crossing that runs long is numbered while it runs).
  void opening(std::uint32_t depth);
  void opened(Start start);
  bool push(std::string_view record, std::string_view more, Start start);
  void closed(std::uint32_t depth);

  // Returns once every record pushed before the call is written (or counted as lost) and the
  // "dropped" record for every record dropped before it has gone to the sink, or once the sink
  // has taken nothing for `patience`; true in the first case.
  bool flush(std::chrono::milliseconds patience = kPatience);

  // Records dropped because the bound was reached.
  std::uint64_t dropped() const;
  // Records the sink failed to take.
  std::uint64_t lost() const;
  // Records pushed and neither written, dropped nor lost yet.
  std::uint64_t waiting() const;
  // An object of this thread's, made on its first use and kept with the thread's buffer: freed
  // once the thread has ended and its records are written.
  template <class T>
  T& thread_storage() {
    std::shared_ptr<void>& slot = thread_slot();
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // The threads' buffers the writer holds: those of threads that pushed and have not ended,
  // and those of ended threads not yet written out.
  std::size_t buffers() const;

  // The "dropped" record for `count` lost records, with its newline.
  static std::string dropped_record(std::uint64_t count);

 private:
  struct Chunk;
  struct Numbered;
  struct Totals {
    std::uint64_t accepted = 0;
    std::uint64_t dropped = 0;
  };
  ThreadBuffer& local();
  std::shared_ptr<void>& thread_slot();
  bool draw(ThreadBuffer& buffer, std::size_t bytes);
  bool append(ThreadBuffer& buffer, std::string_view record, std::string_view more, bool numbered,
              Start start);
  void run();
  void drain(ThreadBuffer& buffer, Chunk& chunk);
  void drain_records(ThreadBuffer& buffer, Chunk& chunk);
  void take_numbered(ThreadBuffer& buffer, Start start, std::string_view record, Chunk& chunk);
  void number(Chunk& chunk, bool stopping);
  void line(Chunk& chunk, std::string_view record, std::uint64_t seq, std::size_t bytes);
  void send(Chunk& chunk);
  Totals totals() const;

  Sink sink_;
  Format format_;
  const std::uint64_t id_;
  // The pool of the bound, and the batch a thread draws from it; apart from what every push
  // reads above, as the writer changes it with every chunk.
  alignas(64) std::mutex pool_mutex_;
  std::size_t free_lines_;
  std::size_t free_bytes_;
  const std::size_t batch_lines_;
  const std::size_t batch_bytes_;
  // The threads' buffers, and the totals of those written out and freed.
  mutable std::mutex buffers_mutex_;
  std::vector<std::shared_ptr<ThreadBuffer>> buffers_;
  Totals retired_;
  // The writer's progress, which a flush waits for.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::uint64_t done_ = 0;         // records written or lost
  std::uint64_t noted_drops_ = 0;  // dropped records whose "dropped" record went to the sink
  bool flushing_ = false;
  bool stop_ = false;
  // The writer thread's own: lost records not yet noted in the file, the records and open
  // crossings waiting for their number, the moment before which every crossing is numbered,
  // and the last number given.
  std::uint64_t unnoted_losses_ = 0;
  std::unique_ptr<Numbered> numbered_;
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
