// The result code the library gives of its own accord when a required argument is absent;
// every other result is the vendor library's, passed through unchanged unless an
// operation says otherwise. The public names and texts are in result.h.
#pragma once

#include <cstdint>

#include "corvane/facade/result.h"

namespace corvane {

// A required host argument was absent: nothing was converted, cleared, allocated or sent.
inline constexpr int32_t kMissingArgument = result::kMissingArgument;

}  // namespace corvane
