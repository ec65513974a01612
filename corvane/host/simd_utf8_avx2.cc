// The AVX2 path, compiled with -mavx2 and called only where the processor has it. Runs of
// one width go a block at a time (32 ASCII bytes, 16 two-byte, 8 three-byte or 8 four-byte
// characters); text that mixes widths goes through windows whose character boundaries pick a
// precomputed shuffle for up to 8 characters of up to three bytes: over 64 bytes proved well
// formed at once, windows of fixed places that need not wait for each other, elsewhere
// windows that each check what they gather. Nothing from a shared header is instantiated
// here (see simd_utf8_kernels.h).
#include <immintrin.h>

#include "corvane/host/simd_utf8_kernels.h"

namespace corvane::simd::avx2 {
namespace {

CORVANE_SIMD_INLINE __m256i load256(const void* at) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
CORVANE_SIMD_INLINE void store256(void* at, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(at), v);
}
CORVANE_SIMD_INLINE __m128i load128(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
CORVANE_SIMD_INLINE void store128(void* at, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(at), v);
}
CORVANE_SIMD_INLINE __m256i set16(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
CORVANE_SIMD_INLINE __m256i set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int32_t>(v)); }
CORVANE_SIMD_INLINE bool all(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }
CORVANE_SIMD_INLINE bool none(__m256i mask) { return _mm256_movemask_epi8(mask) == 0; }
CORVANE_SIMD_INLINE __m256i is_zero32(__m256i v) {
  return _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
}
CORVANE_SIMD_INLINE __m256i is_zero16(__m256i v) {
  return _mm256_cmpeq_epi16(v, _mm256_setzero_si256());
}

CORVANE_SIMD_INLINE void widen(__m256i v, char16_t* out) {
  store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
  store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
}

// 16 two-byte characters in 32 bytes.
CORVANE_SIMD_INLINE bool two_byte_block(__m256i v, char16_t* out) {
  const __m256i shape = _mm256_cmpeq_epi16(_mm256_and_si256(v, set16(0xC0E0)), set16(0x80C0));
  const __m256i overlong = is_zero16(_mm256_and_si256(v, set16(0x1E)));
  if (!all(_mm256_andnot_si256(overlong, shape))) return false;
  store256(out, _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(v, set16(0x1F)), 6),
                                _mm256_and_si256(_mm256_srli_epi16(v, 8), set16(0x3F))));
  return true;
}

// 8 three-byte characters in the 24 bytes at s: 12 bytes in each half, spread to one
// character a 32-bit lane.
CORVANE_SIMD_INLINE bool three_byte_block(const uint8_t* s, char16_t* out) {
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(load128(s)), load128(s + 12), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i x = _mm256_shuffle_epi8(bytes, spread);
  const __m256i shape =
      _mm256_cmpeq_epi32(_mm256_and_si256(x, set32(0x00C0C0F0)), set32(0x008080E0));
  const __m256i cp =
      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(x, set32(0x0F)), 12),
                                      _mm256_srli_epi32(_mm256_and_si256(x, set32(0x3F00)), 2)),
                      _mm256_srli_epi32(_mm256_and_si256(x, set32(0x3F0000)), 16));
  const __m256i top = _mm256_and_si256(cp, set32(0xF800));
  const __m256i bad = _mm256_or_si256(is_zero32(top), _mm256_cmpeq_epi32(top, set32(0xD800)));
  if (!all(_mm256_andnot_si256(bad, shape))) return false;
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(cp, cp), 0x08);
  store128(out, _mm256_castsi256_si128(packed));
  return true;
}

// 8 four-byte characters in 32 bytes, as 8 surrogate pairs.
CORVANE_SIMD_INLINE bool four_byte_block(__m256i x, char16_t* out) {
  const __m256i shape =
      _mm256_cmpeq_epi32(_mm256_and_si256(x, set32(0xC0C0C0F8)), set32(0x808080F0));
  const __m256i cp = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(x, set32(0x07)), 18),
                      _mm256_slli_epi32(_mm256_and_si256(x, set32(0x3F00)), 4)),
      _mm256_or_si256(_mm256_srli_epi32(_mm256_and_si256(x, set32(0x3F0000)), 10),
                      _mm256_srli_epi32(_mm256_and_si256(x, set32(0x3F000000)), 24)));
  // Below U+10000 wraps around to a large value, so one test bounds both ends.
  const __m256i offset = _mm256_sub_epi32(cp, set32(0x10000));
  const __m256i in_range = is_zero32(_mm256_srli_epi32(offset, 20));
  if (!all(_mm256_and_si256(shape, in_range))) return false;
  const __m256i high = _mm256_add_epi32(_mm256_srli_epi32(offset, 10), set32(0xD800));
  const __m256i low = _mm256_add_epi32(_mm256_and_si256(offset, set32(0x3FF)), set32(0xDC00));
  store256(out, _mm256_or_si256(high, _mm256_slli_epi32(low, 16)));
  return true;
}

