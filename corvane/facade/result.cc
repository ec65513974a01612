// The one table of result codes, names and texts.
#include "corvane/facade/result.h"

#include <algorithm>
#include <iterator>

namespace corvane {
namespace {

// The two views own nothing. They point at string literals, which live as long as the program, so
// copies of them may be handed out freely.
struct Entry {
  int32_t code;
  std::string_view name;
  std::string_view text;
};

// A code is looked up by value, so rows may stand in any order, but with two rows for one code
// only the first would be found. A constant without a row here is answered as unknown. The texts
// leave out the number because result_text() appends it.
constexpr Entry kResults[] = {
    // The decode operations are the one exception: 1 is their success and 0 their failure.
    {result::kOk, "ok", "success"},
    {result::kFailed, "failed",
     "the vendor call failed and the operation does not pass its code on (from the decode "
     "operations: success)"},
    {result::kNotInitialized, "not_initialized",
     "the device is not initialised: no _device_init, or released since"},
    {result::kAlreadyInitialized, "already_initialized",
     "the device is already initialised, or its release is still under way"},
    {result::kInvalidArgument, "invalid_argument",
     "the vendor library refused an argument: a null pointer, a bad count or a text too long"},
    {result::kServiceNotStarted, "service_not_started",
     "the conversation service is not started: call _quorin_start_service first"},
    {result::kMissingArgument, "missing_argument",
     "a required argument was absent; nothing was sent"},
    {result::kNotFound, "not_found", "no such user name or request id"},
    {result::kArrayTooSmall, "array_too_small",
     "the record array was too small; the count says how many records are needed"},
    {result::kCalledFromCallback, "called_from_callback",
     "refused on a vendor callback thread: release the device from another thread"},
    {result::kFileError, "file_error", "the vendor library could not write a file"},
    {result::kLoginFailed, "login_failed", "the login failed: empty serial number or license"},
    {result::kNotLoggedIn, "not_logged_in", "the device is not logged in: its login failed"},
    {result::kServiceFailure, "service_failure",
     "the conversation service could not answer the request"},
    {result::kInternalError, "internal_error",
     "the vendor library failed inside, for example out of memory"},
    {result::kNoMemory, "no_memory", "corvane could not allocate memory; nothing was done"},
    {result::kOutOfRange, "out_of_range",
     "an index beyond a list, or a length beyond its bytes; nothing was done"},
    {result::kBadLength, "bad_length",
     "a length no text or array can have: non-zero with a null pointer, or beyond any size"},
    {result::kBadHandle, "bad_handle", "not a handle that corvane made"},
    {result::kWrongHandle, "wrong_handle", "a handle of another kind than the function takes"},
    {result::kReleasedHandle, "released_handle",
     "a handle already released, or a subscription already ended"},
    {result::kInternalFailure, "internal_failure", "an unexpected failure inside corvane"},
};

// Walks the table from the top and gives a pointer into it, valid for the life of the program, or
// null for a code without a row. Both callers below test for null before reading the entry.
const Entry* find(int32_t code) {
  const auto* it = std::find_if(std::begin(kResults), std::end(kResults),
                                [code](const Entry& e) { return e.code == code; });
  return it == std::end(kResults) ? nullptr : it;
}

}  // namespace

// Two forms: 5006 has a row and gives "no such user name or request id (5006)", while 2 has none
// and gives "unknown result code 2". A negative code keeps its sign.
std::string result_text(int32_t code) {
  const Entry* entry = find(code);
  const std::string number = std::to_string(code);
  if (entry == nullptr) return "unknown result code " + number;
  // The view is copied into a string first, since a string_view has no + of its own to join with
  // the number.
  return std::string(entry->text) + " (" + number + ")";
}

// Either way the view refers to a literal, so a caller may keep it without copying.
std::string_view result_name(int32_t code) {
  const Entry* entry = find(code);
  return entry == nullptr ? std::string_view("unknown") : entry->name;
}

}  // namespace corvane
