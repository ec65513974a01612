// The block paths of the UTF-8 conversions: many units at a time, with AVX2 where the
// processor has it and SSE2 (every x86-64) otherwise. The path is chosen once a process, on
// first use: AVX2 when the processor and the system support it, unless the environment
// variable CORVANE_SIMD is "sse2", which forces the baseline (so tests can run both).
//
// The decoders take only what is well formed: each stops at a character boundary before
// the first block it cannot prove valid, and the caller's own scalar rules go on from there
// (Windows' replacement rule, or the Unicode one). So a text holds the same units whatever
// path or block size decodes it; the block paths only skip the per-byte checks where the
// bytes allow it. Pure functions, safe on any thread.
#pragma once

#include <cstddef>

namespace corvane::simd {

enum class Path { kSse2, kAvx2 };

// The path of this process (see above), and whether a path can run on this processor.
Path path();
bool available(Path p);
const char* name(Path p);

// Bytes read and units written by a prefix decoder or encoder.
struct Progress {
  size_t read;
  size_t written;
};

// Decodes the longest prefix of `src` that the block paths prove to be well-formed UTF-8
// made of whole characters (none, when the text starts with a malformed or cut sequence)
// into dst, which has room for `len` units (no character gives more units than bytes). A
// character beyond U+FFFF becomes a surrogate pair. Past the units it returns it may have
// written up to 7 more, which the units of the rest of the text overwrite whatever rule
// decodes it (no unit, U+FFFD included, takes more than three bytes): a caller that goes
// on to the end of the text leaves nothing written past its result.
Progress utf8_to_utf16(const char* src, size_t len, char16_t* dst);
Progress utf8_to_utf16(Path p, const char* src, size_t len, char16_t* dst);

// The bytes `n` units take in UTF-8 when each unit is encoded on its own (one below 0x80,
// two below 0x800, three for the rest, a surrogate included), and that encoding into dst,
// which has room for exactly that many bytes. Returns the end of what was written.
size_t unit_utf8_size(const char16_t* src, size_t n);
size_t unit_utf8_size(Path p, const char16_t* src, size_t n);
// The same for the units before the first zero unit among the first `n`: how many there
// are (read) and their bytes (written).
Progress unit_utf8_size_to_zero(const char16_t* src, size_t n);
Progress unit_utf8_size_to_zero(Path p, const char16_t* src, size_t n);
char* units_to_utf8(const char16_t* src, size_t n, char* dst);
char* units_to_utf8(Path p, const char16_t* src, size_t n, char* dst);

// Encodes the longest prefix of `src` that holds no unpaired surrogate as UTF-8, a pair as
// one four-byte sequence, into dst, which has room for `room` bytes; stops before a
// character that would not fit whole. The caller decides what an unpaired surrogate becomes.
Progress utf16_to_utf8(const char16_t* src, size_t n, char* dst, size_t room);
Progress utf16_to_utf8(Path p, const char16_t* src, size_t n, char* dst, size_t room);

}  // namespace corvane::simd
