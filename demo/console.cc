// The demo's terminal: labelled, whole lines under one mutex.
#include "demo/console.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace corvane::demo {

namespace {
std::atomic<std::uint64_t> g_consoles{0};
}  // namespace

Console::Console(std::ostream& out)
    : out_(out), host_(std::this_thread::get_id()), id_(++g_consoles) {}

std::string Console::label_of_caller() {
  // Kept by the thread itself rather than by its id, which the system reuses.
  thread_local std::map<std::uint64_t, int> numbers;
  const auto [it, added] = numbers.emplace(id_, 0);
  if (added) it->second = ++threads_;
  return (on_host_thread() ? "[host thread " : "[vendor thread ") + std::to_string(it->second) +
         "] ";
}

void Console::print(std::string_view text) {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::string label = label_of_caller();
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    out_ << label << text.substr(start, end - start) << '\n';
    if (end == text.size()) break;
    start = end + 1;
  }
  out_.flush();
}

void Console::print_plain(std::string_view text) {
  std::lock_guard<std::mutex> hold(mutex_);
  out_ << text;
  out_.flush();
}

}  // namespace corvane::demo
