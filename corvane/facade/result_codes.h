// The result code the library gives of its own accord when a required argument is absent;
// every other result is the vendor library's, passed through unchanged unless an
// operation says otherwise.
#pragma once

#include <cstdint>

namespace corvane {

// A required host argument was absent: nothing was converted, cleared, allocated or sent.
inline constexpr int32_t kMissingArgument = 5005;

}  // namespace corvane
