// A trace read back: its records in the order they crossed (by sequence number), the
// "dropped" notes, and what is wrong with it. Reading is strict: a line that is not a record
// of format version 1 as the tracing library writes them (a field of the wrong kind, a number
// out of its range, a negative time, a time that overflows, two records with one sequence
// number) is refused and named by its line, and a trace with no record at all is refused too.
// A trace keeps each record's line as text and parses it again when asked, so that its memory
// stays near the file's size. Plain values.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "trace/json.h"

namespace corvane::trace {

struct Record {
  bool callback = false;
  std::string name;
  std::uint64_t seq = 0;
  std::uint32_t thread = 0;
  std::int64_t ts_ns = 0;   // >= 0
  std::int64_t dur_ns = 0;  // >= 0, and ts_ns + dur_ns does not overflow
  std::size_t line = 0;     // its line in the file, from 1
  std::string text;         // the record as written: one JSON object

  // The record parsed again from its text, and its parts ("args", "out", "result"), null
  // when it has none.
  Value json() const;
  Value args() const { return json()["args"]; }
  Value out() const { return json()["out"]; }
  Value result() const { return json()["result"]; }

  // The request id a record belongs to: the voice_id it carries or wrote back, or "".
  std::string request_id;
};

struct Trace {
  std::vector<Record> records;  // sorted by seq
  std::uint64_t dropped = 0;
  std::size_t lines = 0;
  // "line N: ..." for each line refused, or what else is wrong ("no records").
  std::vector<std::string> errors;

  bool ok() const { return errors.empty(); }
};

// The deepest nesting a record may have: what the tools write around a record's members stays
// within what the JSON reader accepts.
inline constexpr int kRecordMaxDepth = kJsonMaxDepth - 8;

Trace read_trace(std::istream& in);
// False, with the reason in `trace.errors`, when the file cannot be read (none, a folder).
bool read_trace_file(const std::string& path, Trace& trace);

}  // namespace corvane::trace
