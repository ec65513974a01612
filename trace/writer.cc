// The writer's thread wakes every few milliseconds (or at once for a flush or the end), takes
// what each thread's buffer holds, turns it into lines and writes them with no lock held that
// a pushing thread could wait for. Pushes do not notify: a wake-up per record would cost the
// pushing thread a system call. Lines go to the sink in chunks of bounded size, so writing
// needs little memory beside the buffers and a flush sees the sink's progress.
//
// A thread's buffer is a list of blocks: its thread appends a record (its size, then its
// bytes) to the last block and publishes it by a release store of the block's used size; a
// full block gets a successor, published by a release store of its `next`, after its last
// size. The writer reads up to the used size it loads, moves on once a block has a successor
// and it has read all of it, and keeps drained blocks for the thread to use again.
//
// Sequence numbers are given by the writer, so that crossings share no counter: in the order of
// their start times (a thread's own in its order), ties by thread. A thread shows the start of
// each crossing it is in (one slot per level of nesting), marked as opening before it reads the
// clock. Each round the writer reads the clock, then the slots, then the buffers: every crossing
// that began before that moment has then either pushed its record or is seen open, unless a
// slot is still opening, in which case the moment stays where it was. The records and open
// crossings that began before the moment are numbered in order; the others wait for a later
// round, and an open crossing keeps its number until its record comes.
#include "trace/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "trace/records.h"

namespace corvane::trace {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 64 * 1024;
// A thread draws this share of the bound at a time, so that it seldom takes the pool's lock
// and the shares that idle threads hold leave the others most of the bound.
constexpr std::size_t kBatches = 256;
constexpr std::size_t kSpares = 16;

std::atomic<std::uint64_t> g_writers{0};
std::atomic<std::uint64_t> g_buffers{0};

// A slot of a crossing's start: none, or one about to read the clock.
constexpr std::int64_t kClosed = INT64_MIN;
constexpr std::int64_t kOpening = INT64_MIN + 1;

// What precedes a record's bytes in a block.
struct RecordHead {
  std::size_t size;
  std::int64_t ns;
  std::uint32_t depth;
  std::uint32_t numbered;
};

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Block {
  explicit Block(std::size_t bytes) : size(bytes), data(new char[bytes]) {}
  std::atomic<Block*> next{nullptr};
  std::atomic<std::size_t> used{0};
  const std::size_t size;
  const std::unique_ptr<char[]> data;
};

// The thread's buffer for the writer it last pushed to. On Linux it ends with the thread, by the
// destructor of the thread's own. A Windows DLL gets no destructor of a thread's own that runs
// safely (the runtime may free a thread's storage before it), so there the thread's storage
// is plain, the buffer keeps a handle of its thread, and the writer sees the thread end.
#if defined(_WIN32)
struct ThreadLocal {
  std::uint64_t writer;
  ThreadBuffer* buffer;
};
#else
struct ThreadLocal {
  std::uint64_t writer = 0;
  std::shared_ptr<ThreadBuffer> buffer;
  ~ThreadLocal();
};
#endif

thread_local ThreadLocal t_local;

}  // namespace

struct ThreadBuffer {
  ThreadBuffer() : tail(new Block(kBlockBytes)), serial(++g_buffers), head(tail) {
    for (auto& slot : open) slot.store(kClosed, std::memory_order_relaxed);
#if defined(_WIN32)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                    SYNCHRONIZE, FALSE, 0);
#endif
  }
  ~ThreadBuffer() {
    for (Block* b = head; b != nullptr;) delete std::exchange(b, b->next.load());
    for (auto& spare : spares) delete spare.load();
#if defined(_WIN32)
    if (thread != nullptr) CloseHandle(thread);
#endif
  }

