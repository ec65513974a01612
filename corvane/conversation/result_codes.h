// The result code the conversation operations give of their own accord; every other result
// is the vendor library's, passed through unchanged.
#pragma once

#include <cstdint>

namespace corvane {

// A required argument was absent: nothing was converted, allocated or sent.
inline constexpr int32_t kMissingArgument = 5005;

}  // namespace corvane
