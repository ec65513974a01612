// The result codes that the binder, identity and profile operations produce themselves,
// next to the vendor results they pass through unchanged.
#pragma once

#include <cstdint>

#include "corvane/facade/result_codes.h"

namespace corvane {
// A vendor failure that the operation does not pass on.
inline constexpr int32_t kVendorFailed = result::kFailed;
// device_get_binder_list: the array was too small; the count holds the records needed.
inline constexpr int32_t kBinderArrayTooSmall = result::kArrayTooSmall;

}  // namespace corvane
