// UTF-8 <-> UTF-16 for the demo, and the Windows console and command line in UTF-8.
#include "demo/utf8.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>
#endif

namespace corvane::demo {

namespace {

// Converts text one code point at a time: decode_one reads UTF-8 and append_utf16 writes it, while
// the way back joins surrogate pairs itself and writes through append_utf8. Bad input never stops
// a conversion; it becomes this character and decoding goes on with the next unread unit. On
// Windows the arguments go through the same conversion, elsewhere argv is copied as it stands.
constexpr char32_t kReplacement = 0xFFFD;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts, and the range its second byte must fall
// in so that the sequence is neither overlong, nor a surrogate, nor beyond U+10FFFF.
struct Lead {
  int length;
  unsigned char low;
  unsigned char high;
};

// C0, C1, F5 to FF and the continuation bytes start no valid sequence and fall through to length
// 0. E0 needs a second byte of at least A0, since E0 9F would encode a value below 0x800. The ED
// test must stay ahead of the E1 to EF range, which contains it.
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

// Decodes one character at `i` and advances past it, or past the maximal bad subsequence.
char32_t decode_one(std::string_view text, size_t& i) {
  const auto first = static_cast<unsigned char>(text[i]);
  const Lead lead = lead_of(first);
  ++i;
  if (lead.length == 1) return first;
  if (lead.length == 0) return kReplacement;
  // Keeps the payload bits of the lead: length 3 gives the mask 0xFF >> 4 = 0x0F, so E4 yields 4,
  // and BD A0 then make it 0x4F60.
  char32_t c = first & (0xFF >> (lead.length + 1));
  for (int k = 1; k < lead.length; ++k) {
    if (i >= text.size()) return kReplacement;
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool fits = k == 1 ? (byte >= lead.low && byte <= lead.high) : continuation(byte);
    // The refused byte stays unread, as it may start a character of its own: F0 9F 8E 41 gives one
    // U+FFFD, then A.
    if (!fits) return kReplacement;
    c = (c << 6) | (byte & 0x3F);
    ++i;
  }
  return c;
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F3A7 leaves 0xF3A7 here; its upper bits 0x3C give D83C and its low ten bits 0x3A7 give
    // DFA7.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

void append_utf8(std::string& out, char32_t c) {
  auto byte = [&](uint32_t b) { out += static_cast<char>(b); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  // Room for the whole result, since no byte adds more than one UTF-16 unit: four bytes give two.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf16(out, decode_one(text, i));
  return out;
}

std::string utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (high_surrogate(u) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (high_surrogate(u) || low_surrogate(u)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string utf8(const String& text) { return utf8_from_utf16(text.view()); }

String host_string(std::string_view utf8_text) { return String(utf16_from_utf8(utf8_text)); }

std::string shown(const std::filesystem::path& path) { return utf8_from_utf16(path.u16string()); }

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) {
    args.push_back(utf8_from_utf16(reinterpret_cast<const char16_t*>(wide[i])));
  }
  // The array and its strings are one block, freed once, after the loop has copied the text.
  LocalFree(wide);
#else
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

void prepare_console() {
#if defined(_WIN32)
  SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace corvane::demo
