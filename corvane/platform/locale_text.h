// wcstombs_s of the Microsoft runtime, for the builds that have no Microsoft runtime. It
// reads the calling thread's C locale at the moment of the call: in the "C" locale (an
// ASCII code set) U+0001..U+00FF become one byte each, as in the Microsoft runtime, and any
// other character fails the whole text; in every other locale the C library converts each
// character, surrogate pairs first combined into one (wchar_t is 32-bit here). Misuse that
// would reach the Microsoft runtime's invalid-parameter handler returns its error instead.
#pragma once

#include <cstddef>

namespace corvane::platform {

int portable_wcstombs_s(size_t* converted, char* dst, size_t dst_size, const char16_t* src,
                        size_t max_count);

}  // namespace corvane::platform
