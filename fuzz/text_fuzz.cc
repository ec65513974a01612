// Fuzzes the platform's UTF-8 and code-page conversions and every text helper against the
// rules they promise: a sizing call needs exactly what the converting call writes, and a
// destination one unit short fails; decoded UTF-16 has no unpaired surrogate and encoded
// UTF-8 is well formed; text without surrogates survives UTF-16 -> UTF-8 -> UTF-16; every
// byte of code page 1252 survives a round trip, the five bytes 1252 leaves undefined (81, 8D,
// 8F, 90, 9D) included, as Windows maps them to the C1 controls of the same value.
//
// Every block path the processor can run (SSE2, AVX2) is checked against the scalar rules on
// every input: each decodes exactly the well-formed characters it takes, takes all of a
// well-formed text, and stops where the scalar rules, going on from there, give what they give
// for the whole text; each encoder writes what the scalar encoders write.
//
// The first byte picks the case, the code page that stands for the ANSI code page (1252,
// 936 or 65001) and the C locale ("C" or "C.UTF-8"); the rest is the case's text.
#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/host/utf8.h"
#include "corvane/platform/platform.h"
#include "corvane/host/simd_utf8.h"
#include "corvane/platform/utf8.h"
#include "corvane/text/text.h"
#include "fuzz/check.h"
#include "fuzz/input.h"

