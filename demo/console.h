// The demo's terminal: every line names the thread it was printed on, "[host]" for the
// thread that made the Console (the program's main thread) and "[vendor thread N]" for the
// others, numbered in the order they first print (a thread that starts after another ended
// may get that one's id from the system, and so its number). Lines are written whole under one
// mutex, so events printed from several vendor threads at once never interleave within a line or a
// block. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace corvane::demo {

class Console {
 public:
  explicit Console(std::ostream& out);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Prints each line of `text` behind the calling thread's label.
  void print(std::string_view text);
  // Prints `text` as it stands, with no label (pictures, the summary).
  void print_plain(std::string_view text);

  bool on_host_thread() const { return std::this_thread::get_id() == host_; }

 private:
  std::string label_of_caller();  // needs mutex_ held

  std::ostream& out_;
  const std::thread::id host_;
  std::mutex mutex_;
  std::map<std::thread::id, int> vendor_threads_;
};

}  // namespace corvane::demo
