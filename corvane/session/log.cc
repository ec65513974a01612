// Log lines to records. The tag, file and function reach callBackOnLog widened byte by byte
// (a byte above 0x7F as U+FF80..U+FFFF), so each unit's low byte is the vendor's byte again.
#include "corvane/session/log.h"

#include <memory>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/host/utf8.h"

namespace corvane {
namespace {

std::string widened_bytes(const String& text) {
  std::string bytes;
  bytes.reserve(text.length());
  for (char16_t unit : text.view()) bytes += static_cast<char>(unit & 0xFF);
  return bytes;
}

}  // namespace

Subscription subscribe_log(LogHandler handler) {
  return subscribe(&ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
                   [handler = std::move(handler)](int32_t level, String tag, String filename,
                                                  int32_t line, String funcname, String data) {
                     const LogRecord record{static_cast<LogLevel>(level), widened_bytes(tag),
                                            widened_bytes(filename),      line,
                                            widened_bytes(funcname),      to_utf8(data)};
                     handler(record);
                   });
}

}  // namespace corvane
