// The writer's thread wakes every few milliseconds (or at once for a flush or the end), swaps
// the buffer for an empty one under the lock and writes the lines with the lock released, so a
// slow disk never holds up a push. Pushes do not notify: a wake-up per line would cost the
// pushing thread a system call.
#include "trace/writer.h"

#include <chrono>

#include "trace/records.h"

namespace corvane::trace {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);

}  // namespace

Writer::Writer(Sink sink, std::size_t capacity)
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
  std::lock_guard<std::mutex> hold(mutex_);
  ++pushed_;
  if (pending_.size() >= capacity_) {
    ++dropped_;
    ++unreported_drops_;
    ++done_;
    return false;
  }
  pending_.push_back(std::move(line));
  return true;
}

void Writer::flush() {
  std::unique_lock<std::mutex> hold(mutex_);
  const std::uint64_t target = pushed_;
  flushing_ = true;
  wake_.notify_all();
  written_.wait(hold, [&] { return done_ >= target || stop_; });
}

std::uint64_t Writer::dropped() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return dropped_;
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
    // The buffer only drops once full, so the lost lines came after the ones in hand.
    std::string text;
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
    if (drops > 0) text += dropped_record(drops);
    if (!text.empty()) sink_(text);
    // Freed before the lock is taken again, so that no push waits while thousands of lines go.
    const std::size_t written = lines.size();
    lines.clear();
    hold.lock();
    done_ += written;
    written_.notify_all();
    if (stopping && pending_.empty() && unreported_drops_ == 0) return;
  }
}

}  // namespace corvane::trace
