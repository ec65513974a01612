// Tests: text and bytes as space-separated hexadecimal ("0041 FFE4", "E4 B8 AD"), so a
// failing assertion shows exactly which unit or byte differs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace corvane::testing {

inline std::string hex(std::u16string_view units) {
  std::string out;
  char buf[8];
  for (char16_t u : units) {
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", unsigned{u});
    out += buf;
  }
  return out;
}

inline std::string hex(std::string_view bytes) {
  std::string out;
  char buf[8];
  for (char b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ",
                  unsigned{static_cast<unsigned char>(b)});
    out += buf;
  }
  return out;
}

}  // namespace corvane::testing
