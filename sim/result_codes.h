// The stand-in vendor library's result codes. 0 is success; 5007 is the vendor interface's
// "array too small" answer of device_get_binder_list. The stand-in leaves 5005 unused: the
// library above it reports an absent argument with that code.
#pragma once

#include <cstdint>

namespace corvane::sim {

inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNotInitialized = 5001;      // no device_init, or released since
inline constexpr std::int32_t kAlreadyInitialized = 5002;  // initialised, or still releasing
inline constexpr std::int32_t kInvalidArgument = 5003;     // null pointer, bad count, text too long
inline constexpr std::int32_t kServiceNotStarted = 5004;   // quorin_service_start not called
inline constexpr std::int32_t kNotFound = 5006;            // unknown user name or request id
inline constexpr std::int32_t kBufferTooSmall = 5007;      // count holds the records needed
inline constexpr std::int32_t kCalledFromCallback = 5008;  // device_uninit on a callback thread
inline constexpr std::int32_t kFileError = 5009;           // QR image could not be written
inline constexpr std::int32_t kLoginFailed = 5010;     // login notification: empty sn or license
inline constexpr std::int32_t kNotLoggedIn = 5011;     // service start after a failed login
inline constexpr std::int32_t kServiceFailure = 5100;  // error_code of a failed answer
inline constexpr std::int32_t kInternalError = 5999;   // out of memory inside the stand-in

}  // namespace corvane::sim