  // Its thread's own.
  alignas(64) Block* tail;
  std::size_t tail_used = 0;
  std::uint64_t accepted_here = 0;
  std::uint64_t dropped_here = 0;
  bool dropping = false;
  std::uint64_t first_drop = 0;  // the count with the first drop of this run of them
  std::size_t credit_lines = 0;
  std::size_t credit_bytes = 0;
  const std::uint64_t serial;  // orders threads whose crossings began at the same time
  // The starts of the crossings its thread is in, by level of nesting.
  alignas(64) std::atomic<std::int64_t> open[Writer::kDepths];
  // Written by its thread, read by the writer and by flushes.
  alignas(64) std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<bool> ended{false};
  // Written by the writer, read by its thread: the drops the writer has taken note of, and
  // drained blocks to use again (a thread that outruns the writer for a while would otherwise
  // allocate, and fault in, a block every few hundred records).
  alignas(64) std::atomic<std::uint64_t> noted{0};
  std::atomic<Block*> spares[kSpares] = {};
  // The writer's own: where it reads, the drops it noted, the open crossings it numbered (by
  // start and level) and the slots as it last read them.
  struct Numbered {
    std::int64_t ns;
    std::uint32_t depth;
    std::uint64_t seq;
  };
  alignas(64) Block* head;
  std::size_t read = 0;
  std::uint64_t noted_here = 0;
  std::vector<Numbered> numbered;
  std::vector<Numbered> opens;  // seen open this round and not numbered yet
  std::int64_t seen[Writer::kDepths] = {};
  // What the thread keeps with its buffer (Writer::thread_storage).
  std::shared_ptr<void> storage;
#if defined(_WIN32)
  HANDLE thread = nullptr;
#endif
};

#if !defined(_WIN32)
ThreadLocal::~ThreadLocal() {
  if (buffer) buffer->ended.store(true, std::memory_order_release);
}
#endif

// Whether the thread of `b` has ended: its thread says so, or (on Windows) its handle does.
bool thread_ended(const ThreadBuffer& b) {
#if defined(_WIN32)
  if (WaitForSingleObject(b.thread, 0) == WAIT_OBJECT_0) return true;
#endif
  return b.ended.load(std::memory_order_acquire);
}

// Records and open crossings waiting for their number, the records' bytes kept in `arena`.
struct Writer::Numbered {
  struct Waiting {
    std::int64_t ns;
    std::uint64_t serial;
    std::uint32_t depth;
    ThreadBuffer* open;  // an open crossing of this buffer, or null for a record
    std::size_t at;
    std::size_t size;
  };
  std::string arena;
  std::string next_arena;
  std::vector<Waiting> waiting;
  std::int64_t now = 0;             // this round's moment
  std::int64_t before = INT64_MIN;  // every crossing that began before it is numbered
  bool opening = false;             // a slot was opening this round
  std::uint64_t seq = 0;
};

// Lines on their way to the sink, with what they account for: the records, the bytes of the
// bound they hold, the lost records its "dropped" records note and the dropped ones.
struct Writer::Chunk {
  std::string text;
  std::uint64_t lines = 0;
  std::size_t bytes = 0;
  std::uint64_t noted = 0;
  std::uint64_t drops = 0;

  void note(std::uint64_t count) {
    text += dropped_record(count);
    noted += count;
  }
};

Writer::Writer(Sink sink, Capacity capacity, Format format)
    : sink_(std::move(sink)),
      format_(std::move(format)),
      id_(++g_writers),
      free_lines_(capacity.lines),
      free_bytes_(capacity.bytes),
      batch_lines_(std::max<std::size_t>(1, capacity.lines / kBatches)),
      batch_bytes_(capacity.bytes / kBatches),
      numbered_(std::make_unique<Numbered>()),
      thread_([this] { run(); }) {}

Writer::~Writer() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

ThreadBuffer& Writer::local() {
  if (t_local.writer == id_) return *t_local.buffer;
  auto buffer = std::make_shared<ThreadBuffer>();
  {
    std::lock_guard<std::mutex> hold(buffers_mutex_);
    buffers_.push_back(buffer);
  }
#if defined(_WIN32)
  // The buffer for another writer ends with the thread: that writer may be gone.
  t_local.buffer = buffer.get();
#else
  // The buffer for another writer ends here: that writer writes it out and frees it.
  if (t_local.buffer) t_local.buffer->ended.store(true, std::memory_order_release);
  t_local.buffer = std::move(buffer);
#endif
  t_local.writer = id_;
  return *t_local.buffer;
}

std::shared_ptr<void>& Writer::thread_slot() { return local().storage; }

// A record of `bytes` fits when the thread's share holds it, or the pool gives what is missing.
bool Writer::draw(ThreadBuffer& b, std::size_t bytes) {
  if (b.credit_lines == 0 || b.credit_bytes < bytes) {
    std::lock_guard<std::mutex> hold(pool_mutex_);
    const std::size_t lines = b.credit_lines == 0 ? 1 : 0;
    const std::size_t more = b.credit_bytes < bytes ? bytes - b.credit_bytes : 0;
    if (free_lines_ < lines || free_bytes_ < more) return false;
    const std::size_t take_lines = std::min(free_lines_, std::max(lines, batch_lines_));
    const std::size_t take_bytes = std::min(free_bytes_, std::max(more, batch_bytes_));
    free_lines_ -= take_lines;
    free_bytes_ -= take_bytes;
    b.credit_lines += take_lines;
    b.credit_bytes += take_bytes;
  }
  --b.credit_lines;
  b.credit_bytes -= bytes;
  return true;
}

