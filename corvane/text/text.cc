#include "corvane/text/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "corvane/platform/platform.h"
#include "corvane/host/simd_utf8.h"
#include "corvane/platform/unit_runs.h"

namespace corvane {
namespace {

// The buffer StringToAscIIChars converts into: at most 511 bytes of text and a zero.
constexpr size_t kLocaleBufferSize = 512;

std::u16string_view up_to_zero(std::u16string_view text) {
  return text.substr(0, platform::find_zero_unit(text.data(), text.size()));
}

// On Windows each conversion keeps the shape the platform calls are made for: a sizing call
// on the zero-terminated text, then the conversion into a zero-filled buffer of one unit
// more than sized, which ends at its first zero unit whatever the converting call writes,
// or fails to write. Elsewhere the portable layer counts exactly what it then writes, so a
// single conversion into a buffer of a proven upper bound gives the same text; the bounds
// are stated where they are used.
#if defined(_WIN32)
constexpr bool kSizingCall = true;
#else
constexpr bool kSizingCall = false;
#endif

// Decodes `len` bytes of a code page into a host string, up to the first zero unit, written
// straight into the string's block. For the sizing call text[len] is a zero byte; without it
// the `len` bytes hold no zero byte.
String widen(uint32_t code_page, const char* text, size_t len) {
  if (kSizingCall) {
    const int n = platform::multi_byte_to_wide_char(code_page, 0, text, -1, nullptr, 0);
    if (n <= 0) return String(std::u16string_view());
    const auto room = static_cast<size_t>(n);
    return String::make(room, [&](char16_t* units) {
      std::fill(units, units + room, u'\0');
      platform::multi_byte_to_wide_char(code_page, 0, text, static_cast<int>(len), units, n);
      return platform::find_zero_unit(units, room);
    });
  }
  // Bound: no byte of UTF-8 or of an ANSI code page gives more than one unit, and only a
  // zero byte gives a zero unit. A text that comes out much shorter than its bound (CJK: a
  // third) is moved to a block of its size by String::make.
  return String::make(len, [&](char16_t* units) {
    return static_cast<size_t>(platform::multi_byte_to_wide_char(
        code_page, 0, text, static_cast<int>(len), units, static_cast<int>(len)));
  });
}

// Encodes UTF-16 text that holds no zero unit and is followed by one into a code page. The
// text and its terminator are converted, so the result ends at the first zero byte.
std::string narrow(uint32_t code_page, std::u16string_view text) {
  if (text.empty()) return std::string();
  const int count = static_cast<int>(text.size()) + 1;
  std::string bytes;
  if (kSizingCall) {
    const int m = platform::wide_char_to_multi_byte(code_page, 0, text.data(), -1, nullptr, 0);
    bytes.assign(static_cast<size_t>(m) + 1, '\0');
    platform::wide_char_to_multi_byte(code_page, 0, text.data(), count, bytes.data(), m);
  } else {
    // Bound, the terminator included: a unit gives at most two bytes of an ANSI code page,
    // and no more bytes of UTF-8 than when each unit is encoded on its own. The ANSI code
    // page may itself be UTF-8, so the bound is that of the page it stands for, and the
    // conversion is made in that same page.
    const uint32_t page =
        code_page == platform::kCodePageAnsi ? platform::ansi_code_page() : code_page;
    const size_t bound = page == platform::kCodePageUtf8
                             ? simd::unit_utf8_size(text.data(), text.size()) + 1
                             : 2 * (text.size() + 1);
    bytes.assign(bound, '\0');
    platform::wide_char_to_multi_byte(page, 0, text.data(), count, bytes.data(),
                                      static_cast<int>(bound));
  }
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

// UTF-8 to UTF-16 to another code page, or the reverse: the steps both narrow-to-narrow
// helpers share. The Windows calls read the whole string (the sizing call up to its first
// zero byte); the portable layer stops at that zero byte, which ends every sequence and is
// never a trail byte, so the text before it decodes the same.
std::string recode(const std::string& str, uint32_t from, uint32_t to) {
  const size_t len = kSizingCall ? str.size() : std::strlen(str.c_str());
  return narrow(to, widen(from, str.c_str(), len).view());
}

// Each of `bytes`, among which there is no zero, sign-extended to a unit.
String sign_extended(std::string_view bytes) {
  return String::make(bytes.size(), [&](char16_t* units) {
    platform::widen_sign_extended(bytes.data(), bytes.size(), units);
  });
}

}  // namespace

String StringFromAscIIChars(const char* chars) {
  return sign_extended(chars ? std::string_view(chars) : std::string_view());
}

String StringFromAscIIChars(std::string_view bytes) {
  return sign_extended(bytes.substr(0, bytes.find('\0')));
}

String UTF8_To_Managed_Str(const char* chars) {
  if (chars == nullptr) return String(std::u16string_view());
  return widen(platform::kCodePageUtf8, chars, std::strlen(chars));
}

// Inline text may fill its array without a zero byte; the sizing call needs one, so such
// text is copied once. Elsewhere the count alone is enough.
String UTF8_To_Managed_Str(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (kSizingCall) {
    const std::string terminated(bytes);
    return widen(platform::kCodePageUtf8, terminated.c_str(), terminated.size());
  }
  return widen(platform::kCodePageUtf8, bytes.data(), bytes.size());
}

String UTF8_To_Managed_Str2(const std::string& str) { return UTF8_To_Managed_Str(str.c_str()); }

std::string StringToAscIIChars(const String& text) { return StringToAscIICharsChecked(text).bytes; }

LocaleText StringToAscIICharsChecked(const String& text) {
  const std::u16string_view view = up_to_zero(text.view());
  if (view.empty()) return {std::string(), LocaleTextStatus::kConverted};
  // A zero-terminated copy of at most as many units as the buffer has bytes: every unit
  // needs at least one byte, so a longer text is oversized whether it is cut here or not.
  char16_t wide[kLocaleBufferSize + 1];
  const size_t units = view.copy(wide, kLocaleBufferSize);
  wide[units] = u'\0';
  // Sized first so that no text can make the runtime's wcstombs_s overflow its buffer, which
  // on Windows would reach the invalid-parameter handler and end the process. The portable
  // layer never ends the process, and its truncating conversion reports a text that does
  // not fit, which gives the empty result the sizing call gives.
  if (kSizingCall) {
    size_t needed = 0;
    platform::wcstombs_s(&needed, nullptr, 0, wide, 0);
    if (needed == 0) return {std::string(), LocaleTextStatus::kUnrepresentable};
    if (needed > kLocaleBufferSize) return {std::string(), LocaleTextStatus::kTooLong};
  }
  char buffer[kLocaleBufferSize];
  size_t converted = 0;
  const int status =
      platform::wcstombs_s(&converted, buffer, kLocaleBufferSize, wide, platform::kWcsTruncate);
  if (status == platform::kWcsTruncated) return {std::string(), LocaleTextStatus::kTooLong};
  if (status != 0 || converted == 0) return {std::string(), LocaleTextStatus::kUnrepresentable};
  return {std::string(buffer, std::strlen(buffer)), LocaleTextStatus::kConverted};
}

// Sized exactly first, up to the first U+0000, so the result holds no spare capacity; then
// written a block of units at a time.
std::string StringUtf8ToAscIIChars(const String& text) {
  const std::u16string_view view = text.view();
  const simd::Progress extent =
      simd::unit_utf8_size_to_zero(view.data(), view.size());
  std::string out(extent.written, '\0');
  simd::units_to_utf8(view.data(), extent.read, out.data());
  return out;
}

std::string UTF8_To_Std_Str(const std::string& str) {
  return recode(str, platform::kCodePageUtf8, platform::kCodePageAnsi);
}

std::string Std_Str_TO_UTF8(const std::string& str) {
  return recode(str, platform::kCodePageAnsi, platform::kCodePageUtf8);
}

std::string StringToLocal(const String& text) {
  // The view ends at a zero unit: the first one in the text, or the string's terminator.
  return narrow(platform::kCodePageAnsi, up_to_zero(text.view()));
}

}  // namespace corvane
