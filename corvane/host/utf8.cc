// The host's UTF-8 bridge. Outside well-formed stretches, which go through the block paths
// (corvane/host/simd_utf8.h), decoding works one character at a time: the lead byte says how
// long the sequence is and which range its second byte must fall in (so that overlong
// forms, encoded surrogates and values beyond U+10FFFF are cut at the first byte that
// shows them), and every stop at a byte that does not fit ends one maximal subpart.
#include "corvane/host/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "corvane/host/simd_utf8.h"

namespace corvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The bytes decoded by the rule below before the block paths are tried again.
constexpr size_t kScalarStretch = 16;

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

// Well-formed stretches go through the block paths, which stop before anything else; a few
// bytes from there go by the rule above, then the block paths are tried again. A character
// decodes the same either way, so where the paths change does not show in the result.
template <class Char>
String decode(std::basic_string_view<Char> text) {
  const auto* bytes = reinterpret_cast<const char*>(text.data());
  // No character gives more units than bytes.
  return String::make(text.size(), [&](char16_t* out) {
    size_t i = 0, n = 0;
    while (i < text.size()) {
      const simd::Progress done =
          simd::utf8_to_utf16(bytes + i, text.size() - i, out + n);
      i += done.read;
      n += done.written;
      for (const size_t stop = std::min(text.size(), i + kScalarStretch); i < stop;) {
        char32_t c = decode_one(text, i);
        if (c < 0x10000) {
          out[n++] = static_cast<char16_t>(c);
        } else {
          c -= 0x10000;
          out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
          out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
      }
    }
    return n;
  });
}

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whether text[i] is a surrogate without its other half.
bool unpaired_surrogate(std::u16string_view text, size_t i) {
  if (high_surrogate(text[i])) return i + 1 == text.size() || !low_surrogate(text[i + 1]);
  return low_surrogate(text[i]);
}

// U+FFFD, what an unpaired surrogate becomes.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Everything but unpaired surrogates goes through the block paths. The result grows as it
// did when it was appended to a byte at a time from a reserve of one byte a unit: its
// capacity doubles whenever the text would not fit, so it holds the same room.
template <class Text>
Text encode(const String& host) {
  const std::u16string_view text = host.view();
  Text out;
  out.reserve(text.size());
  out.resize(out.capacity());
  size_t i = 0, n = 0;
  while (i < text.size()) {
    auto* dst = reinterpret_cast<char*>(out.data()) + n;
    const simd::Progress done =
        simd::utf16_to_utf8(text.data() + i, text.size() - i, dst, out.size() - n);
    i += done.read;
    n += done.written;
    if (i == text.size()) break;
    if (!unpaired_surrogate(text, i) || out.size() - n < kReplacementUtf8.size()) {
      out.reserve(out.capacity() + 1);  // a character that does not fit whole
      out.resize(out.capacity());
      continue;
    }
    for (char b : kReplacementUtf8) out[n++] = static_cast<typename Text::value_type>(b);
    ++i;
  }
  out.resize(n);
  return out;
}

}  // namespace

String from_utf8(std::string_view utf8) { return decode(utf8); }
String from_utf8(std::u8string_view utf8) { return decode(utf8); }

std::string to_utf8(const String& text) { return encode<std::string>(text); }
std::u8string to_u8string(const String& text) { return encode<std::u8string>(text); }

}  // namespace corvane
