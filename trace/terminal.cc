/*
 * Turns trace text into visible characters in one pass. printable measures the UTF-8 sequence at
 * the front, copies or escapes it, then drops it from the view; svg_text runs on that result and
 * adds the XML entities.
 */
#include "trace/terminal.h"

#include <cstdint>
#include <cstdio>

#include "trace/json.h"

namespace corvane::trace {
namespace {

// Expects a complete, valid sequence. For C3 9F the mask is 0x7F >> 2 = 0x1F, leaving 3; shifting
// by 6 and adding 0x1F gives U+00DF.
std::uint32_t code_point(std::string_view sequence) {
  if (sequence.size() == 1) return static_cast<unsigned char>(sequence[0]);
  std::uint32_t cp = static_cast<unsigned char>(sequence[0]) & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return cp;
}

// Printable characters that still act on a terminal or are not allowed in XML.
bool hidden(std::uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFFFE || cp == 0xFFFF;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buffer[16];
  while (!text.empty()) {
    const auto b = static_cast<unsigned char>(text[0]);
    const std::size_t n = utf8_sequence_length(text);
    if (b == '\\') {
      out += "\\\\";
    } else if (n == 0 || b < 0x20 || b == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", b);
      out += buffer;
    } else if (const std::uint32_t cp = code_point(text.substr(0, n)); hidden(cp)) {
      std::snprintf(buffer, sizeof buffer, "\\u{%04x}", static_cast<unsigned>(cp));
      out += buffer;
    } else {
      out.append(text.substr(0, n));
    }
    // A bad byte is dropped alone, so the loop advances and decoding resumes at the next byte.
    text.remove_prefix(n == 0 ? 1 : n);
  }
  return out;
}

std::string svg_text(std::string_view text) {
  std::string out;
  // Working bytewise is enough: bytes of multi-byte UTF-8 characters are 0x80 or above and cannot
  // equal these ASCII characters.
  for (char c : printable(text)) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace corvane::trace