namespace corvane::fuzzing {
namespace {

using platform::kCodePageAnsi;
using platform::kCodePageUtf8;

constexpr uint32_t kAnsiPages[] = {1252, 936, kCodePageUtf8};
constexpr const char* kLocales[] = {"C", "C.UTF-8"};

// Code page 1252 as Windows decodes it: 80..9F are its own row (with the five undefined
// bytes as the C1 controls of the same value), every other byte is the unit of its value.
char16_t windows_1252(uint8_t b) {
  static constexpr char16_t kRow80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return b >= 0x80 && b <= 0x9F ? kRow80[b - 0x80] : char16_t{b};
}

// 1252's unit for each byte, or 0 for a unit that is no byte's.
uint8_t byte_of_1252(char16_t unit) {
  for (unsigned b = 1; b < 256; ++b) {
    if (windows_1252(static_cast<uint8_t>(b)) == unit) return static_cast<uint8_t>(b);
  }
  return 0;
}

std::string_view up_to_zero(std::string_view s) { return s.substr(0, s.find('\0')); }
std::u16string_view up_to_zero(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// One Windows-style conversion call: sizing, converting into exactly that room, and into one
// unit less. Gives what the converting call wrote.
template <class In, class Out, class Convert>
std::basic_string<Out> convert_checked(Convert convert, const In* src, int len, const char* what) {
  const int needed = convert(src, len, nullptr, 0);
  CHECK(needed >= 0, what);
  std::vector<Out> room(static_cast<size_t>(needed) + 1, Out{0x7F});
  const int written = convert(src, len, room.data(), needed);
  CHECK(written == needed, std::string(what) + ": sized " + std::to_string(needed) + ", wrote " +
                               std::to_string(written));
  CHECK(room[static_cast<size_t>(needed)] == Out{0x7F}, std::string(what) + ": wrote past room");
  // (A room of 0 would be a sizing call.)
  if (needed > 1) {
    std::vector<Out> short_room(static_cast<size_t>(needed));
    CHECK(convert(src, len, short_room.data(), needed - 1) == 0,
          std::string(what) + ": a destination one unit short did not fail");
  }
  return std::basic_string<Out>(room.data(), static_cast<size_t>(needed));
}

std::u16string decode(uint32_t page, std::string_view bytes, const char* what) {
  if (bytes.empty()) return {};
  return convert_checked<char, char16_t>(
      [page](const char* s, int n, char16_t* d, int m) {
        return platform::multi_byte_to_wide_char(page, 0, s, n, d, m);
      },
      bytes.data(), static_cast<int>(bytes.size()), what);
}

std::string encode(uint32_t page, std::u16string_view units, const char* what) {
  if (units.empty()) return {};
  return convert_checked<char16_t, char>(
      [page](const char16_t* s, int n, char* d, int m) {
        return platform::wide_char_to_multi_byte(page, 0, s, n, d, m);
      },
      units.data(), static_cast<int>(units.size()), what);
}

// The host text of bytes up to their first zero, as the helpers size it: decoded with its
// terminator, which ends any sequence left open.
std::u16string terminated_text(uint32_t page, std::string_view bytes) {
  const std::string text(up_to_zero(bytes));
  const std::u16string wide =
      decode(page, std::string_view(text.c_str(), text.size() + 1), "decode");
  const int n = platform::multi_byte_to_wide_char(page, 0, text.c_str(), -1, nullptr, 0);
  CHECK(n == static_cast<int>(wide.size()) && !wide.empty() && wide.back() == u'\0',
        "length -1 sizes the text and its terminator: " + hex(text));
  return wide.substr(0, wide.find(u'\0'));
}

// A terminator changes nothing before it: it ends an open sequence as the end of the input
// does, and it is never taken as the trail byte of a double-byte character.
void check_terminated_form(uint32_t page, std::string_view bytes, const std::u16string& wide) {
  const std::u16string terminated = terminated_text(page, bytes);
  if (bytes.find('\0') == std::string_view::npos) {
    CHECK(terminated == wide, "terminated decode: [" + hex(terminated) + "] [" + hex(wide) + "]");
  }
}

std::vector<simd::Path> simd_paths() {
  std::vector<simd::Path> paths{simd::Path::kSse2};
  if (simd::available(simd::Path::kAvx2)) {
    paths.push_back(simd::Path::kAvx2);
  }
  return paths;
}

// Windows' rule without the block paths.
std::u16string scalar_decode(std::string_view bytes) {
  platform::OutputBuffer<char16_t> sizing(nullptr, 0);
  platform::decode_utf8_scalar(bytes.data(), bytes.size(), sizing);
  std::u16string out(static_cast<size_t>(sizing.result()), u'\0');
  platform::OutputBuffer<char16_t> writing(out.data(), out.size());
  platform::decode_utf8_scalar(bytes.data(), bytes.size(), writing);
  return out;
}

std::string scalar_encode(std::u16string_view units) {
  platform::OutputBuffer<char> sizing(nullptr, 0);
  platform::encode_utf8_scalar(units.data(), units.size(), sizing);
  std::string out(static_cast<size_t>(sizing.result()), '\0');
  platform::OutputBuffer<char> writing(out.data(), out.size());
  platform::encode_utf8_scalar(units.data(), units.size(), writing);
  return out;
}

void simd_decode(std::string_view bytes, const std::u16string& whole) {
  const bool well_formed = strict_utf8(bytes).has_value();
  for (simd::Path p : simd_paths()) {
    const std::string path = simd::name(p);
    std::vector<char16_t> room(bytes.size() + 1, u'\xCCCC');
    const simd::Progress done =
        simd::utf8_to_utf16(p, bytes.data(), bytes.size(), room.data());
    const std::string_view prefix = bytes.substr(0, done.read);
    const auto strict = strict_utf8(prefix);
    CHECK(
        strict.has_value() && *strict == std::u16string(room.data(), done.written),
        path + " decoded " + hex(prefix) + " as " + hex(std::u16string(room.data(), done.written)));
    CHECK(room[bytes.size()] == u'\xCCCC', path + " wrote past the room: " + hex(bytes));
    CHECK(!well_formed || done.read == bytes.size(), path + " left well-formed " + hex(bytes));
    CHECK(*strict + scalar_decode(bytes.substr(done.read)) == whole,
          path + " stopped where the scalar rule reads on differently: " + hex(bytes));
  }
}

void simd_encode(std::u16string_view units, const std::string& whole) {
  std::string unit_wise;
  for (char16_t u : units) {
    unit_wise += u < 0x80    ? std::string(1, static_cast<char>(u))
                 : u < 0x800 ? standard_utf8(std::u16string(1, u))
                             : std::string{static_cast<char>(0xE0 | u >> 12),
                                           static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                                           static_cast<char>(0x80 | (u & 0x3F))};
  }
  for (simd::Path p : simd_paths()) {
    const std::string path = simd::name(p);
    CHECK(simd::unit_utf8_size(p, units.data(), units.size()) == unit_wise.size(),
          path + " unit size of " + hex(units));
    const simd::Progress to_zero =
        simd::unit_utf8_size_to_zero(p, units.data(), units.size());
    const std::u16string_view before_zero = up_to_zero(units);
    CHECK(to_zero.read == before_zero.size() &&
              to_zero.written == simd::unit_utf8_size(p, units.data(), to_zero.read),
          path + " unit size up to U+0000 of " + hex(units));
    std::string out(unit_wise.size(), '\0');
    CHECK(simd::units_to_utf8(p, units.data(), units.size(), out.data()) ==
                  out.data() + out.size() &&
              out == unit_wise,
          path + " units of " + hex(units) + " as " + hex(out));
    std::string proper(unit_wise.size() + 1, '\x7F');
    const simd::Progress done = simd::utf16_to_utf8(
        p, units.data(), units.size(), proper.data(), unit_wise.size());
    const std::u16string_view prefix = units.substr(0, done.read);
    CHECK(surrogates_paired(prefix) && proper.substr(0, done.written) == standard_utf8(prefix) &&
              proper.back() == '\x7F',
          path + " encoded " + hex(prefix) + " as " + hex(proper.substr(0, done.written)));
    CHECK(done.read == units.size() || is_surrogate(units[done.read]),
          path + " stopped before a unit that is no surrogate: " + hex(units));
    CHECK(proper.substr(0, done.written) + scalar_encode(units.substr(done.read)) == whole,
          path + " stopped where the scalar encoder reads on differently: " + hex(units));
  }
}

// The host bridge: well-formed text gives its characters, anything else only whole
// characters and U+FFFD; and text back to UTF-8 is the proper encoding.
void host_bridge(std::string_view bytes, std::u16string_view units) {
  const String host = from_utf8(bytes);
  CHECK(surrogates_paired(host.view()) && host.length() <= bytes.size(),
        "from_utf8 of " + hex(bytes) + " gave " + hex(host.view()));
  if (const auto strict = strict_utf8(bytes)) {
    CHECK(host.view() == *strict, "from_utf8 of well-formed " + hex(bytes));
  }
  CHECK(to_utf8(String(std::u16string(units))) == scalar_encode(units), "to_utf8 of " + hex(units));
}

void utf8_decode(std::string_view bytes) {
  const std::u16string wide = decode(kCodePageUtf8, bytes, "utf-8 decode");
  CHECK(wide == scalar_decode(bytes), "the block paths changed the decoding of " + hex(bytes));
  simd_decode(bytes, wide);
  CHECK(surrogates_paired(wide), "decoded UTF-16 " + hex(wide) + " from " + hex(bytes));
  CHECK(wide.size() <= bytes.size(), "more units than bytes: " + hex(bytes));
  if (const auto strict = strict_utf8(bytes)) {
    CHECK(wide == *strict, "well-formed " + hex(bytes) + " decoded as " + hex(wide));
    CHECK(encode(kCodePageUtf8, wide, "utf-8 encode") == bytes,
          "well-formed UTF-8 round trip: " + hex(bytes));
  } else {
    CHECK(wide.find(u'\uFFFD') != std::u16string::npos,
          "malformed " + hex(bytes) + " decoded without a replacement: " + hex(wide));
  }
  check_terminated_form(kCodePageUtf8, bytes, wide);
}

void utf8_encode(std::u16string_view units, std::string_view raw) {
  const std::string bytes = encode(kCodePageUtf8, units, "utf-8 encode");
  CHECK(bytes == scalar_encode(units), "the block paths changed the encoding of " + hex(units));
  simd_encode(units, bytes);
  host_bridge(raw, units);
  const auto back = strict_utf8(bytes);
  CHECK(back.has_value(), "encoded UTF-8 is malformed: " + hex(bytes) + " from " + hex(units));
  // What comes back is the text with each unpaired surrogate replaced by U+FFFD.
  std::u16string expected;
  for (size_t i = 0; i < units.size(); ++i) {
    if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      expected += units[i];
      expected += units[++i];
    } else {
      expected += is_surrogate(units[i]) ? u'\uFFFD' : units[i];
    }
  }
  CHECK(*back == expected, "utf-8 round trip of " + hex(units) + " gave " + hex(*back));
  CHECK(decode(kCodePageUtf8, bytes, "utf-8 decode") == expected, "decode of encode");
}

void ansi_decode(uint32_t page, std::string_view bytes) {
  const std::u16string wide = decode(kCodePageAnsi, bytes, "ansi decode");
  CHECK(surrogates_paired(wide), "decoded UTF-16 " + hex(wide) + " from " + hex(bytes));
  if (page == 1252) {
    CHECK(wide.size() == bytes.size(), "1252 is one unit per byte: " + hex(bytes));
    for (size_t i = 0; i < bytes.size(); ++i) {
      CHECK(wide[i] == windows_1252(static_cast<uint8_t>(bytes[i])),
            "1252 byte " + hex(bytes.substr(i, 1)) + " gave " + hex(wide.substr(i, 1)));
    }
    CHECK(encode(kCodePageAnsi, wide, "ansi encode") == bytes, "1252 round trip: " + hex(bytes));
  }
  check_terminated_form(kCodePageAnsi, bytes, wide);
}

void ansi_encode(uint32_t page, std::u16string_view units) {
  const std::string bytes = encode(kCodePageAnsi, units, "ansi encode");
  if (page != 1252) return;
  // Units that are some byte's come back as that byte, whatever their neighbours.
  bool all_defined = true;
  for (char16_t u : units) all_defined = all_defined && (u == 0 || byte_of_1252(u) != 0);
  if (all_defined) {
    std::string expected;
    for (char16_t u : units) expected += static_cast<char>(u == 0 ? 0 : byte_of_1252(u));
    CHECK(bytes == expected, "1252 encode of " + hex(units) + " gave " + hex(bytes));
    CHECK(decode(kCodePageAnsi, bytes, "ansi decode") == units, "1252 units round trip");
  }
}

// StringFromAscIIChars widens each byte with its sign; the C-string and counted forms agree.
void widening(std::string_view bytes) {
  const String expected = widened(bytes);
  const CString c_string(bytes);
  CHECK_STRING(StringFromAscIIChars(c_string.get()), expected, "StringFromAscIIChars");
  CHECK_STRING(StringFromAscIIChars(bytes), expected, "StringFromAscIIChars (counted)");
  CHECK_STRING(StringFromAscIIChars(static_cast<const char*>(nullptr)), String(u""), "null");
}

// UTF8_To_Managed_Str decodes up to the first zero byte exactly as the platform does.
void utf8_to_host(std::string_view bytes) {
  const std::string_view text = up_to_zero(bytes);
  const String expected(terminated_text(kCodePageUtf8, text));
  const CString c_string(bytes);
  CHECK_STRING(UTF8_To_Managed_Str(c_string.get()), expected, "UTF8_To_Managed_Str");
  CHECK_STRING(UTF8_To_Managed_Str(bytes), expected, "UTF8_To_Managed_Str (counted)");
  CHECK_STRING(UTF8_To_Managed_Str2(std::string(bytes)), expected, "UTF8_To_Managed_Str2");
  CHECK_STRING(UTF8_To_Managed_Str(static_cast<const char*>(nullptr)), String(u""), "null");
}

// StringToAscIIChars: the text up to U+0000 in the locale's encoding when it is all
// representable and fits 511 bytes, else nothing. wcstombs_s's sizing call agrees with its
// converting call, and a buffer one byte short is reported as a cut text.
void locale_text(bool utf8_locale, std::u16string_view units) {
  const std::u16string text(up_to_zero(units));
  bool representable = true;
  std::string encoded;
  if (utf8_locale) {
    representable = surrogates_paired(text);
    if (representable) encoded = standard_utf8(text);
  } else {
    for (char16_t u : text) representable = representable && u <= 0xFF;
    if (representable) encoded.assign(text.begin(), text.end());
  }
  const std::string expected = encoded.size() < 512 ? encoded : std::string();
  const std::string got = StringToAscIIChars(String(std::u16string(units)));
  CHECK(got == expected,
        "StringToAscIIChars of " + hex(units) + " gave " + hex(got) + " expected " + hex(expected));

  size_t needed = 0;
  const int sized = platform::wcstombs_s(&needed, nullptr, 0, text.c_str(), 0);
  if (!representable) {
    CHECK(sized != 0 && needed == 0, "unrepresentable text sized as " + std::to_string(needed));
    return;
  }
  CHECK(sized == 0 && needed == encoded.size() + 1, "sizing of " + hex(text));
  std::vector<char> room(needed, '\x7F');
  size_t converted = 0;
  const int status =
      platform::wcstombs_s(&converted, room.data(), needed, text.c_str(), platform::kWcsTruncate);
  CHECK(status == 0 && converted == needed && std::string(room.data()) == encoded,
        "wcstombs_s sized " + std::to_string(needed) + ", converted " + std::to_string(converted));
  if (needed > 1) {
    size_t cut = 0;
    CHECK(platform::wcstombs_s(&cut, room.data(), needed - 1, text.c_str(),
                               platform::kWcsTruncate) == platform::kWcsTruncated,
          "a buffer one byte short is not reported as a cut text");
  }
}

// StringUtf8ToAscIIChars encodes unit by unit: well-formed UTF-8 that decodes back to the
// text when the text has no surrogates; three bytes for every unit from U+0800 on, a
// surrogate included. StringToLocal agrees with it wherever both are well defined.
void unit_utf8(std::u16string_view units) {
  const std::u16string text(up_to_zero(units));
  const std::string got = StringUtf8ToAscIIChars(String(std::u16string(units)));
  size_t size = 0;
  for (char16_t u : text) size += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  CHECK(got.size() == size && got.find('\0') == std::string::npos,
        "StringUtf8ToAscIIChars of " + hex(units) + " gave " + hex(got));
  const std::string local = StringToLocal(String(std::u16string(units)));
  CHECK(local == encode(kCodePageAnsi, text, "ansi encode"),
        "StringToLocal is the text up to U+0000 in the ANSI code page: " + hex(local));
  if (!has_surrogate(text)) {
    CHECK(got == standard_utf8(text), "without surrogates the units are UTF-8: " + hex(got));
    CHECK_STRING(UTF8_To_Managed_Str(got.c_str()), String(text), "UTF-16 -> UTF-8 -> UTF-16");
    CHECK(StringToLocal(String(text)) == UTF8_To_Std_Str(got),
          "StringToLocal is UTF8_To_Std_Str of the UTF-8 text");
  }
}

// The narrow-to-narrow helpers: results end at their first zero; what comes out in UTF-8 is
// well formed; 1252 bytes survive ANSI -> UTF-8 -> ANSI.
void narrow_to_narrow(uint32_t page, std::string_view bytes) {
  const std::string str(bytes);
  const std::string ansi = UTF8_To_Std_Str(str);
  const std::string utf8 = Std_Str_TO_UTF8(str);
  CHECK(ansi.find('\0') == std::string::npos && utf8.find('\0') == std::string::npos, "zero");
  CHECK(strict_utf8(utf8).has_value(), "Std_Str_TO_UTF8 gave malformed " + hex(utf8));
  const std::string_view text = up_to_zero(bytes);
  CHECK(utf8 == encode(kCodePageUtf8, terminated_text(kCodePageAnsi, text), "utf-8"),
        "Std_Str_TO_UTF8 is the ANSI text in UTF-8: " + hex(utf8));
  if (page == 1252) {
    CHECK(UTF8_To_Std_Str(utf8) == text, "1252 round trip through UTF-8: " + hex(text));
  }
  if (page == kCodePageUtf8 && strict_utf8(text)) {
    CHECK(ansi == text, "UTF-8 as the ANSI code page passes well-formed text unchanged");
  }
  CHECK(UTF8_To_Std_Str(std::string()).empty() && Std_Str_TO_UTF8(std::string()).empty(), "empty");
}

// inline_text stops at the first zero or at the array's end, never reading past it: the
// array is the last thing in its heap block.
template <size_t N>
void inline_array(std::string_view bytes) {
  struct Block {
    char array[N];
  };
  auto block = std::make_unique<Block>();
  const size_t n = std::min(bytes.size(), N);
  std::memset(block->array, 'x', N);
  std::memcpy(block->array, bytes.data(), n);
  const std::string_view got = inline_text(block->array);
  const std::string_view whole(block->array, N);
  CHECK(got == up_to_zero(whole), "inline_text of " + hex(whole));
}

void run(Input& in) {
  const uint8_t choice = in.u8();
  constexpr unsigned kCases = 12;
  const uint32_t page = kAnsiPages[(choice / kCases) % 3];
  const bool utf8_locale = (choice / kCases / 3) % 2 != 0;
  platform::set_ansi_code_page_override(page);
  CHECK(std::setlocale(LC_CTYPE, kLocales[utf8_locale]) != nullptr, "locale");
  const std::string_view bytes = in.rest();
  Input units_in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const std::u16string units = units_in.units(4096);
  switch (choice % kCases) {
    case 0:
      return utf8_decode(bytes);
    case 1:
      return utf8_encode(units, bytes);
    case 2:
      return ansi_decode(page, bytes);
    case 3:
      return ansi_encode(page, units);
    case 4:
      return widening(bytes);
    case 5:
      return utf8_to_host(bytes);
    case 6:
      return locale_text(utf8_locale, units);
    case 7:
      return unit_utf8(units);
    case 8:
      return narrow_to_narrow(page, bytes);
    case 9:
      return inline_array<36>(bytes);
    case 10:
      return inline_array<256>(bytes);
    default:
      return inline_array<1>(bytes);
  }
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzzing::Input in(data, size);
  corvane::fuzzing::run(in);
  return 0;
}
