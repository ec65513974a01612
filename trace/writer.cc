// The writer's thread wakes every few milliseconds (or at once for a flush or the end), swaps
// the buffer for an empty one under the lock and writes the lines with the lock released, so a
// slow disk never holds up a push. Pushes do not notify: a wake-up per line would cost the
// pushing thread a system call. Lines go to the sink in chunks of bounded size, so writing
// needs little memory beside the buffer and a flush sees the sink's progress.
#include "trace/writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "trace/records.h"

namespace corvane::trace {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);
constexpr std::size_t kChunkBytes = 256 * 1024;

}  // namespace

// Lines on their way to the sink, with the count of lost lines its "dropped" records note.
struct Writer::Chunk {
  std::string text;
  std::uint64_t lines = 0;
  std::uint64_t noted = 0;

  void note(std::uint64_t count) {
    text += dropped_record(count);
    noted += count;
  }
};

Writer::Writer(Sink sink, Capacity capacity)
    : sink_(std::move(sink)), capacity_(capacity), thread_([this] { run(); }) {}

Writer::~Writer() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool Writer::push(std::string line) {
  const std::size_t size = line.size() + 1;
  std::lock_guard<std::mutex> hold(mutex_);
  ++pushed_;
  // After a drop, later lines are dropped too until the writer takes the buffer, so that the
  // "dropped" record written after the buffer's lines stands where the lines are missing.
  if (unreported_drops_ > 0 || pending_.size() >= capacity_.lines ||
      size > capacity_.bytes - held_bytes_) {
    ++dropped_;
    ++unreported_drops_;
    ++done_;
    return false;
  }
  held_bytes_ += size;
  pending_.push_back(std::move(line));
  return true;
}

bool Writer::flush(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> hold(mutex_);
  // The lines, and the "dropped" records for those dropped so far.
  const std::uint64_t target = pushed_;
  const std::uint64_t target_drops = dropped_;
  flushing_ = true;
  wake_.notify_all();
  const auto all = [&] { return (done_ >= target && noted_drops_ >= target_drops) || stop_; };
  for (std::uint64_t seen = progress_.load();;) {
    if (written_.wait_for(hold, patience, all)) return true;
    const std::uint64_t now = progress_.load();
    if (now == seen) return false;
    seen = now;
  }
}

std::uint64_t Writer::dropped() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return dropped_;
}

std::uint64_t Writer::lost() const { return lost_.load(); }

std::uint64_t Writer::waiting() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return pushed_ - done_;
}

std::string Writer::dropped_record(std::uint64_t count) {
  std::string out = "{\"v\":1,\"type\":\"dropped\",\"count\":";
  append_unsigned(out, count);
  out += "}\n";
  return out;
}

void Writer::run() {
  std::vector<std::string> lines;
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_.wait_for(hold, kInterval, [&] { return stop_ || flushing_; });
    flushing_ = false;
    const bool stopping = stop_;
    lines.swap(pending_);
    const std::uint64_t drops = unreported_drops_;
    unreported_drops_ = 0;
    hold.unlock();
    write(lines, drops);
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size() + 1;
    // Freed before the lock is taken again, so that no push waits while thousands of lines go.
    const std::size_t written = lines.size();
    lines.clear();
    hold.lock();
    done_ += written;
    noted_drops_ += drops;
    held_bytes_ -= bytes;
    written_.notify_all();
    if (stopping && pending_.empty() && unreported_drops_ == 0) return;
  }
}

// The buffer's drops came after its lines, and lines lost earlier before them.
void Writer::write(const std::vector<std::string>& lines, std::uint64_t drops) {
  Chunk chunk;
  for (const std::string& line : lines) {
    if (chunk.text.empty() && unnoted_losses_ > 0) chunk.note(std::exchange(unnoted_losses_, 0));
    chunk.text += line;
    chunk.text += '\n';
    ++chunk.lines;
    if (chunk.text.size() >= kChunkBytes) send(chunk);
  }
  if (drops > 0) {
    if (chunk.text.empty() && unnoted_losses_ > 0) chunk.note(std::exchange(unnoted_losses_, 0));
    chunk.note(drops);
  }
  send(chunk);
}

void Writer::send(Chunk& chunk) {
  if (chunk.text.empty()) return;
  if (!sink_(chunk.text)) {
    lost_ += chunk.lines;
    unnoted_losses_ += chunk.lines + chunk.noted;
  }
  ++progress_;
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
