// The stand-in's log lines, handed to the function registered with device_set_log_func:
// level, tag, source file name, line, function name and UTF-8 text. Lines are written on the
// thread that produces them (the caller's, or a worker's) and never under a lock of the
// stand-in, so the log function may call back into it. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::sim {

// A line is written when its level is at most the registered level.
inline constexpr std::int32_t kLogError = 1;
inline constexpr std::int32_t kLogWarning = 2;
inline constexpr std::int32_t kLogInfo = 3;
inline constexpr std::int32_t kLogDebug = 4;
inline constexpr std::int32_t kLogTrace = 5;

class Log {
 public:
  // A null function stops the lines.
  void set(corvane::sdk::device_log_func func, std::int32_t level);

  void write(std::int32_t level, const char* tag, const std::string& text,
             std::source_location where = std::source_location::current()) const;

 private:
  std::atomic<corvane::sdk::device_log_func> func_{nullptr};
  std::atomic<std::int32_t> level_{0};
};

}  // namespace corvane::sim
