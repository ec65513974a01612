// The device's own identity: the vendor library's version text, built here from its four
// numbers. The operations themselves are members of ClassDeviceSDK (identity.cc).
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The four numbers in decimal joined by single dots, nothing around them: "1.0.12.345".
// At most 43 characters.
std::string version_text(uint32_t major, uint32_t minor, uint32_t patch, uint32_t build);

}  // namespace corvane
