#include "corvane/text/text.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "corvane/platform/platform.h"

namespace corvane {
namespace {

// The buffer StringToAscIIChars converts into: at most 511 bytes of text and a zero.
constexpr size_t kLocaleBufferSize = 512;

std::u16string_view up_to_zero(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

// Decodes bytes of a code page into UTF-16, sized by a call on the zero-terminated text.
// The buffer has one unit more than sized (its size - 1 is the sized count) and is
// zero-filled, so the text ends at its first zero unit whatever the converting call
// writes, or fails to write.
std::vector<char16_t> widen(uint32_t code_page, const std::string& bytes) {
  const int n = platform::multi_byte_to_wide_char(code_page, 0, bytes.c_str(), -1, nullptr, 0);
  std::vector<char16_t> wide(static_cast<size_t>(n) + 1, u'\0');
  platform::multi_byte_to_wide_char(code_page, 0, bytes.c_str(), static_cast<int>(bytes.size()),
                                    wide.data(), n);
  return wide;
}

// Encodes `count` UTF-16 units (zero-terminated within them or after them) into a code page.
// Sizing reads up to the first zero unit; the result ends at the first zero byte.
std::string narrow(uint32_t code_page, const char16_t* wide, int count) {
  const int m = platform::wide_char_to_multi_byte(code_page, 0, wide, -1, nullptr, 0);
  std::vector<char> bytes(static_cast<size_t>(m) + 1, '\0');
  platform::wide_char_to_multi_byte(code_page, 0, wide, count, bytes.data(), m);
  return std::string(bytes.data());
}

// UTF-8 to UTF-16 to another code page, or the reverse: the steps both narrow-to-narrow
// helpers share. The encoding call converts the decoded text and its terminator.
std::string recode(const std::string& str, uint32_t from, uint32_t to) {
  const std::vector<char16_t> wide = widen(from, str);
  return narrow(to, wide.data(), static_cast<int>(wide.size() - 1));
}

void append_utf8_unit(char16_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

String StringFromAscIIChars(const char* chars) {
  return StringFromAscIIChars(chars ? std::string_view(chars) : std::string_view());
}

String StringFromAscIIChars(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::u16string units;
  units.reserve(bytes.size());
  for (char c : bytes) {
    units += static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
  }
  return String(std::move(units));
}

String UTF8_To_Managed_Str(const char* chars) {
  return UTF8_To_Managed_Str(chars ? std::string_view(chars) : std::string_view());
}

// The text up to its first zero byte is copied into a narrow string once, then decoded.
String UTF8_To_Managed_Str(std::string_view bytes) {
  const std::string narrow(bytes.substr(0, bytes.find('\0')));
  return String(widen(platform::kCodePageUtf8, narrow).data());
}

String UTF8_To_Managed_Str2(const std::string& str) { return UTF8_To_Managed_Str(str.c_str()); }

std::string StringToAscIIChars(const String& text) {
  const std::u16string_view view = up_to_zero(text.view());
  if (view.empty()) return std::string();
  // A zero-terminated copy of at most as many units as the buffer has bytes: every unit
  // needs at least one byte, so a longer text is oversized whether it is cut here or not.
  char16_t wide[kLocaleBufferSize + 1] = {};
  view.copy(wide, kLocaleBufferSize);
  // Sized first so that no text can make the runtime's wcstombs_s overflow its buffer, which
  // on Windows would reach the invalid-parameter handler and end the process; the cut-off
  // count keeps the conversion safe even if the locale changes between the two calls.
  size_t needed = 0;
  platform::wcstombs_s(&needed, nullptr, 0, wide, 0);
  if (needed == 0 || needed > kLocaleBufferSize) return std::string();
  char buffer[kLocaleBufferSize] = {};
  size_t converted = 0;
  const int status =
      platform::wcstombs_s(&converted, buffer, kLocaleBufferSize, wide, platform::kWcsTruncate);
  if (status != 0 || converted == 0) return std::string();
  return std::string(buffer);
}

std::string StringUtf8ToAscIIChars(const String& text) {
  const std::u16string_view view = up_to_zero(text.view());
  std::string out;
  out.reserve(view.size() * 3);
  for (char16_t u : view) append_utf8_unit(u, out);
  return out;
}

std::string UTF8_To_Std_Str(const std::string& str) {
  return recode(str, platform::kCodePageUtf8, platform::kCodePageAnsi);
}

std::string Std_Str_TO_UTF8(const std::string& str) {
  return recode(str, platform::kCodePageAnsi, platform::kCodePageUtf8);
}

std::string StringToLocal(const String& text) {
  const std::u16string wide(up_to_zero(text.view()));
  return narrow(platform::kCodePageAnsi, wide.c_str(), static_cast<int>(wide.size()) + 1);
}

}  // namespace corvane
