// The choice of path, and the SSE2 baseline: runs of ASCII and of two-byte characters a
// block at a time, every other character on its own through the shared steps.
#include "corvane/host/simd_utf8.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "corvane/host/simd_utf8_kernels.h"

namespace corvane::simd {
namespace {

bool processor_has_avx2() {
#if defined(__GNUC__) || defined(__clang__)
  // Also asks whether the system saves the AVX registers (XGETBV), under Wine as well.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

Path choose_path() {
  const char* forced = std::getenv("CORVANE_SIMD");
  if (forced != nullptr && std::strcmp(forced, "sse2") == 0) return Path::kSse2;
  return processor_has_avx2() ? Path::kAvx2 : Path::kSse2;
}

}  // namespace

Path path() {
  static const Path chosen = choose_path();
  return chosen;
}

bool available(Path p) { return p == Path::kSse2 || processor_has_avx2(); }

const char* name(Path p) { return p == Path::kAvx2 ? "avx2" : "sse2"; }

Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst) {
  return utf8_to_utf16(path(), src, len, dst);
}
Progress utf8_to_utf16(Path p, const char* src, size_t len, char16_t* dst) {
  return p == Path::kAvx2 ? avx2::utf8_to_utf16(src, len, dst) : sse2::utf8_to_utf16(src, len, dst);
}

size_t unit_utf8_size(const char16_t* src, size_t n) { return unit_utf8_size(path(), src, n); }
size_t unit_utf8_size(Path p, const char16_t* src, size_t n) {
  return p == Path::kAvx2 ? avx2::unit_utf8_size(src, n) : sse2::unit_utf8_size(src, n);
}

Progress unit_utf8_size_to_zero(const char16_t* src, size_t n) {
  return unit_utf8_size_to_zero(path(), src, n);
}
Progress unit_utf8_size_to_zero(Path p, const char16_t* src, size_t n) {
  return p == Path::kAvx2 ? avx2::unit_utf8_size_to_zero(src, n)
                          : sse2::unit_utf8_size_to_zero(src, n);
}

char* units_to_utf8(const char16_t* src, size_t n, char* dst) {
  return units_to_utf8(path(), src, n, dst);
}
char* units_to_utf8(Path p, const char16_t* src, size_t n, char* dst) {
  return p == Path::kAvx2 ? avx2::units_to_utf8(src, n, dst) : sse2::units_to_utf8(src, n, dst);
}

Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room) {
  return utf16_to_utf8(path(), src, n, dst, room);
}
Progress utf16_to_utf8(Path p, const char16_t* src, size_t n, char* dst, size_t room) {
  return p == Path::kAvx2 ? avx2::utf16_to_utf8(src, n, dst, room)
                          : sse2::utf16_to_utf8(src, n, dst, room);
}

namespace sse2 {
namespace {

CORVANE_SIMD_INLINE __m128i load(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
CORVANE_SIMD_INLINE void store(void* at, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(at), v);
}
CORVANE_SIMD_INLINE __m128i set16(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
CORVANE_SIMD_INLINE bool all(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
CORVANE_SIMD_INLINE bool none(__m128i mask) { return _mm_movemask_epi8(mask) == 0; }

CORVANE_SIMD_INLINE void widen(__m128i v, char16_t* out) {
  store(out, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  store(out + 8, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
}

// Eight two-byte characters (C2..DF, then 80..BF) as eight units; false if the 16 bytes
// are not that.
CORVANE_SIMD_INLINE bool two_byte_block(__m128i v, char16_t* out) {
  const __m128i shape = _mm_cmpeq_epi16(_mm_and_si128(v, set16(0xC0E0)), set16(0x80C0));
  const __m128i overlong = _mm_cmpeq_epi16(_mm_and_si128(v, set16(0x1E)), _mm_setzero_si128());
  if (!all(_mm_andnot_si128(overlong, shape))) return false;
  store(out, _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, set16(0x1F)), 6),
                          _mm_and_si128(_mm_srli_epi16(v, 8), set16(0x3F))));
  return true;
}

// Eight units below 0x80 as eight bytes, or eight from 0x80 to 0x7FF as sixteen; 0 if the
// units are neither (what was written is then no text).
CORVANE_SIMD_INLINE size_t one_or_two_byte_block(__m128i u, char* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(u, set16(0xFF80)), zero);
  if (all(below_80)) {
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(out)), _mm_packus_epi16(u, u));
    return 8;
  }
  const __m128i below_800 = _mm_cmpeq_epi16(_mm_and_si128(u, set16(0xF800)), zero);
  if (!none(below_80) || !all(below_800)) return 0;
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), set16(0xC0));
  const __m128i trail = _mm_or_si128(_mm_and_si128(u, set16(0x3F)), set16(0x80));
  store(out, _mm_or_si128(lead, _mm_slli_epi16(trail, 8)));
  return 16;
}

}  // namespace

Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  char16_t* out = dst;
  size_t i = 0;
  // Every store writes exactly the units it decodes: a caller's buffer holds nothing past
  // them (Windows writes nothing there either).
  while (i + 16 <= len) {
    const __m128i v = load(s + i);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0) {
      widen(v, out);
      i += 16;
      out += 16;
    } else if ((high & 0xFF) == 0) {
      store(out, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
      i += 8;
      out += 8;
    } else if (two_byte_block(v, out)) {
      i += 16;
      out += 8;
    } else if (!decode_character(s, len, i, out)) {
      return {i, static_cast<size_t>(out - dst)};
    }
  }
  while (i < len && decode_character(s, len, i, out)) {
  }
  return {i, static_cast<size_t>(out - dst)};
}