// The window of mixed widths. Its key is which of bytes 1..8 start a character (are no
// continuation byte; byte 0 must start one); the entry says which characters end within the
// first 8 bytes, stopping before one longer than three bytes, and for each output lane the
// bytes to gather: its last byte and the one before (or none) for the low bits, and its
// first byte, which decides the top bits and the shape it must have.
struct alignas(16) Window {
  uint8_t last_two[16];  // lane k: [last byte, byte before it or 0x80 for none]
  uint8_t first[16];     // lane k: [first byte, 0x80]
  uint16_t length[8];    // lane k: the character's bytes, 0 past the last character
  uint8_t count;         // characters
  uint8_t read;          // bytes they take
};

struct WindowTable {
  Window entry[256];
};

constexpr WindowTable make_window_table() {
  WindowTable table{};
  for (unsigned key = 0; key < 256; ++key) {
    Window& w = table.entry[key];
    for (int k = 0; k < 16; ++k) w.last_two[k] = w.first[k] = 0x80;
    unsigned start = 0;
    while (w.count < 8) {
      unsigned next = start + 1;
      while (next <= 8 && (key >> (next - 1) & 1) == 0) ++next;
      if (next > 8 || next - start > 3) break;
      const unsigned length = next - start, k = w.count;
      w.last_two[2 * k] = static_cast<uint8_t>(next - 1);
      if (length >= 2) w.last_two[2 * k + 1] = static_cast<uint8_t>(next - 2);
      w.first[2 * k] = static_cast<uint8_t>(start);
      w.length[k] = static_cast<uint16_t>(length);
      ++w.count;
      start = next;
    }
    w.read = static_cast<uint8_t>(start);
  }
  return table;
}

constexpr WindowTable kWindows = make_window_table();

// Where a stretch is known well formed, the windows need not wait for each other: window k
// takes the characters that start in bytes 6k..6k+5, whatever the one before took, so their
// places are all known at once. Its key is which of bytes 6k..6k+8 start a character; its
// entry gathers as a Window does (count: the characters, or kLong when one of them is longer
// than three bytes, which is then taken on its own).
constexpr uint8_t kLong = 0xFF;
constexpr unsigned kStride = 6;
constexpr unsigned kStartKeys = 1u << (kStride + 3);

struct StartTable {
  Window entry[kStartKeys];
};

constexpr StartTable make_start_table() {
  StartTable table{};
  for (unsigned key = 0; key < kStartKeys; ++key) {
    Window& w = table.entry[key];
    for (int k = 0; k < 16; ++k) w.last_two[k] = w.first[k] = 0x80;
    for (unsigned start = 0; start < kStride; ++start) {
      if ((key >> start & 1) == 0) continue;
      unsigned next = start + 1;
      while (next < kStride + 3 && (key >> next & 1) == 0) ++next;
      if (next - start > 3 || (key >> next & 1) == 0) {
        w.count = kLong;
        break;
      }
      const unsigned length = next - start, k = w.count;
      w.last_two[2 * k] = static_cast<uint8_t>(next - 1);
      if (length >= 2) w.last_two[2 * k + 1] = static_cast<uint8_t>(next - 2);
      w.first[2 * k] = static_cast<uint8_t>(start);
      w.length[k] = static_cast<uint16_t>(length);
      ++w.count;
    }
  }
  return table;
}

constexpr StartTable kStarts = make_start_table();