bool Writer::push(std::string_view record, std::string_view more) {
  return append(local(), record, more, false, Start{0, 0});
}

bool Writer::push(std::string_view record, std::string_view more, Start start) {
  return append(local(), record, more, true, start);
}

void Writer::opening(std::uint32_t depth) {
  // A full barrier (a locked exchange), so that the mark is seen before the clock is read: the
  // writer's moment never passes a start it has not seen.
  local().open[depth].exchange(kOpening, std::memory_order_seq_cst);
}

void Writer::opened(Start start) {
  local().open[start.depth].store(start.ns, std::memory_order_release);
}

void Writer::closed(std::uint32_t depth) {
  local().open[depth].store(kClosed, std::memory_order_release);
}

bool Writer::append(ThreadBuffer& b, std::string_view record, std::string_view more, bool numbered,
                    Start start) {
  const std::size_t size = record.size() + more.size();
  // After a drop, later records are dropped too until the writer has taken the buffer, so that
  // the "dropped" record written after the buffer's records stands where they are missing.
  if (b.dropping && b.noted.load(std::memory_order_acquire) >= b.first_drop) b.dropping = false;
  if (b.dropping || size + 1 < size || !draw(b, size + 1)) {
    if (!b.dropping) b.first_drop = b.dropped_here + 1;
    b.dropping = true;
    b.dropped.store(++b.dropped_here, std::memory_order_release);
    return false;
  }
  const RecordHead head{size, start.ns, start.depth, numbered ? 1u : 0u};
  const std::size_t need = sizeof head + size;
  if (b.tail->size - b.tail_used < need) {
    Block* next = nullptr;
    if (need <= kBlockBytes) {
      for (auto& spare : b.spares) {
        if ((next = spare.exchange(nullptr, std::memory_order_acquire)) != nullptr) break;
      }
    }
    if (next == nullptr) next = new Block(std::max(kBlockBytes, need));
    b.tail->next.store(next, std::memory_order_release);
    b.tail = next;
    b.tail_used = 0;
  }
  char* to = b.tail->data.get() + b.tail_used;
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + sizeof head, record.data(), record.size());
  if (!more.empty()) std::memcpy(to + sizeof head + record.size(), more.data(), more.size());
  b.tail_used += need;
  b.tail->used.store(b.tail_used, std::memory_order_release);
  b.accepted.store(++b.accepted_here, std::memory_order_release);
  return true;
}

Writer::Totals Writer::totals() const {
  std::lock_guard<std::mutex> hold(buffers_mutex_);
  Totals t = retired_;
  for (const auto& b : buffers_) {
    t.accepted += b->accepted.load(std::memory_order_acquire);
    t.dropped += b->dropped.load(std::memory_order_acquire);
  }
  return t;
}

bool Writer::flush(std::chrono::milliseconds patience) {
  // The records, and the "dropped" records for those dropped so far.
  const Totals target = totals();
  std::unique_lock<std::mutex> hold(mutex_);
  flushing_ = true;
  wake_.notify_all();
  const auto all = [&] {
    return (done_ >= target.accepted && noted_drops_ >= target.dropped) || stop_;
  };
  for (std::uint64_t seen = progress_.load();;) {
    if (written_.wait_for(hold, patience, all)) return true;
    const std::uint64_t now = progress_.load();
    if (now == seen) return false;
    seen = now;
  }
}

std::uint64_t Writer::dropped() const { return totals().dropped; }

std::uint64_t Writer::lost() const { return lost_.load(); }

std::uint64_t Writer::waiting() const {
  const std::uint64_t accepted = totals().accepted;
  std::lock_guard<std::mutex> hold(mutex_);
  return accepted - done_;
}

std::size_t Writer::buffers() const {
  std::lock_guard<std::mutex> hold(buffers_mutex_);
  return buffers_.size();
}

std::string Writer::dropped_record(std::uint64_t count) {
  std::string out = "{\"v\":1,\"type\":\"dropped\",\"count\":";
  append_unsigned(out, count);
  out += "}\n";
  return out;
}

