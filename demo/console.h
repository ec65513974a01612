// The demo's terminal: every line names the thread it was printed on, "[host thread N]" for the
// thread that made the Console (the program's main thread) and "[vendor thread N]" for the
// others. Threads are numbered 1, 2, ... in the order they first print, and a thread keeps its
// number for good: one that starts after another has ended gets a number of its own, even
// where the system gives it the ended one's id. That is the tracing library's rule too (it
// numbers threads in the order they first cross to or from the vendor library, and the demo
// prints on every crossing), so "[vendor thread 3]" is the trace's thread 3. Lines are written
// whole under one mutex, so events printed from several vendor threads at once never interleave
// within a line or a block. Thread-safe.
#pragma once

#include <cstdint>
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
  const std::uint64_t id_;  // tells this Console's thread numbers from another's
  std::mutex mutex_;
  int threads_ = 0;  // numbers given so far
};

}  // namespace corvane::demo
