// What the fuzz targets share besides their input: a check that stops the run with the
// broken rule and the values involved (libFuzzer then keeps the input as a crash), and an
// independent reading of UTF-8 that the targets judge the library's conversions against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/host/string.h"
#include "corvane/testing/hex.h"

namespace corvane::fuzzing {

using testing::hex;

[[noreturn]] inline void broken(const char* file, int line, const char* rule,
                                const std::string& detail) {
  std::fprintf(stderr, "%s:%d: broken: %s\n  %s\n", file, line, rule, detail.c_str());
  std::abort();
}

// CHECK(condition, detail): `detail` is evaluated only when the condition fails.
#define CHECK(condition, detail)                                                          \
  do {                                                                                    \
    if (!(condition)) ::corvane::fuzzing::broken(__FILE__, __LINE__, #condition, detail); \
  } while (0)

// Two host strings, absent and empty told apart.
inline std::string describe(const String& s) {
  return s.is_absent() ? std::string("(absent)") : "[" + hex(s.view()) + "]";
}
#define CHECK_STRING(actual, expected, what)                                               \
  CHECK((actual) == (expected), std::string(what) + ": got " +                             \
                                    ::corvane::fuzzing::describe(actual) + ", expected " + \
                                    ::corvane::fuzzing::describe(expected))

inline bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool is_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// True when every surrogate in the text stands in a high-low pair.
inline bool surrogates_paired(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_surrogate(text[i])) {
      return false;
    }
  }
  return true;
}

inline bool has_surrogate(std::u16string_view text) {
  for (char16_t u : text) {
    if (is_surrogate(u)) return true;
  }
  return false;
}

// Strict UTF-8 (shortest forms, no surrogates, nothing beyond U+10FFFF) decoded into
// UTF-16; nullopt when the bytes are not well formed. Written apart from the library's
// decoder on purpose: the targets check the library against it.
inline std::optional<std::u16string> strict_utf8(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    int n;
    if (b0 < 0x80) {
      n = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
      n = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
      n = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
      n = 3;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<size_t>(n) >= bytes.size()) return std::nullopt;
    uint32_t cp = n == 0 ? b0 : b0 & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto b = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (b & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

// Standard UTF-8 of UTF-16 text whose surrogates are all paired.
inline std::string standard_utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// What StringFromAscIIChars must give: one unit per byte up to the first zero, each byte
// widened with its sign (E4 becomes U+FFE4).
inline String widened(std::string_view bytes) {
  std::u16string units;
  for (char c : bytes.substr(0, bytes.find('\0'))) {
    const auto b = static_cast<uint8_t>(c);
    units += static_cast<char16_t>(b < 0x80 ? b : 0xFF00 | b);
  }
  return String(std::move(units));
}

}  // namespace corvane::fuzzing
