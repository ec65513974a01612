// A trace read back: its records in the order they crossed (by sequence number), the
// "dropped" notes, and the lines that were not records. Plain values.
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
  std::int64_t ts_ns = 0;
  std::int64_t dur_ns = 0;
  Value args;
  Value out;
  Value result;
  Value json;  // the whole record as written

  // The request id a record belongs to: the voice_id it carries or wrote back, or "".
  std::string request_id() const;
};

struct Trace {
  std::vector<Record> records;  // sorted by seq
  std::uint64_t dropped = 0;
  std::vector<std::string> errors;  // "line N: ..." for lines that are not records
};

Trace read_trace(std::istream& in);
// False when the file cannot be opened.
bool read_trace_file(const std::string& path, Trace& trace);

}  // namespace corvane::trace
