// The host's UTF-8 bridge. Decoding works one character at a time: the lead byte says how
// long the sequence is and which range its second byte must fall in (so that overlong
// forms, encoded surrogates and values beyond U+10FFFF are cut at the first byte that
// shows them), and every stop at a byte that does not fit ends one maximal subpart.
#include "corvane/host/utf8.h"

#include <cstdint>

namespace corvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence a lead byte starts (0: never a lead byte), and the range of
// the second byte that keeps the sequence well formed.
struct Lead {
  int length;
  unsigned char low;
  unsigned char high;
};

Lead lead_of(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Decodes the character at `i` and moves past it, or past the maximal subpart that is
// replaced. The byte that does not fit is not consumed: it starts the next character.
template <class Char>
char32_t decode_one(std::basic_string_view<Char> text, size_t& i) {
  const auto first = static_cast<unsigned char>(text[i++]);
  const Lead lead = lead_of(first);
  if (lead.length == 1) return first;
  if (lead.length == 0) return kReplacement;
  char32_t c = first & (0xFFu >> (lead.length + 1));
  for (int k = 1; k < lead.length; ++k) {
    if (i >= text.size()) return kReplacement;
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (byte < low || byte > high) return kReplacement;
    c = (c << 6) | (byte & 0x3Fu);
    ++i;
  }
  return c;
}

template <class Char>
String decode(std::basic_string_view<Char> text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = decode_one(text, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return String(std::move(out));
}

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The next character of UTF-16 text, with a lone surrogate read as U+FFFD.
char32_t next_character(std::u16string_view text, size_t& i) {
  const char16_t u = text[i++];
  if (high_surrogate(u) && i < text.size() && low_surrogate(text[i])) {
    return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i++]} - 0xDC00);
  }
  return high_surrogate(u) || low_surrogate(u) ? kReplacement : char32_t{u};
}

template <class Text>
Text encode(const String& host) {
  using Char = typename Text::value_type;
  const std::u16string_view text = host.view();
  Text out;
  out.reserve(text.size());
  auto put = [&out](char32_t b) { out += static_cast<Char>(b); };
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_character(text, i);
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

String from_utf8(std::string_view utf8) { return decode(utf8); }
String from_utf8(std::u8string_view utf8) { return decode(utf8); }

std::string to_utf8(const String& text) { return encode<std::string>(text); }
std::u8string to_u8string(const String& text) { return encode<std::u8string>(text); }

}  // namespace corvane
