// The tracing library's process-wide state: the trace file and its writer, the clock every
// record's time is measured on, and the small numbers that stand for threads and decoder
// handles (addresses differ from run to run; the numbers let two traces of one session be
// compared). Made on first use from QUORIN_TRACE_FILE (the JSON Lines file; unset: nothing is
// recorded), QUORIN_TRACE_BUFFER (the writer's capacity in records, default 65536) and
// QUORIN_TRACE_BUFFER_BYTES (in bytes, default 64 MiB), never destroyed. Making it touches no
// file: the writer's thread opens it, and turns the records into JSON. Safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "trace/records.h"
#include "trace/writer.h"

namespace corvane::trace {

class Tracer {
 public:
  // The tracer, or null when tracing is off.
  static Tracer* get();

  std::chrono::steady_clock::time_point start() const { return start_; }
  // The writer, which numbers the crossings it is told of (Writer::opening and the rest).
  Writer& writer();
  // Hands a crossing's values to the writer, to be written with the secrets known now redacted.
  void write(const Values& values, Writer::Start start);
  // Waits until everything recorded so far is in the file, or until the file has taken nothing
  // for Writer::kPatience, and says on stderr what could not be written.
  void flush();
  // Records dropped so far because the writer's bound was reached.
  std::uint64_t dropped() const;

  // 1, 2, ... in the order threads first cross.
  static std::uint32_t thread_number();
  // A new number for a decoder handle, its number while it lives, or 0 for null.
  std::uint32_t add_handle(const void* handle);
  std::uint32_t handle(const void* handle);
  void remove_handle(const void* handle);

 private:
  struct State;
  explicit Tracer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace corvane::trace
