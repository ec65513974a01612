/// \file
/// The vendor library's log lines as structured records.
///
/// subscribe_log() adds a handler of callBackOnLog that hands each line to the host as a
/// LogRecord: the level as a LogLevel, the tag, file and function as the bytes the vendor
/// library gave (their encoding is the vendor's; the stand-in writes ASCII), and the text
/// decoded from UTF-8. Lines come on the vendor library's threads, several at once, and on
/// the calling thread during _device_init (DeviceSession::open), so a handler must be
/// thread-safe. A subscription made before the session opens sees its first lines.
#pragma once

#include "corvane/export.h"
// The standard headers after corvane/export.h, which stops a compile below C++20 first.
#include <cstdint>
#include <functional>
#include <string>

#include "corvane/facade/subscription.h"

namespace corvane {

/// The vendor library's log levels: lower is more severe. A line may carry any value; one
/// without a name here keeps its number.
enum class LogLevel : int32_t {
  error = 1,    ///< a failure
  warning = 2,  ///< a refused call or something unexpected
  info = 3,     ///< the device's and the service's progress
  debug = 4,    ///< request steps, list and profile reads, the decoder
  trace = 5,    ///< everything; the level ClassDeviceSDK asks the vendor library for
};

/// One log line of the vendor library.
struct LogRecord {
  LogLevel level = LogLevel::info;  ///< its level, passed on unchanged
  std::string tag;                  ///< the vendor's subsystem, its bytes as given
  std::string file;                 ///< the vendor's source file, its bytes as given
  int32_t line = 0;                 ///< the line in that file
  std::string function;             ///< the vendor's function, its bytes as given
  std::string text;                 ///< the message, UTF-8
};

/// A log handler; called on the vendor library's threads.
using LogHandler = std::function<void(const LogRecord& record)>;

/// Adds `handler` to callBackOnLog until the returned Subscription ends. Works with or
/// without a DeviceSession.
[[nodiscard]] CORVANE_API Subscription subscribe_log(LogHandler handler);

}  // namespace corvane