namespace {

// Per unit 3 - (u < 0x80) - (u < 0x800) bytes: the comparisons add -1 a lane, summed before
// a lane could overflow. With to_zero, the count stops at the block with a zero unit.
CORVANE_SIMD_INLINE Progress measure(const char16_t* src, size_t n, bool to_zero) {
  size_t size = 0, i = 0;
  const __m128i zero = _mm_setzero_si128();
  bool found_zero = false;
  while (i + 8 <= n && !found_zero) {
    __m128i below = zero;
    size_t steps = 0;
    for (; i + 8 <= n && steps < 8192; i += 8, ++steps) {
      const __m128i u = load(src + i);
      if (to_zero && !none(_mm_cmpeq_epi16(u, zero))) {
        found_zero = true;
        break;
      }
      below = _mm_add_epi16(below, _mm_cmpeq_epi16(_mm_and_si128(u, set16(0xFF80)), zero));
      below = _mm_add_epi16(below, _mm_cmpeq_epi16(_mm_and_si128(u, set16(0xF800)), zero));
    }
    int32_t lanes[4];
    store(lanes, _mm_madd_epi16(below, set16(1)));
    const int64_t below_count = -(int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3]);
    size += 24 * steps - static_cast<size_t>(below_count);
  }
  return measure_rest(src, n, to_zero, {i, size});
}

}  // namespace

size_t unit_utf8_size(const char16_t* src, size_t n) { return measure(src, n, false).written; }
Progress unit_utf8_size_to_zero(const char16_t* src, size_t n) { return measure(src, n, true); }

char* units_to_utf8(const char16_t* src, size_t n, char* dst) {
  size_t i = 0;
  // The blocks write exactly their own bytes, so they may run to the end of the room.
  for (; i + 8 <= n; i += 8) {
    const size_t written = one_or_two_byte_block(load(src + i), dst);
    if (written != 0) {
      dst += written;
      continue;
    }
    for (size_t k = 0; k < 8; ++k) dst = put_unit(src[i + k], dst);
  }
  for (; i < n; ++i) dst = put_unit(src[i], dst);
  return dst;
}

Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room) {
  char* out = dst;
  const char* const end = dst + room;
  size_t i = 0;
  while (i + 8 <= n && end - out >= 16) {
    const __m128i u = load(src + i);
    const size_t written = one_or_two_byte_block(u, out);
    if (written != 0) {
      out += written;
      i += 8;
      continue;
    }
    for (const size_t stop = i + 8; i < stop;) {
      if (!encode_character(src, n, i, out, end)) return {i, static_cast<size_t>(out - dst)};
    }
  }
  while (i < n && encode_character(src, n, i, out, end)) {
  }
  return {i, static_cast<size_t>(out - dst)};
}

}  // namespace sse2
}  // namespace corvane::simd