// The characters of the window v that its entry covers, written to out (8 units); returns
// all ones if they are all well formed (else what was written is no text).
CORVANE_SIMD_INLINE __m128i window_units(__m128i v, const Window& w, char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i last_two = _mm_shuffle_epi8(v, load128(w.last_two));
  const __m128i first = _mm_shuffle_epi8(v, load128(w.first));
  const __m128i length = load128(w.length);
  const __m128i three = _mm_cmpeq_epi16(length, _mm_set1_epi16(3));
  const __m128i unit =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(last_two, _mm_set1_epi16(0x7F)),
                                _mm_srli_epi16(_mm_and_si128(last_two, _mm_set1_epi16(0x3F00)), 2)),
                   _mm_and_si128(three, _mm_slli_epi16(first, 12)));
  // The first byte's shape by length (1: 0xxxxxxx, 2: 110xxxxx, 3: 1110xxxx), the value's
  // width equal to the length (no overlong form), and no surrogate.
  const __m128i mask_by_length =
      _mm_setr_epi8(0, -128, -32, -16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i value_by_length = _mm_setr_epi8(0, 0, -64, -32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i shape =
      _mm_cmpeq_epi16(_mm_and_si128(first, _mm_shuffle_epi8(mask_by_length, length)),
                      _mm_shuffle_epi8(value_by_length, length));
  // A unit below 0x80 exactly where the length is 1 (or no character), below 0x800 exactly
  // where it is not 3.
  const __m128i narrow = _mm_cmplt_epi16(length, _mm_set1_epi16(2));
  const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(unit, _mm_set1_epi16(-128)), zero);
  const __m128i top = _mm_and_si128(unit, _mm_set1_epi16(static_cast<int16_t>(0xF800)));
  const __m128i below_800 = _mm_cmpeq_epi16(top, zero);
  const __m128i widths =
      _mm_and_si128(_mm_xor_si128(below_800, three), _mm_cmpeq_epi16(below_80, narrow));
  const __m128i surrogate = _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<int16_t>(0xD800)));
  store128(out, unit);
  return _mm_andnot_si128(surrogate, _mm_and_si128(shape, widths));
}

// Bit k set where byte k of v, read as a signed number, is below `bound` (-128 is 0x80, -1 is
// 0xFF), at least `bound`, or equal to `value`.
CORVANE_SIMD_INLINE uint64_t bytes_below(__m256i v, int bound) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(bound)), v)));
}
CORVANE_SIMD_INLINE uint64_t bytes_from(__m256i v, int bound) {
  return ~bytes_below(v, bound) & 0xFFFFFFFF;
}
CORVANE_SIMD_INLINE uint64_t bytes_equal(__m256i v, int value) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(value)))));
}

// Whether the 64 bytes at s, of which the first starts a character, hold only well-formed
// characters but for one the end of the 64 may cut; `starts` gets the bytes that are no
// continuation byte. Each byte is classed against a few bounds at once, then the rules are
// kept with bit masks: continuation bytes exactly where a lead byte calls for them, no byte
// that is never in UTF-8, and the second byte of E0, ED, F0 and F4 in its narrower range.
CORVANE_SIMD_INLINE bool region_well_formed(const uint8_t* s, uint64_t& starts) {
  uint64_t high = 0, trail = 0, from_e0 = 0, from_f0 = 0, from_f5 = 0, c0_c1 = 0;
  uint64_t e0 = 0, ed = 0, f0 = 0, f4 = 0, below_a0 = 0, below_90 = 0;
#pragma GCC unroll 2
  for (int half = 0; half < 2; ++half) {
    const __m256i v = load256(s + 32 * half);
    const int at = 32 * half;
    high |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(v))} << at;  // 80..FF
    trail |= bytes_below(v, -64) << at;                                      // 80..BF
    c0_c1 |= (bytes_below(v, -62) & ~bytes_below(v, -64)) << at;
    from_e0 |= bytes_from(v, -32) << at;  // with high: E0..FF
    from_f0 |= bytes_from(v, -16) << at;
    from_f5 |= bytes_from(v, -11) << at;
    e0 |= bytes_equal(v, 0xE0) << at;
    ed |= bytes_equal(v, 0xED) << at;
    f0 |= bytes_equal(v, 0xF0) << at;
    f4 |= bytes_equal(v, 0xF4) << at;
    below_a0 |= bytes_below(v, -96) << at;   // at a continuation byte: 80..9F
    below_90 |= bytes_below(v, -112) << at;  // 80..8F
  }
  from_e0 &= high;
  from_f0 &= high;
  from_f5 &= high;
  const uint64_t lead2 = high & ~trail & ~from_e0, lead3 = from_e0 & ~from_f0;
  const uint64_t lead4 = from_f0 & ~from_f5;
  const uint64_t called_for = (lead2 | lead3 | lead4) << 1 | (lead3 | lead4) << 2 | lead4 << 3;
  const uint64_t narrow =
      (e0 << 1 & below_a0) | (ed << 1 & ~below_a0) | (f0 << 1 & below_90) | (f4 << 1 & ~below_90);
  starts = ~trail;
  return trail == called_for && (c0_c1 | from_f5 | narrow) == 0;
}

