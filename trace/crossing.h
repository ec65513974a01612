// One record of the trace: a crossing of the vendor interface, either a call from the host
// into the vendor library or a callback from the vendor library into the host. A Crossing
// takes its sequence number, thread and start time when it is made, collects the arguments as
// they were going in, then the result and out-values, and hands the record to the trace's
// writer when it ends. What it collects are the raw values (trace/records.h), copied into
// storage its thread keeps for it and uses again, so a crossing allocates nothing once its
// thread has made a few; the writer's thread turns them into JSON and gives the sequence number,
// in the order the crossings began. Used on the thread of the crossing only, and nested when a
// host's callback calls into the vendor library (up to Writer::kDepths deep; a crossing deeper
// than that is not recorded); none of its members throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "trace/records.h"

namespace corvane::trace {

class Crossing {
 public:
  enum class Type { kCall, kCallback };

  // `name` is a name of the vendor interface, written as it is.
  Crossing(Type type, std::string_view name) noexcept;
  ~Crossing();
  Crossing(const Crossing&) = delete;
  Crossing& operator=(const Crossing&) = delete;

  // Starts an argument; append its value to the returned values. Names are literals of this
  // library's, kept by their address until the writer writes them (Values::key).
  Values& arg(std::string_view name);
  void int_arg(std::string_view name, std::int64_t value) noexcept;
  void uint_arg(std::string_view name, std::uint64_t value) noexcept;
  void bool_arg(std::string_view name, bool value) noexcept;
  void text_arg(std::string_view name, const char* value) noexcept;
  // `size` bytes at `data` (which may be null), as text or bytes.
  void bytes_arg(std::string_view name, const char* data, std::size_t size) noexcept;

  // Starts an out-value (what the vendor library wrote through a pointer).
  Values& out(std::string_view name);

  // Starts the result of a call or the answer of a callback.
  Values& result();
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
  Values& member(Part part, std::string_view name);
  std::int64_t start_ns() const;

  bool on_;
  bool open_ = false;  // shown to the writer as open (Writer::opening)
  Part part_ = Part::kHead;
  std::uint32_t depth_ = 0;
  std::chrono::steady_clock::time_point start_;
  Values* values_ = nullptr;
};

}  // namespace corvane::trace
