// The demo's terminal: labelled, whole lines under one mutex.
#include "demo/console.h"

#include <algorithm>

namespace corvane::demo {

Console::Console(std::ostream& out) : out_(out), host_(std::this_thread::get_id()) {}

std::string Console::label_of_caller() {
  const std::thread::id self = std::this_thread::get_id();
  if (self == host_) return "[host] ";
  const auto [it, added] =
      vendor_threads_.emplace(self, static_cast<int>(vendor_threads_.size()) + 1);
  return "[vendor thread " + std::to_string(it->second) + "] ";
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
