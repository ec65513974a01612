/// \file
/// The host's UTF-8 bridge: host strings (UTF-16) from UTF-8 text and UTF-8 text from host
/// strings, for a host program's own text (its arguments, files, terminal, requests).
///
/// From UTF-8: well-formed input gives the same characters, a character beyond U+FFFF as one
/// surrogate pair. Malformed input never fails: each maximal subpart of an ill-formed
/// sequence becomes one U+FFFD, the Unicode practice that the WHATWG encoding standard also
/// follows. A maximal subpart is the longest start of a well-formed sequence that the input
/// holds (a lead byte and the continuation bytes that may follow it there), or else one byte:
/// "\xF0\x9F\x8E" then "A" gives U+FFFD then "A"; the overlong "\xC0\xAF" gives two U+FFFD;
/// the encoded surrogate "\xED\xA0\x80" gives three. The result is always present (never the
/// absent string), empty for empty input.
///
/// To UTF-8: a surrogate pair becomes one four-byte sequence; a lone surrogate becomes U+FFFD
/// ("\xEF\xBF\xBD"). The absent string gives the empty text.
///
/// Pure functions: any thread, no state, no locale. These are not the rules by which
/// ClassDeviceSDK converts the text of each field for the vendor library; those follow the
/// vendor library's own expectations and are unchanged by this header.
#pragma once

#include <string>
#include <string_view>

#include "corvane/export.h"
#include "corvane/host/string.h"

namespace corvane {

/// A host string holding the characters of the UTF-8 text `utf8`.
CORVANE_API String from_utf8(std::string_view utf8);
#if defined(__cpp_lib_char8_t)
/// \copydoc from_utf8(std::string_view)
CORVANE_API String from_utf8(std::u8string_view utf8);
#endif

/// The UTF-8 text of a host string. UTF-16 text of other origins converts to a host string
/// on the way in (u"...", std::u16string, std::u16string_view).
CORVANE_API std::string to_utf8(const String& text);
#if defined(__cpp_lib_char8_t)
/// \copydoc to_utf8
CORVANE_API std::u8string to_u8string(const String& text);
#endif

}  // namespace corvane
