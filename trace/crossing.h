// One record of the trace: a crossing of the vendor interface, either a call from the host
// into the vendor library or a callback from the vendor library into the host. A Crossing
// takes its sequence number, thread and start time when it is made, collects the arguments as
// they were going in, then the result and out-values, and hands the finished line to the
// trace's writer when it ends. Used on the thread of the crossing only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::trace {

class Crossing {
 public:
  enum class Type { kCall, kCallback };

  Crossing(Type type, std::string_view name);
  Crossing(const Crossing&) = delete;
  Crossing& operator=(const Crossing&) = delete;

  // Starts an argument; append its value to the returned text.
  std::string& arg(std::string_view name);
  void int_arg(std::string_view name, std::int64_t value);
  void uint_arg(std::string_view name, std::uint64_t value);
  void bool_arg(std::string_view name, bool value);
  void text_arg(std::string_view name, const char* value);
  // `size` bytes at `data` (which may be null), as text or bytes.
  void bytes_arg(std::string_view name, const char* data, std::size_t size);

  // Starts an out-value (what the vendor library wrote through a pointer).
  std::string& out(std::string_view name);

  // Starts the result of a call or the answer of a callback.
  std::string& result();
  void int_result(std::int64_t value);

  // Ends the record with its duration and hands it to the writer.
  void finish();

  // Whether records are written at all (QUORIN_TRACE_FILE is set); when not, a Crossing
  // collects nothing.
  static bool enabled();
  // Whether this crossing is being recorded; worth checking before decoding a large record.
  bool on() const { return on_; }

 private:
  enum class Part { kHead, kArgs, kOut, kResult };
  void enter(Part part);

  bool on_;
  Part part_ = Part::kHead;
  std::chrono::steady_clock::time_point start_;
  std::string line_;
};

}  // namespace corvane::trace
