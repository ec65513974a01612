// UTF-8 as Windows converts it with flags 0, for the builds that have no Windows to ask.
// Decoding never fails: each malformed sequence becomes one U+FFFD by Windows' own rule
// (see utf8.cc), which counts a few sequences differently from the Unicode "maximal
// subpart" practice. Encoding writes an unpaired surrogate as U+FFFD (EF BF BD). Both are
// pure functions of their input and safe on any thread; platform_test.cc pins them down
// through multi_byte_to_wide_char and wide_char_to_multi_byte, on Windows and elsewhere.
#pragma once

#include <cstddef>

#include "corvane/platform/output_buffer.h"

namespace corvane::platform {

void decode_utf8(const char* src, size_t len, OutputBuffer<char16_t>& out);
// The same units as decode_utf8, written straight into dst, which has room for `len` units
// (no sequence gives more units than it has bytes). Returns the units written; nothing is
// written past them.
size_t decode_utf8_into(const char* src, size_t len, char16_t* dst);
void encode_utf8(const char16_t* src, size_t len, OutputBuffer<char>& out);

// The same conversions one character at a time, without the block paths: what a sizing call
// runs, and the reference the block paths are checked against (fuzz/text_fuzz.cc).
void decode_utf8_scalar(const char* src, size_t len, OutputBuffer<char16_t>& out);
void encode_utf8_scalar(const char16_t* src, size_t len, OutputBuffer<char>& out);

}  // namespace corvane::platform
