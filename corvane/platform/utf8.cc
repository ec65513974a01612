// Windows' lenient UTF-8 decoder, as observed through MultiByteToWideChar(65001, 0, ...):
//
// - 00..7F is one character. C2..DF, E0..EF and F0..F4 lead sequences of 2, 3 and 4 bytes.
//   80..C1 and F5..FF are malformed on their own: one U+FFFD each.
// - A sequence takes its continuation bytes (80..BF) one at a time. Any other byte, or
//   the end of the input, ends it early: the bytes taken so far become one U+FFFD and
//   decoding goes on at the byte that ended it.
// - The first continuation byte is judged only after it has been taken: when it makes the
//   sequence overlong (E0 80..9F, F0 80..8F) or a surrogate (ED A0..BF), the lead byte and
//   that byte become one U+FFFD. So E0 80 80 gives two U+FFFD where the maximal-subpart
//   practice gives three.
// - A value beyond U+10FFFF (F4 90..BF) is noticed at the second continuation byte, which
//   is not taken: F4 90 80 80 gives three U+FFFD (F4 90, 80, 80).
//
// Wine follows the same rule except at the end of the input: when fewer bytes remain than
// the lead byte announces, Wine turns everything that is left, terminator included, into
// one U+FFFD (E4 41 gives U+FFFD alone). Windows ends the sequence where the input ends,
// exactly as if a byte that is no continuation followed (E4 41 gives U+FFFD U+0041), and
// that is what this decoder does. The rows of platform_test.cc, which also run against
// the real call in the Windows build, and probe/run_probe.sh, which prints Wine's answers,
// show each case.
#include "corvane/platform/utf8.h"

#include <algorithm>
#include <cstdint>

#include "corvane/host/simd_utf8.h"

namespace corvane::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
// The bytes decoded by Windows' rule before the block paths are tried again.
constexpr size_t kScalarStretch = 16;

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Continuation bytes a lead byte announces; 0 for a byte that cannot lead.
int continuation_count(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// What decode_sequence returns for malformed bytes; no code point is this large.
constexpr uint32_t kBad = 0xFFFFFFFF;

// Decodes the sequence at src[i] and moves i past the bytes it takes.
uint32_t decode_sequence(const uint8_t* src, size_t len, size_t& i) {
  const uint8_t lead = src[i++];
  if (lead < 0x80) return lead;
  const int follow = continuation_count(lead);
  if (follow == 0) return kBad;
  uint32_t value = lead & (0x3Fu >> follow);
  for (int k = 0; k < follow; ++k) {
    if (i == len || !is_continuation(src[i])) return kBad;
    const uint32_t next = (value << 6) | (src[i] & 0x3Fu);
    // Beyond U+10FFFF shows at the second continuation byte, which stays for the next
    // sequence; every other check comes after its byte has been taken.
    if (follow == 3 && k == 1 && next >= (0x110000 >> 6)) return kBad;
    ++i;
    value = next;
    if (k != 0) continue;
    if (follow == 3 && value < 0x10) return kBad;                      // F0 80..8F
    if (follow == 2 && value < 0x20) return kBad;                      // E0 80..9F
    if (follow == 2 && value >= 0x360 && value <= 0x37F) return kBad;  // ED A0..BF
  }
  return value;
}

void put_code_point(uint32_t cp, OutputBuffer<char16_t>& out) {
  if (cp < 0x10000) {
    out.put(static_cast<char16_t>(cp));
    return;
  }
  cp -= 0x10000;
  const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (cp >> 10)),
                            static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
  out.put(pair, 2);
}

// What decode_sequence found: its character, or U+FFFD for malformed bytes.
void put_decoded(uint32_t cp, OutputBuffer<char16_t>& out) {
  if (cp == kBad) {
    out.put(kReplacement);
  } else {
    put_code_point(cp, out);
  }
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void put_utf8(uint32_t cp, OutputBuffer<char>& out) {
  char bytes[4];
  size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  out.put(bytes, n);
}

// Encodes the character at src[i] (a unit, or a surrogate pair) and returns where the next
// one starts; an unpaired surrogate becomes U+FFFD.
size_t encode_character(const char16_t* src, size_t len, size_t i, OutputBuffer<char>& out) {
  const char16_t u = src[i];
  if (is_high_surrogate(u) && i + 1 < len && is_low_surrogate(src[i + 1])) {
    put_utf8(0x10000 + ((uint32_t{u} - 0xD800) << 10) + (src[i + 1] - 0xDC00u), out);
    return i + 2;
  }
  put_utf8(is_high_surrogate(u) || is_low_surrogate(u) ? kReplacement : u, out);
  return i + 1;
}

}  // namespace

// Well-formed stretches go through the block paths; what they leave, a malformed sequence
// first, goes through decode_sequence, which alone knows Windows' rule, for a few bytes
// before the block paths are tried again, so that a text with many errors is not handed
// back and forth at each. decode_sequence always stops where a sequence starts (its own
// bytes taken, the one that ended it not), and a well-formed character decodes the same
// either way, so the result does not depend on where the paths change.
size_t decode_utf8_into(const char* src, size_t len, char16_t* dst) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(src);
  char16_t* const start = dst;
  size_t i = 0;
  while (i < len) {
    const simd::Progress done = simd::utf8_to_utf16(src + i, len - i, dst);
    i += done.read;
    dst += done.written;
    for (const size_t stop = std::min(len, i + kScalarStretch); i < stop;) {
      OutputBuffer<char16_t> out(dst, 2);
      put_decoded(decode_sequence(bytes, len, i), out);
      dst += out.result();
    }
  }
  return static_cast<size_t>(dst - start);
}

void decode_utf8(const char* src, size_t len, OutputBuffer<char16_t>& out) {
  if (char16_t* dst = out.room_for(len)) {
    out.advance(decode_utf8_into(src, len, dst));
    return;
  }
  decode_utf8_scalar(src, len, out);
}

void decode_utf8_scalar(const char* src, size_t len, OutputBuffer<char16_t>& out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0;
  while (i < len) put_decoded(decode_sequence(bytes, len, i), out);
}

void encode_utf8(const char16_t* src, size_t len, OutputBuffer<char>& out) {
  // Where the whole text surely fits, the block paths write straight into the destination
  // and stop only at an unpaired surrogate, which becomes U+FFFD here.
  const size_t bound = simd::unit_utf8_size(src, len);
  if (char* dst = out.room_for(bound)) {
    char* const start = dst;
    for (size_t i = 0; i < len;) {
      const simd::Progress done =
          simd::utf16_to_utf8(src + i, len - i, dst, bound - static_cast<size_t>(dst - start));
      i += done.read;
      dst += done.written;
      if (i == len) break;
      OutputBuffer<char> character(dst, bound - static_cast<size_t>(dst - start));
      i = encode_character(src, len, i, character);
      dst += character.result();
    }
    out.advance(static_cast<size_t>(dst - start));
    return;
  }
  encode_utf8_scalar(src, len, out);
}

void encode_utf8_scalar(const char16_t* src, size_t len, OutputBuffer<char>& out) {
  for (size_t i = 0; i < len;) i = encode_character(src, len, i, out);
}

}  // namespace corvane::platform