// Windows over the text at s (of `len`, at least 32), while at least 32 bytes remain after a
// window's start (see utf8_to_utf16): over stretches of 64 bytes proved well formed, the
// windows of fixed places (kStarts); else, over the first 32 bytes, windows that follow one
// another and check what they gather (kWindows), up to the first that is not well formed.
// Returns the bytes read, with out moved past their units.
CORVANE_SIMD_INLINE size_t window_run(const uint8_t* s, size_t len, char16_t*& out) {
  size_t pos = 0;
  uint64_t starts = 0;
  // A few stretches of 64 bytes one after another, then back to the block paths, which may
  // suit what follows better.
  for (int stretch = 0; stretch < 4 && len - pos >= 64 && region_well_formed(s + pos, starts);
       ++stretch) {
    // Windows 0..8 (the last key reaches byte 56, the last load byte 63), while 32 bytes
    // remain after each; then on from the first character start after them.
    const uint8_t* const t = s + pos;
    size_t at = 0;
    for (; at <= 48 && pos + at + 32 <= len; at += kStride) {
      const Window& w = kStarts.entry[(starts >> at) & (kStartKeys - 1)];
      if (w.count != kLong) {
        window_units(load128(t + at), w, out);
        out += w.count;
        continue;
      }
      for (size_t i = at; i < at + kStride;) {
        if ((starts >> i & 1) == 0) {
          ++i;
        } else {
          decode_character(t, len - pos, i, out);
        }
      }
    }
    pos += at + static_cast<size_t>(__builtin_ctzll(starts >> at));
    if (at <= 48) break;  // fewer than 32 bytes left after the next window
  }
  if (pos != 0) return pos;
  const __m256i continuation = _mm256_set1_epi8(-64);
  starts = ~uint64_t{
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(continuation, load256(s))))};
  while (pos <= 16 && pos + 32 <= len && (starts >> pos & 1) != 0) {
    const Window& w = kWindows.entry[(starts >> (pos + 1)) & 0xFF];
    if (w.count == 0 || _mm_movemask_epi8(window_units(load128(s + pos), w, out)) != 0xFFFF) {
      break;
    }
    pos += w.read;
    out += w.count;
  }
  return pos;
}

// A block of 8 units below 0x80 (8 bytes) or from 0x80 to 0x7FF (16 bytes), 16 units from
// 0x800 up that hold no surrogate when `surrogates` is false (48 bytes; the stores reach 4
// bytes past them), or 8 surrogate pairs (32 bytes). Returns the bytes, 0 for another
// block, with what was written no text.
CORVANE_SIMD_INLINE size_t one_or_two_byte_block(__m128i u, char* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i below_80 = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(-128)), zero);
  if (_mm_movemask_epi8(below_80) == 0xFFFF) {
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(out)), _mm_packus_epi16(u, u));
    return 8;
  }
  const __m128i below_800 =
      _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<int16_t>(0xF800))), zero);
  if (_mm_movemask_epi8(below_80) != 0 || _mm_movemask_epi8(below_800) != 0xFFFF) return 0;
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0xC0));
  const __m128i trail = _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
  store128(out, _mm_or_si128(lead, _mm_slli_epi16(trail, 8)));
  return 16;
}

