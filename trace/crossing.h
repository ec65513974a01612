// One record of the trace: a crossing of the vendor interface, either a call from the host
// into the vendor library or a callback from the vendor library into the host. A Crossing
// takes its sequence number, thread and start time when it is made, collects the arguments as
// they were going in, then the result and out-values, and hands the finished line to the
// trace's writer when it ends. Used on the thread of the crossing only; none of its members
// throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::trace {

class Crossing {
 public:
  enum class Type { kCall, kCallback };

  Crossing(Type type, std::string_view name) noexcept;
  Crossing(const Crossing&) = delete;
  Crossing& operator=(const Crossing&) = delete;

  // Starts an argument; append its value to the returned text.
  std::string& arg(std::string_view name);
  void int_arg(std::string_view name, std::int64_t value) noexcept;
  void uint_arg(std::string_view name, std::uint64_t value) noexcept;
  void bool_arg(std::string_view name, bool value) noexcept;
  void text_arg(std::string_view name, const char* value) noexcept;
  // `size` bytes at `data` (which may be null), as text or bytes.
  void bytes_arg(std::string_view name, const char* data, std::size_t size) noexcept;

  // Starts an out-value (what the vendor library wrote through a pointer).
  std::string& out(std::string_view name);

  // Starts the result of a call or the answer of a callback.
  std::string& result();
  void int_result(std::int64_t value) noexcept;
  void bool_result(bool value) noexcept;

  // Ends the record with its duration and hands it to the writer.
  void finish() noexcept;

  // Whether records are written at all (QUORIN_TRACE_FILE is set); when not, a Crossing
  // collects nothing.
  static bool enabled();
  // Runs `record` (which appends to this crossing) when the crossing is being recorded. A
  // failure inside (memory exhausted) abandons the record, and never reaches the caller: a
  // crossing of the vendor interface must not unwind into C.
  template <class F>
  void add(F&& record) noexcept {
    if (!on_) return;
    try {
      record();
    } catch (...) {
      on_ = false;
    }
  }

 private:
  enum class Part { kHead, kArgs, kOut, kResult };
  void begin(Type type, std::string_view name);
  void end();
  void enter(Part part);

  bool on_;
  Part part_ = Part::kHead;
  std::chrono::steady_clock::time_point start_;
  std::string line_;
};

}  // namespace corvane::trace
