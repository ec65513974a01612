// The text conversion helpers: every text that crosses between the host and the vendor
// library passes through one of these. Host strings go out as narrow strings in UTF-8, in
// the C runtime's current locale encoding or in the system's ANSI code page; C strings come
// back as host strings. Which helper a field uses is part of the library's behaviour: the
// same text gives different bytes through different helpers.
//
// Every helper is a pure function: no state of its own, no lock, callable from any thread,
// including the vendor library's (without Windows, the first use of an ANSI code page in a
// process builds its table once; see corvane/platform). Absent and empty inputs give empty
// results, never absent ones, and malformed input is converted leniently; nothing fails
// except exhausted memory. A narrow result is an owned std::string, always followed by a
// zero byte (c_str()).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "corvane/host/string.h"

namespace corvane {

// A C string to a host string, one unit per byte, each byte sign-extended: 0x41 becomes
// U+0041 and 0xE4 becomes U+FFE4. Nothing is decoded. Null gives the empty string.
String StringFromAscIIChars(const char* chars);

// The same for counted bytes, such as the text of an inline array (see inline_text).
String StringFromAscIIChars(std::string_view bytes);

// A UTF-8 C string to a host string; malformed sequences become U+FFFD as Windows decodes
// them. Null gives the empty string.
String UTF8_To_Managed_Str(const char* chars);
String UTF8_To_Managed_Str(std::string_view bytes);

// The text of an inline character array of a native record: its bytes up to the first zero
// byte, or the whole array when the vendor library filled it without one. Never reads past
// the array.
template <size_t N>
std::string_view inline_text(const char (&array)[N]) {
  const void* zero = std::memchr(array, '\0', N);
  return {array, zero ? static_cast<size_t>(static_cast<const char*>(zero) - array) : N};
}

// A host string, up to its first U+0000, in the C runtime's current locale encoding. A text
// the locale cannot represent, or whose encoded form needs 512 bytes or more with its
// terminator, gives the empty string (in the default "C" locale: U+0001..U+00FF become one
// byte each; anything above U+00FF empties the result).
std::string StringToAscIIChars(const String& text);

// StringToAscIIChars with the reason its result is empty when the text could not be converted:
// `bytes` is what StringToAscIIChars gives, `status` says whether that is the whole text.
enum class LocaleTextStatus {
  kConverted,        // the whole text, up to its first U+0000 (the empty text too)
  kUnrepresentable,  // the locale cannot represent a character: the empty string goes out
  kTooLong,          // 512 bytes or more with the terminator: the empty string goes out
};
struct LocaleText {
  std::string bytes;
  LocaleTextStatus status;
};
LocaleText StringToAscIICharsChecked(const String& text);

// A host string, up to its first U+0000, in UTF-8 with each UTF-16 unit encoded on its own:
// a surrogate pair becomes two three-byte sequences, never the four-byte form.
std::string StringUtf8ToAscIIChars(const String& text);

// A UTF-8 narrow string to the ANSI code page, and back. Characters the code page lacks
// become Windows' best-fit look-alike or '?'.
std::string UTF8_To_Std_Str(const std::string& str);
std::string Std_Str_TO_UTF8(const std::string& str);

// A host string, up to its first U+0000, in the ANSI code page.
std::string StringToLocal(const String& text);
// A UTF-8 narrow string, up to its first zero byte, to a host string.
String UTF8_To_Managed_Str2(const std::string& str);

}  // namespace corvane
