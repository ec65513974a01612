/// \file
/// The vendor library's log lines into an spdlog logger: each record is logged at its level
/// (error, warn, info, debug, trace; a level without a name as trace), with the vendor's file,
/// line and function as spdlog's source location and the tag before the text. Header-only;
/// installed when corvane was built where spdlog (Debian's libspdlog-dev) was found.
///
///   corvane::Subscription logging = corvane::log_to_spdlog(spdlog::default_logger());
#pragma once

#include "corvane/export.h"
// The standard and spdlog headers after corvane/export.h, which stops a compile below C++20.
#include <spdlog/logger.h>

#include <memory>
#include <utility>

#include "corvane/facade/subscription.h"
#include "corvane/session/log.h"

namespace corvane {

/// spdlog's level for a vendor level.
[[nodiscard]] inline spdlog::level::level_enum spdlog_level(LogLevel level) {
  switch (level) {
    case LogLevel::error:
      return spdlog::level::err;
    case LogLevel::warning:
      return spdlog::level::warn;
    case LogLevel::info:
      return spdlog::level::info;
    case LogLevel::debug:
      return spdlog::level::debug;
    case LogLevel::trace:
      break;
  }
  return spdlog::level::trace;
}

/// Logs every vendor log line to `logger` until the returned Subscription ends. The logger
/// is called on the vendor library's threads; spdlog's loggers are made for that (use a
/// thread-safe sink, the _mt ones).
[[nodiscard]] inline Subscription log_to_spdlog(std::shared_ptr<spdlog::logger> logger) {
  return subscribe_log([logger = std::move(logger)](const LogRecord& r) {
    logger->log(spdlog::source_loc{r.file.c_str(), r.line, r.function.c_str()},
                spdlog_level(r.level), "[{}] {}", r.tag, r.text);
  });
}

}  // namespace corvane
