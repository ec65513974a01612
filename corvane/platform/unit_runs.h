// Runs of text that need no decoding, handled many units at a time: bytes widened to UTF-16
// units (zero- or sign-extended) and UTF-16 units below 0x80 narrowed to bytes; the end of
// a text at its first zero unit. Each function reads and writes exactly `n` units, nothing before
// or after, so it may write straight into a result's final place. Pure functions, safe on any
// thread; with SSE2 (every x86-64) they take 16 units per step, elsewhere a plain loop gives the
// same units.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::platform {

// How many of the first `n` bytes are below 0x80, counted up to the first one that is not.
inline size_t ascii_prefix(const char* src, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto first_high = [src](size_t at) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
    return high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  };
  for (; i + 16 <= n; i += 16) {
    const size_t high = first_high(i);
    if (high != 16) return i + high;
  }
  // The last bytes as one block that overlaps the ones already seen, all below 0x80.
  if (i < n && n >= 16) return n - 16 + first_high(n - 16);
#endif
  while (i < n && static_cast<uint8_t>(src[i]) < 0x80) ++i;
  return i;
}

// The index of the first zero unit among the first `n`, or n when there is none.
inline size_t find_zero_unit(const char16_t* src, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero));
    if (zeros != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(zeros))) / 2;
  }
#endif
  while (i < n && src[i] != 0) ++i;
  return i;
}

// dst[i] = src[i] as an unsigned byte (U+0000..U+00FF).
inline void widen_zero_extended(const char* src, size_t n, char16_t* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto widen_block = [src, dst](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at + 8), _mm_unpackhi_epi8(v, zero));
  };
  for (; i + 16 <= n; i += 16) widen_block(i);
  // The last units as one block that overlaps, writing the same units again.
  if (i < n && n >= 16) {
    widen_block(n - 16);
    return;
  }
#endif
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i]);
}

// dst[i] = src[i] read as a signed byte and widened: 0x41 to U+0041, 0xE4 to U+FFE4.
inline void widen_sign_extended(const char* src, size_t n, char16_t* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto widen_block = [src, dst](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
    const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), _mm_unpacklo_epi8(v, sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at + 8), _mm_unpackhi_epi8(v, sign));
  };
  for (; i + 16 <= n; i += 16) widen_block(i);
  // The last units as one block that overlaps, writing the same units again.
  if (i < n && n >= 16) {
    widen_block(n - 16);
    return;
  }
#endif
  for (; i < n; ++i) {
    dst[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(src[i])));
  }
}

// Narrows the units below 0x80 at the start of src into dst and returns how many there were
// (at most n); dst receives exactly that many bytes.
inline size_t narrow_ascii_prefix(const char16_t* src, size_t n, char* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high_bits = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), high_bits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = static_cast<char>(src[i]);
  return i;
}

}  // namespace corvane::platform