void Writer::run() {
  std::vector<std::shared_ptr<ThreadBuffer>> buffers;
  std::vector<std::shared_ptr<ThreadBuffer>> ended;
  Numbered& numbered = *numbered_;
  for (;;) {
    bool stopping;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      wake_.wait_for(hold, kInterval, [&] { return stop_ || flushing_; });
      flushing_ = false;
      stopping = stop_;
    }
    // The moment first, then the buffers (the lock a full barrier between): a thread that
    // registers after this has read no clock before it, and a slot read after it that is not
    // opening shows every crossing of its thread that began before the moment.
    numbered.now = steady_ns();
    {
      std::lock_guard<std::mutex> hold(buffers_mutex_);
      buffers = buffers_;
    }
    numbered.opening = false;
    Chunk chunk;
    for (const auto& b : buffers) {
      // Ended before it is drained: nothing is pushed to it after what this drain takes.
      if (thread_ended(*b)) ended.push_back(b);
      for (std::uint32_t d = 0; d < kDepths; ++d) {
        const std::int64_t ns = b->open[d].load(std::memory_order_seq_cst);
        b->seen[d] = ns;
        if (ns == kOpening) numbered.opening = true;
        if (ns == kClosed || ns == kOpening) continue;
        const bool known = std::any_of(b->numbered.begin(), b->numbered.end(),
                                       [&](const auto& n) { return n.ns == ns && n.depth == d; });
        if (!known) b->opens.push_back({ns, d, 0});
      }
      drain(*b, chunk);
      for (const auto& o : b->opens) {
        numbered.waiting.push_back({o.ns, b->serial, o.depth, b.get(), 0, 0});
      }
      b->opens.clear();
      // A crossing numbered while open whose slot moved on without its record was dropped.
      std::erase_if(b->numbered, [&](const auto& n) { return b->seen[n.depth] != n.ns; });
    }
    number(chunk, stopping);
    send(chunk);
    if (!ended.empty()) {
      std::lock_guard<std::mutex> hold(buffers_mutex_);
      for (const auto& b : ended) {
        buffers_.erase(std::find(buffers_.begin(), buffers_.end(), b));
        retired_.accepted += b->accepted_here;
        retired_.dropped += b->dropped_here;
        std::lock_guard<std::mutex> pool(pool_mutex_);
        free_lines_ += b->credit_lines;
        free_bytes_ += b->credit_bytes;
      }
      ended.clear();
    }
    buffers.clear();
    if (stopping) return;
  }
}

// Numbers, in order, what began before the moment (everything, at the end), and keeps the
// records that began after it for a later round.
void Writer::number(Chunk& chunk, bool stopping) {
  Numbered& n = *numbered_;
  const std::int64_t before = stopping ? INT64_MAX : n.opening ? n.before : n.now;
  n.before = std::max(n.before, before);
  std::sort(n.waiting.begin(), n.waiting.end(), [](const auto& x, const auto& y) {
    return x.ns != y.ns           ? x.ns < y.ns
           : x.serial != y.serial ? x.serial < y.serial
                                  : x.depth < y.depth;
  });
  std::size_t kept = 0;
  n.next_arena.clear();
  for (const Numbered::Waiting& w : n.waiting) {
    const std::string_view record(n.arena.data() + w.at, w.size);
    if (w.ns < n.before) {
      ++n.seq;
      if (w.open != nullptr) {
        w.open->numbered.push_back({w.ns, w.depth, n.seq});
      } else {
        line(chunk, record, n.seq, w.size + 1);
      }
    } else if (w.open == nullptr) {
      Numbered::Waiting later = w;
      later.at = n.next_arena.size();
      n.next_arena.append(record);
      n.waiting[kept++] = later;
    }
  }
  n.waiting.resize(kept);
  n.arena.swap(n.next_arena);
}

// One record as a line of the chunk; lines lost earlier are noted before the first of a chunk.
void Writer::line(Chunk& chunk, std::string_view record, std::uint64_t seq, std::size_t bytes) {
  if (chunk.text.empty() && unnoted_losses_ > 0) chunk.note(std::exchange(unnoted_losses_, 0));
  if (format_) {
    format_(record, seq, chunk.text);
  } else {
    chunk.text += record;
  }
  chunk.text += '\n';
  ++chunk.lines;
  chunk.bytes += bytes;
  if (chunk.text.size() >= kChunkBytes) send(chunk);
}

