/// \file
/// The result codes a host meets, by name, with a short English text and a name for any code.
///
/// Every ClassDeviceSDK operation that returns a result code gives one of three kinds:
///   - the library's own: kMissingArgument (5005) when a required argument was absent;
///     kFailed (1) from the binder-list, pending-request and profile operations when the
///     vendor call failed (its own code is not passed on there); and 1 for success, 0 for
///     failure from the two decode operations, which are the one exception to "0 is success";
///   - kOk (0), success from every other operation;
///   - the vendor library's code, passed on unchanged. kArrayTooSmall (5007) is part of the
///     vendor interface; the other vendor codes named here are the ones the stand-in vendor
///     library in sim/ gives, which a real vendor library may not share: there, its own
///     documentation has the last word.
///
/// result_text() and result_name() answer for every int32_t: a code not in the table gives
/// "unknown result code N" and "unknown". Pure functions over one constant table; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/export.h"

namespace corvane {
/// The result codes by name.
namespace result {

/// \name The library's own results
///@{
/// Success.
inline constexpr int32_t kOk = 0;
/// A vendor call failed, and the operation does not pass its code on; from the two decode
/// operations, success.
inline constexpr int32_t kFailed = 1;
/// A required argument was absent; nothing was sent.
inline constexpr int32_t kMissingArgument = 5005;
///@}

/// \name The C interface's own results
/// Of corvane/c/corvane.h, for what cannot cross into C.
///@{
inline constexpr int32_t kNoMemory = 5501;         ///< corvane could not allocate memory
inline constexpr int32_t kOutOfRange = 5502;       ///< an index or length beyond its list or bytes
inline constexpr int32_t kBadLength = 5503;        ///< a length no text or array can have
inline constexpr int32_t kBadHandle = 5504;        ///< not a handle that corvane made
inline constexpr int32_t kWrongHandle = 5505;      ///< a handle of the wrong kind for the function
inline constexpr int32_t kReleasedHandle = 5506;   ///< a handle already released
inline constexpr int32_t kInternalFailure = 5507;  ///< a failure inside corvane
///@}

/// \name The vendor library's results
///@{
inline constexpr int32_t kNotInitialized = 5001;      ///< the device is not initialised
inline constexpr int32_t kAlreadyInitialized = 5002;  ///< the device is already initialised
inline constexpr int32_t kInvalidArgument = 5003;     ///< the vendor library refused an argument
inline constexpr int32_t kServiceNotStarted = 5004;   ///< the conversation service is not started
inline constexpr int32_t kNotFound = 5006;            ///< no such user name or request id
inline constexpr int32_t kArrayTooSmall = 5007;       ///< the record array was too small
inline constexpr int32_t kCalledFromCallback = 5008;  ///< refused on a vendor callback thread
inline constexpr int32_t kFileError = 5009;           ///< the vendor library could not write a file
inline constexpr int32_t kLoginFailed = 5010;         ///< the login failed
inline constexpr int32_t kNotLoggedIn = 5011;         ///< the device is not logged in
inline constexpr int32_t kServiceFailure = 5100;      ///< the service could not answer the request
inline constexpr int32_t kInternalError = 5999;       ///< the vendor library failed inside
///@}

}  // namespace result

/// A short English text for `code`, such as "a required argument was absent (5005)".
CORVANE_API std::string result_text(int32_t code);
/// The constant's name without its k, in snake case ("missing_argument"), or "unknown".
CORVANE_API std::string_view result_name(int32_t code);

}  // namespace corvane