// 8 units from 0x800 up as 24 bytes; the second store reaches 4 bytes past them.
CORVANE_SIMD_INLINE void three_byte_units(__m128i u, char* out) {
  const __m256i x = _mm256_cvtepu16_epi32(u);
  const __m256i b0 = _mm256_or_si256(_mm256_srli_epi32(x, 12), set32(0xE0));
  const __m256i b1 =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(x, 2), set32(0x3F00)), set32(0x8000));
  const __m256i b2 =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(x, 16), set32(0x3F0000)), set32(0x800000));
  const __m256i bytes = _mm256_or_si256(_mm256_or_si256(b0, b1), b2);
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(bytes, squeeze);
  store128(out, _mm256_castsi256_si128(packed));
  store128(out + 12, _mm256_extracti128_si256(packed, 1));
}

// 32 units below 0x80 at src as 32 bytes; false if they are not all that.
CORVANE_SIMD_INLINE bool ascii_units(const char16_t* src, char* out) {
  const __m256i a = load256(src), b = load256(src + 16);
  if (!_mm256_testz_si256(_mm256_or_si256(a, b), set16(0xFF80))) return false;
  store256(out, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  return true;
}

// 16 units from 0x80 to 0x7FF as 32 bytes; false if they are not all that.
CORVANE_SIMD_INLINE bool two_byte_units(__m256i u, char* out) {
  const __m256i below_80 = is_zero16(_mm256_and_si256(u, set16(0xFF80)));
  const __m256i below_800 = is_zero16(_mm256_and_si256(u, set16(0xF800)));
  if (!none(below_80) || !all(below_800)) return false;
  const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(u, 6), set16(0xC0));
  const __m256i trail = _mm256_or_si256(_mm256_and_si256(u, set16(0x3F)), set16(0x80));
  store256(out, _mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)));
  return true;
}

CORVANE_SIMD_INLINE bool all_three_byte(__m256i u, bool surrogates) {
  const __m256i top = _mm256_and_si256(u, set16(0xF800));
  __m256i bad = is_zero16(top);
  if (!surrogates) bad = _mm256_or_si256(bad, _mm256_cmpeq_epi16(top, set16(0xD800)));
  return none(bad);
}

// 8 surrogate pairs (16 units) as 8 four-byte sequences; false if the units are not that.
CORVANE_SIMD_INLINE bool pairs_block(__m256i x, char* out) {
  if (!all(_mm256_cmpeq_epi32(_mm256_and_si256(x, set32(0xFC00FC00)), set32(0xDC00D800)))) {
    return false;
  }
  const __m256i cp =
      _mm256_add_epi32(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(x, set32(0x3FF)), 10),
                                       _mm256_and_si256(_mm256_srli_epi32(x, 16), set32(0x3FF))),
                       set32(0x10000));
  const __m256i b0 = _mm256_or_si256(_mm256_srli_epi32(cp, 18), set32(0xF0));
  const __m256i b1 =
      _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(cp, 4), set32(0x3F00)), set32(0x8000));
  const __m256i b2 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(cp, 10), set32(0x3F0000)),
                                     set32(0x800000));
  const __m256i b3 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(cp, 24), set32(0x3F000000)),
                                     set32(0x80000000));
  store256(out, _mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3)));
  return true;
}

