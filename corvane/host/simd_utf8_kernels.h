// What each instruction set's translation unit of simd_utf8 defines, and the one-character
// steps they share for the ends of a text and the blocks no vector path takes. The steps are
// `static` on purpose: each unit compiles its own copy with its own instruction set, so no
// AVX2 code can be picked by the linker for a caller on a processor without AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "corvane/host/simd_utf8.h"

// The vector steps of each unit are inlined whatever the optimisation level, so that a build
// at -O2 runs the same code as one at -O3.
#define CORVANE_SIMD_INLINE inline __attribute__((always_inline))

namespace corvane::simd {

namespace sse2 {
Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst);
size_t unit_utf8_size(const char16_t* src, size_t n);
Progress unit_utf8_size_to_zero(const char16_t* src, size_t n);
char* units_to_utf8(const char16_t* src, size_t n, char* dst);
Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room);
}  // namespace sse2

namespace avx2 {
Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst);
size_t unit_utf8_size(const char16_t* src, size_t n);
Progress unit_utf8_size_to_zero(const char16_t* src, size_t n);
char* units_to_utf8(const char16_t* src, size_t n, char* dst);
Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room);
}  // namespace avx2

// The well-formed character at s[i] (one to four bytes) written to dst, and both moved past
// it; false, with nothing moved, for anything else (which the caller's own rules judge).
static CORVANE_SIMD_INLINE bool decode_character(const uint8_t* s, size_t len, size_t& i,
                                                 char16_t*& dst) {
  const uint8_t lead = s[i];
  const auto cont = [s](size_t at) { return (s[at] & 0xC0) == 0x80; };
  if (lead < 0x80) {
    *dst++ = lead;
    i += 1;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (len - i < 2 || !cont(i + 1)) return false;
    *dst++ = static_cast<char16_t>((lead & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu));
    i += 2;
    return true;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (len - i < 3 || !cont(i + 1) || !cont(i + 2)) return false;
    const uint32_t cp = (lead & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    *dst++ = static_cast<char16_t>(cp);
    i += 3;
    return true;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (len - i < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
    const uint32_t cp = (lead & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
                        (s[i + 3] & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return false;
    *dst++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    i += 4;
    return true;
  }
  return false;
}

// A unit on its own: one byte below 0x80, two below 0x800, three for the rest.
static inline char* put_unit(char16_t u, char* out) {
  if (u < 0x80) {
    *out++ = static_cast<char>(u);
  } else if (u < 0x800) {
    *out++ = static_cast<char>(0xC0 | (u >> 6));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (u >> 12));
    *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

// The character at s[i], a unit or a surrogate pair, as UTF-8 into [dst, end), both moved
// past it; false, with nothing moved, for an unpaired surrogate or a character that does
// not fit whole.
static inline bool encode_character(const char16_t* s, size_t n, size_t& i, char*& dst,
                                    const char* end) {
  const char16_t u = s[i];
  const size_t room = static_cast<size_t>(end - dst);
  if (u >= 0xD800 && u <= 0xDFFF) {
    if (u > 0xDBFF || i + 1 == n || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF || room < 4) {
      return false;
    }
    const uint32_t cp = 0x10000 + ((uint32_t{u} - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
    *dst++ = static_cast<char>(0xF0 | (cp >> 18));
    *dst++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    i += 2;
    return true;
  }
  if (room < static_cast<size_t>(1 + (u >= 0x80) + (u >= 0x800))) return false;
  dst = put_unit(u, dst);
  i += 1;
  return true;
}

// The UTF-8 bytes of a unit on its own.
static inline size_t unit_bytes(char16_t u) { return 1 + (u >= 0x80) + (u >= 0x800); }

// The units a vector path leaves of unit_utf8_size or unit_utf8_size_to_zero, from `done`
// (units and bytes counted so far).
static inline Progress measure_rest(const char16_t* s, size_t n, bool to_zero, Progress done) {
  for (; done.read < n && !(to_zero && s[done.read] == 0); ++done.read) {
    done.written += unit_bytes(s[done.read]);
  }
  return done;
}

}  // namespace corvane::simd