// The buffer's records, then a "dropped" record for the records it dropped after them.
void Writer::drain(ThreadBuffer& b, Chunk& chunk) {
  drain_records(b, chunk);
  const std::uint64_t dropped = b.dropped.load(std::memory_order_acquire);
  if (dropped == b.noted_here) return;
  // The records pushed before those drops, which the first pass may have missed.
  drain_records(b, chunk);
  if (chunk.text.empty() && unnoted_losses_ > 0) chunk.note(std::exchange(unnoted_losses_, 0));
  chunk.note(dropped - b.noted_here);
  chunk.drops += dropped - b.noted_here;
  b.noted_here = dropped;
  b.noted.store(dropped, std::memory_order_release);
}

namespace {

// A drained block of the usual size goes where its thread finds it, if there is room.
void keep_spare(ThreadBuffer& b, Block* block) {
  if (block->size == kBlockBytes) {
    for (auto& spare : b.spares) {
      Block* empty = nullptr;
      if (spare.compare_exchange_strong(empty, block, std::memory_order_release)) return;
    }
  }
  delete block;
}

}  // namespace

// A numbered record is written at once when it was numbered while open; else it waits for its
// number, in the place of its open crossing if this round saw it open.
void Writer::take_numbered(ThreadBuffer& b, Start start, std::string_view record, Chunk& chunk) {
  const auto same = [&](const auto& x) { return x.ns == start.ns && x.depth == start.depth; };
  const auto n = std::find_if(b.numbered.begin(), b.numbered.end(), same);
  if (n != b.numbered.end()) {
    line(chunk, record, n->seq, record.size() + 1);
    b.numbered.erase(n);
    return;
  }
  // Seen open this round: the record stands in its place.
  if (!b.opens.empty()) std::erase_if(b.opens, same);
  Numbered& numbered = *numbered_;
  numbered.waiting.push_back(
      {start.ns, b.serial, start.depth, nullptr, numbered.arena.size(), record.size()});
  numbered.arena.append(record);
}

void Writer::drain_records(ThreadBuffer& b, Chunk& chunk) {
  for (;;) {
    Block* block = b.head;
    const std::size_t used = block->used.load(std::memory_order_acquire);
    while (b.read < used) {
      RecordHead head;
      std::memcpy(&head, block->data.get() + b.read, sizeof head);
      const std::string_view record(block->data.get() + b.read + sizeof head, head.size);
      b.read += sizeof head + head.size;
      if (head.numbered == 0) {
        line(chunk, record, 0, head.size + 1);
      } else {
        take_numbered(b, Start{head.ns, head.depth}, record, chunk);
      }
    }
    Block* next = block->next.load(std::memory_order_acquire);
    // A block with a successor is complete; its last records may have come after `used`.
    if (next == nullptr || b.read < block->used.load(std::memory_order_acquire)) {
      if (next == nullptr) return;
      continue;
    }
    b.head = next;
    b.read = 0;
    block->next.store(nullptr, std::memory_order_relaxed);
    block->used.store(0, std::memory_order_relaxed);
    keep_spare(b, block);
  }
}

void Writer::send(Chunk& chunk) {
  if (chunk.text.empty()) return;
  if (!sink_(chunk.text)) {
    lost_ += chunk.lines;
    unnoted_losses_ += chunk.lines + chunk.noted;
  }
  ++progress_;
  {
    std::lock_guard<std::mutex> hold(pool_mutex_);
    free_lines_ += chunk.lines;
    free_bytes_ += chunk.bytes;
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ += chunk.lines;
    noted_drops_ += chunk.drops;
  }
  written_.notify_all();
  chunk = Chunk();
}

FileSink::FileSink(std::string path, std::FILE* report) : path_(std::move(path)), report_(report) {}

FileSink::~FileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileSink::write(std::string_view text) {
  if (!opened_) {
    opened_ = true;
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
      fail("cannot open", errno);
    } else {
      // Each chunk goes to the file at once: no bytes wait in a buffer of the C library when a
      // write fails.
      std::setvbuf(file_, nullptr, _IONBF, 0);
    }
  }
  if (file_ == nullptr) return false;
  const bool ok = (!broken_line_ || std::fwrite("\n", 1, 1, file_) == 1) &&
                  std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
                  std::fflush(file_) == 0;
  if (!ok) {
    fail("cannot write", errno);
    std::clearerr(file_);
  }
  broken_line_ = !ok;
  return ok;
}

void FileSink::fail(const char* what, int error) {
  if (reported_) return;
  reported_ = true;
  std::fprintf(report_,
               "quorinSDK trace: %s %s: %s; the lines it does not take are counted as lost\n", what,
               path_.c_str(), std::strerror(error));
  std::fflush(report_);
}

}  // namespace corvane::trace