// A block of units at src[i] (16 or more, n in all) of one width, written to out with room
// for 52 bytes: 32 below 0x80, 16 from 0x80 to 0x7FF, 16 from 0x800 up (surrogates among them
// only when `unit_wise`; their stores reach 4 bytes past them, which at least 4 more units
// overwrite), or without `unit_wise` 8 surrogate pairs. Returns units read and bytes written,
// none for another block.
CORVANE_SIMD_INLINE Progress width_block(const char16_t* src, size_t i, size_t n, char* out,
                                         bool unit_wise) {
  if (i + 32 <= n && ascii_units(src + i, out)) return {32, 32};
  const __m256i u = load256(src + i);
  if (two_byte_units(u, out)) return {16, 32};
  if (i + 20 <= n && all_three_byte(u, unit_wise)) {
    three_byte_units(_mm256_castsi256_si128(u), out);
    three_byte_units(_mm256_extracti128_si256(u, 1), out + 24);
    return {16, 48};
  }
  if (!unit_wise && pairs_block(u, out)) return {16, 32};
  return {0, 0};
}

}  // namespace

Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  char16_t* out = dst;
  size_t i = 0;
  // Every store writes exactly the units it decodes, but for the window's, which may write
  // up to 7 units more: the 24 bytes or more that follow give at least 8 units (no unit
  // takes more than 3 bytes, a malformed sequence's U+FFFD included), which overwrite them.
  // So a caller's buffer holds nothing past the text (Windows writes nothing there either).
  while (i + 32 <= len) {
    const __m256i v = load256(s + i);
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
    const uint8_t lead = s[i];
    if (high == 0) {
      widen(v, out);
      i += 32;
      out += 32;
    } else if ((high & 0xFFFF) == 0) {
      store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
      i += 16;
      out += 16;
    } else if (lead >= 0xC2 && lead < 0xE0 && two_byte_block(v, out)) {
      i += 32;
      out += 16;
    } else if (lead >= 0xE0 && lead < 0xF0 && three_byte_block(s + i, out)) {
      i += 24;
      out += 8;
    } else if (lead >= 0xF0 && four_byte_block(v, out)) {
      i += 32;
      out += 16;
    } else if (const size_t read = window_run(s + i, len - i, out); read != 0) {
      i += read;
    } else if (!decode_character(s, len, i, out)) {
      return {i, static_cast<size_t>(out - dst)};
    }
  }
  // An ASCII end of the text as the last 32 bytes at once: those already decoded are ASCII as
  // well, one unit a byte, and are written again unchanged.
  if (len >= 32 && i < len && _mm256_movemask_epi8(load256(s + len - 32)) == 0) {
    const size_t again = i - (len - 32);
    widen(load256(s + len - 32), out - again);
    out += 32 - again;
    return {len, static_cast<size_t>(out - dst)};
  }
  while (i < len && decode_character(s, len, i, out)) {
  }
  return {i, static_cast<size_t>(out - dst)};
}

namespace {

// As the SSE2 path: 3 - (u < 0x80) - (u < 0x800) bytes a unit, the comparisons adding -1 a
// lane, summed before a lane could overflow; with to_zero, up to the block with a zero unit.
CORVANE_SIMD_INLINE Progress measure(const char16_t* src, size_t n, bool to_zero) {
  size_t size = 0, i = 0;
  bool found_zero = false;
  while (i + 16 <= n && !found_zero) {
    __m256i below = _mm256_setzero_si256();
    size_t steps = 0;
    for (; i + 16 <= n && steps < 8192; i += 16, ++steps) {
      const __m256i u = load256(src + i);
      if (to_zero && !none(is_zero16(u))) {
        found_zero = true;
        break;
      }
      below = _mm256_add_epi16(below, is_zero16(_mm256_and_si256(u, set16(0xFF80))));
      below = _mm256_add_epi16(below, is_zero16(_mm256_and_si256(u, set16(0xF800))));
    }
    const __m256i sums = _mm256_madd_epi16(below, set16(1));
    int32_t lanes[4];
    store128(lanes, _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1)));
    const int64_t below_count = -(int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3]);
    size += 48 * steps - static_cast<size_t>(below_count);
  }
  return measure_rest(src, n, to_zero, {i, size});
}

}  // namespace

size_t unit_utf8_size(const char16_t* src, size_t n) { return measure(src, n, false).written; }
Progress unit_utf8_size_to_zero(const char16_t* src, size_t n) { return measure(src, n, true); }

char* units_to_utf8(const char16_t* src, size_t n, char* dst) {
  size_t i = 0;
  while (i + 16 <= n) {
    if (const Progress done = width_block(src, i, n, dst, true); done.read != 0) {
      i += done.read;
      dst += done.written;
      continue;
    }
    const size_t written = one_or_two_byte_block(load128(src + i), dst);
    if (written != 0) {
      dst += written;
      i += 8;
      continue;
    }
    for (const size_t stop = i + 8; i < stop; ++i) dst = put_unit(src[i], dst);
  }
  for (; i < n; ++i) dst = put_unit(src[i], dst);
  return dst;
}

Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room) {
  char* out = dst;
  const char* const end = dst + room;
  size_t i = 0;
  while (i + 16 <= n && end - out >= 52) {
    if (const Progress done = width_block(src, i, n, out, false); done.read != 0) {
      i += done.read;
      out += done.written;
      continue;
    }
    const size_t first = one_or_two_byte_block(load128(src + i), out);
    if (first != 0) {
      out += first;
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

}  // namespace corvane::simd::avx2
