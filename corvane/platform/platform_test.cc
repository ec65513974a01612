// The platform calls as Windows makes them. The same tables run in the Windows build against
// the real calls, so a row that passes both places shows the portable layer gives Windows'
// answer; rows where Wine is known to answer differently from Windows say so and are
// skipped under Wine only.
#include "corvane/platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "corvane/testing/ctype_locale.h"
#include "corvane/testing/hex.h"

namespace corvane::platform {
namespace {

using testing::hex;

// A sizing call, then a converting call into exactly the sized buffer; and a converting call
// into a buffer with room to spare (no byte gives more than one unit, no unit more than
// three bytes), which must give the same and write nothing past it. The portable layer
// fills the two by different paths.
std::u16string to_wide(uint32_t code_page, std::string_view bytes) {
  const int len = static_cast<int>(bytes.size());
  const int n = multi_byte_to_wide_char(code_page, 0, bytes.data(), len, nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\xCCCC');
  EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, bytes.data(), len, out.data(), n), n);
  std::u16string roomy(bytes.size() + 1, u'\xCCCC');
  EXPECT_EQ(multi_byte_to_wide_char(code_page, 0, bytes.data(), len, roomy.data(), len + 1), n);
  EXPECT_EQ(hex(roomy), hex(out + std::u16string(roomy.size() - out.size(), u'\xCCCC')));
  return out;
}

std::string to_multi(uint32_t code_page, std::u16string_view units) {
  const int len = static_cast<int>(units.size());
  const int n = wide_char_to_multi_byte(code_page, 0, units.data(), len, nullptr, 0);
  std::string out(static_cast<size_t>(n), '\xCC');
  EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, units.data(), len, out.data(), n), n);
  std::string roomy(3 * units.size() + 1, '\xCC');
  EXPECT_EQ(wide_char_to_multi_byte(code_page, 0, units.data(), len, roomy.data(), 3 * len + 1), n);
  EXPECT_EQ(hex(roomy), hex(out + std::string(roomy.size() - out.size(), '\xCC')));
  return out;
}

// Sets the ANSI code page for one test and restores the process setting afterwards.
class AnsiCodePageScope {
 public:
  explicit AnsiCodePageScope(uint32_t code_page) { set_ansi_code_page_override(code_page); }
  ~AnsiCodePageScope() { set_ansi_code_page_override(0); }
};

struct Utf8Case {
  const char* name;
  std::string_view bytes;
  std::u16string_view units;
  // Wine swallows the rest of the input (terminator included) when it ends inside a
  // sequence; Windows ends the sequence there, as if a non-continuation byte followed.
  bool wine_differs = false;
};

// UTF-8 inputs and the units Windows decodes them to.
std::span<const Utf8Case> utf8_cases() {
  static const Utf8Case cases[] = {
      {"ascii", "A", u"A"},
      {"two bytes", "\xC2\x80", u"\u0080"},
      {"three bytes", "\xE4\xB8\xAD", u"\u4E2D"},
      {"last below surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"private use", "\xEE\x80\x80", u"\uE000"},
      {"noncharacter", "\xEF\xBF\xBF", u"\uFFFF"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      // Bytes that never start a sequence: one U+FFFD each.
      {"stray continuation", "\x80", u"\uFFFD"},
      {"two stray continuations", "\x80\x80", u"\uFFFD\uFFFD"},
      {"stray BF", "\xBF", u"\uFFFD"},
      {"FE", "\xFE", u"\uFFFD"},
      {"FF", "\xFF", u"\uFFFD"},
      // C0 and C1 cannot lead; an overlong three- or four-byte form takes its first
      // continuation byte before it is judged: E0 80 80 is two U+FFFD, not three.
      {"overlong NUL C0 80", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong C1 BF", "\xC1\xBF", u"\uFFFD\uFFFD"},
      {"overlong E0 80 80", "\xE0\x80\x80", u"\uFFFD\uFFFD"},
      {"overlong E0 9F BF", "\xE0\x9F\xBF", u"\uFFFD\uFFFD"},
      {"overlong F0 80 80 80", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong F0 8F BF BF", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      // Encoded surrogates: lead and first continuation are one U+FFFD.
      {"surrogate ED A0 80", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
      {"surrogate ED BF BF", "\xED\xBF\xBF", u"\uFFFD\uFFFD"},
      {"six-byte pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Beyond U+10FFFF: F4 90 is one U+FFFD; F5..F7 and the old long forms are bytes.
      {"F4 90 80 80", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"F5 80 80 80", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F7 BF BF BF", "\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // A sequence cut short by a byte that is no continuation: one U+FFFD, then that byte.
      {"C2 then A", "\xC2\x41", u"\uFFFDA"},
      {"E0 A0 then A", "\xE0\xA0\x41", u"\uFFFDA"},
      {"E4 then AB", "\xE4\x41\x42", u"\uFFFDAB"},
      {"F0 9F 98 then A", "\xF0\x9F\x98\x41", u"\uFFFDA"},
      {"C2 then C2 80", "\xC2\xC2\x80", u"\uFFFD\u0080"},
      {"E4 B8 then E4 B8 AD", "\xE4\xB8\xE4\xB8\xAD", u"\uFFFD\u4E2D"},
      {"F0 9F 98 then a pair", "\xF0\x9F\x98\xF0\x9F\x98\x80", u"\uFFFD\U0001F600"},
      {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      // A sequence cut short by the end of the input.
      {"C2 at end", "\xC2", u"\uFFFD"},
      {"E4 B8 at end", "\xE4\xB8", u"\uFFFD"},
      {"E0 A0 at end", "\xE0\xA0", u"\uFFFD"},
      {"F0 9F 98 at end", "\xF0\x9F\x98", u"\uFFFD"},
      {"E0 at end", "\xE0", u"\uFFFD", true},
      {"F0 at end", "\xF0", u"\uFFFD", true},
      {"F0 9F at end", "\xF0\x9F", u"\uFFFD", true},
      {"F4 90 at end", "\xF4\x90", u"\uFFFD", true},
      {"E4 A at end", "\xE4\x41", u"\uFFFDA", true},
      {"F0 9F A at end", "\xF0\x9F\x41", u"\uFFFDA", true},
      {"overlong F0 80 80 at end", "\xF0\x80\x80", u"\uFFFD\uFFFD", true},
  };
  return cases;
}

TEST(Utf8Decoding, ReplacesMalformedInputAsWindowsDoes) {
  for (const Utf8Case& c : utf8_cases()) {
    if (c.wine_differs && running_under_wine()) continue;
    EXPECT_EQ(hex(to_wide(kCodePageUtf8, c.bytes)), hex(c.units)) << c.name;
    // Zero-terminated (length -1): the same units, then the terminator.
    const std::string terminated(c.bytes);
    char16_t out[16];
    const int n = multi_byte_to_wide_char(kCodePageUtf8, 0, terminated.c_str(), -1, out, 16);
    EXPECT_EQ(hex(std::u16string_view(out, n > 0 ? static_cast<size_t>(n) : 0)),
              hex(std::u16string(c.units) + u'\0'))
        << c.name << ", zero-terminated";
  }
}

// Long texts decode as their pieces do on their own: the rows above, each followed by a run
// of ASCII of every length from 1 to 40 (which ends a sequence cut short, as the end of
// the input does on Windows), so that every row starts at every position of a run of ASCII
// taken many bytes at a time. Decoded into a buffer of one unit per byte and into exactly
// the sized buffer, which the portable layer fills by different paths.
TEST(Utf8Decoding, LongTextsDecodeAsTheirPieces) {
  std::mt19937 random(11);
  std::string bytes;
  std::u16string units;
  for (int round = 0; round < 40; ++round) {
    for (const Utf8Case& c : utf8_cases()) {
      if (c.wine_differs && running_under_wine()) continue;
      bytes += c.bytes;
      units += c.units;
      const size_t ascii = 1 + random() % 40;
      for (size_t i = 0; i < ascii; ++i) {
        const auto byte = static_cast<char>(0x20 + random() % 0x5F);
        bytes += byte;
        units += static_cast<char16_t>(byte);
      }
    }
    const int len = static_cast<int>(bytes.size());
    std::u16string roomy(bytes.size(), u'\xCCCC');
    const int n = multi_byte_to_wide_char(kCodePageUtf8, 0, bytes.data(), len, roomy.data(), len);
    ASSERT_EQ(hex(roomy.substr(0, n > 0 ? static_cast<size_t>(n) : 0)), hex(units))
        << "round " << round;
    // Nothing is written past the converted units.
    EXPECT_EQ(roomy.find_first_not_of(u'\xCCCC', units.size()), std::u16string::npos)
        << "round " << round;
    ASSERT_EQ(hex(to_wide(kCodePageUtf8, bytes)), hex(units)) << "round " << round;
  }
}

TEST(Utf8Encoding, WritesUnpairedSurrogatesAsReplacement) {
  struct Case {
    const char* name;
    std::u16string_view units;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"ascii", u"A", "A"},
      {"two bytes", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"three bytes", u"\u4E2D", "\xE4\xB8\xAD"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"noncharacters", u"\uFFFE\uFFFF", "\xEF\xBF\xBE\xEF\xBF\xBF"},
      {"lone high", u"\xD83D", "\xEF\xBF\xBD"},
      {"lone low", u"\xDE00", "\xEF\xBF\xBD"},
      {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high then A", u"\xD83D\x0041", "\xEF\xBF\xBD\x41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(to_multi(kCodePageUtf8, c.units)), hex(c.bytes)) << c.name;
  }
}

TEST(Conversions, FollowTheWindowsCallingContract) {
  char16_t wide[8] = {};
  char narrow[8] = {};
  // Length -1 reads up to and including the terminator, and counts it.
  EXPECT_EQ(multi_byte_to_wide_char(kCodePageUtf8, 0, "AB", -1, nullptr, 0), 3);
  EXPECT_EQ(wide_char_to_multi_byte(kCodePageUtf8, 0, u"AB", -1, nullptr, 0), 3);
  EXPECT_EQ(multi_byte_to_wide_char(kCodePageUtf8, 0, "", -1, wide, 8), 1);
  // No input at all is a failure, not an empty success.
  EXPECT_EQ(multi_byte_to_wide_char(kCodePageUtf8, 0, "A", 0, wide, 8), 0);
  EXPECT_EQ(wide_char_to_multi_byte(kCodePageUtf8, 0, u"A", 0, narrow, 8), 0);
  EXPECT_EQ(multi_byte_to_wide_char(kCodePageUtf8, 0, nullptr, 1, wide, 8), 0);
  // Too small a destination fails; the characters that fit have been written.
  EXPECT_EQ(multi_byte_to_wide_char(kCodePageUtf8, 0, "ABC", 3, wide, 1), 0);
  EXPECT_EQ(wide[0], u'A');
  EXPECT_EQ(wide_char_to_multi_byte(kCodePageUtf8, 0, u"\u4E2DA", 2, narrow, 3), 0);
  EXPECT_EQ(hex(std::string_view(narrow, 3)), "E4 B8 AD");
  EXPECT_EQ(wide_char_to_multi_byte(kCodePageUtf8, 0, u"\u4E2D", 1, narrow, 2), 0);
}

// Long texts encode as their pieces do: each row after a run of ASCII of every length from
// 1 to 40, so that each starts at every position of a run taken many units at a time.
TEST(Utf8Encoding, LongTextsEncodeAsTheirPieces) {
  struct Piece {
    std::u16string_view units;
    std::string_view bytes;
  };
  const Piece pieces[] = {
      {u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},         {u"\u4E2D", "\xE4\xB8\xAD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},           {u"\xD83D", "\xEF\xBF\xBD"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  std::u16string units;
  std::string bytes;
  for (size_t run = 1; run <= 40; ++run) {
    for (const Piece& p : pieces) {
      for (size_t i = 0; i < run; ++i) {
        const char ascii = static_cast<char>(0x20 + (run * 5 + i) % 0x5F);
        units += static_cast<char16_t>(ascii);
        bytes += ascii;
      }
      units += p.units;
      bytes += p.bytes;
    }
    ASSERT_EQ(hex(to_multi(kCodePageUtf8, units)), hex(bytes)) << "run " << run;
  }
}

TEST(AnsiCodePages, EncodeWithWindowsBestFitAndDefaultCharacter) {
  struct Case {
    const char* name;
    uint32_t code_page;
    std::u16string_view units;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"1252 ascii", 1252, u"abc", "abc"},
      {"1252 e acute", 1252, u"\u00E9", "\xE9"},
      {"1252 euro", 1252, u"\u20AC", "\x80"},
      {"1252 undefined byte kept", 1252, u"\u0081\u009D", "\x81\x9D"},
      {"1252 best fit A macron", 1252, u"A\u0100\u0101", "AAa"},
      {"1252 best fit L stroke", 1252, u"\u0141", "L"},
      {"1252 no mapping", 1252, u"\u4E2D", "?"},
      {"1252 pair unit by unit", 1252, u"\U0001F600", "??"},
      {"936 zhong", 936, u"\u4E2D", "\xD6\xD0"},
      {"936 euro", 936, u"\u20AC", "\x80"},
      {"936 e acute", 936, u"\u00E9", "\xA8\xA6"},
      {"936 best fit A macron", 936, u"\u0100", "\xA8\xA1"},
      {"936 private use", 936, u"\uE5E5\uF8F5", "\xA3\xA0\xFF"},
      {"936 no mapping", 936, u"\u0080\uFFFD", "??"},
      {"936 pair", 936, u"\U0001F600", "??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(to_multi(c.code_page, c.units)), hex(c.bytes)) << c.name;
  }
}

TEST(AnsiCodePages, DecodeAsWindowsDoes) {
  struct Case {
    const char* name;
    uint32_t code_page;
    std::string_view bytes;
    std::u16string_view units;
  };
  const Case cases[] = {
      {"1252 euro", 1252, "\x80", u"\u20AC"},
      {"1252 undefined bytes", 1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"1252 e acute", 1252, "\xE9", u"\u00E9"},
      {"936 zhong", 936, "\xD6\xD0", u"\u4E2D"},
      {"936 single bytes", 936, "A\x80\xFF", u"A\u20AC\uF8F5"},
      {"936 user-defined area", 936, "\xAA\xA1\xA1\xA0", u"\uE000\uE525"},
      // A lead byte alone, or before a byte that cannot trail, as Wine records them.
      {"936 lead at end", 936, "A\xD6", u"A?"},
      {"936 lead before a space", 936, "\xD6 ", u"?"},
      {"936 lead before a zero byte", 936, std::string_view("\xD6\0A", 3),
       std::u16string_view(u"?\0A", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(to_wide(c.code_page, c.bytes)), hex(c.units)) << c.name;
  }
}

TEST(AnsiCodePages, CodePageZeroIsTheAnsiCodePage) {
#if !defined(_WIN32)
  if (std::getenv("CORVANE_ANSI_CODEPAGE") == nullptr) {
    EXPECT_EQ(ansi_code_page(), 1252u);
  }
#endif
  {
    AnsiCodePageScope scope(936);
    EXPECT_EQ(ansi_code_page(), 936u);
    EXPECT_EQ(hex(to_wide(kCodePageAnsi, "\xD6\xD0")), "4E2D");
    EXPECT_EQ(hex(to_multi(kCodePageAnsi, u"\u4E2D")), "D6 D0");
  }
  AnsiCodePageScope scope(1252);
  EXPECT_EQ(hex(to_multi(kCodePageAnsi, u"\u4E2D\u0100")), "3F 41");
}

#if !defined(_WIN32)
TEST(AnsiCodePages, ProcessSettingComesFromTheEnvironment) {
  // The setting is read once per process, so each row runs in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    const char* value;  // null: unset
    int code_page;
  };
  const Case cases[] = {
      {"unset", nullptr, 1252},        {"936", "936", 936},
      {"utf-8", "65001", 65001},       {"not a number", "abc", 1252},
      {"unknown page", "99999", 1252}, {"trailing text", "936x", 1252},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          if (c.value) setenv("CORVANE_ANSI_CODEPAGE", c.value, 1);
          if (!c.value) unsetenv("CORVANE_ANSI_CODEPAGE");
          std::_Exit(ansi_code_page() == static_cast<uint32_t>(c.code_page) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}
#endif

TEST(WcstombsS, BehavesAsTheMicrosoftRuntimeInTheCLocale) {
  struct Case {
    const char* name;
    std::u16string_view text;
    size_t dst_size;
    size_t max_count;
    int status;
    size_t converted;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"abc", u"abc", 512, 512, 0, 4, "abc"},
      {"e acute is one byte", u"\u00E9", 512, 512, 0, 2, "\xE9"},
      {"latin-1 range", u"\u0080\u00FF\u0001", 512, 512, 0, 4, "\x80\xFF\x01"},
      {"above U+00FF fails", u"\u4E2D", 512, 512, EILSEQ, 0, ""},
      {"one bad character fails all", u"A\u4E2D", 512, 512, EILSEQ, 0, ""},
      {"pair fails", u"\U0001F600", 512, 512, EILSEQ, 0, ""},
      {"count below the buffer", u"abc", 8, 2, 0, 3, "ab"},
      {"truncate, fits", u"abc", 8, kWcsTruncate, 0, 4, "abc"},
      {"truncate, cut", u"abc", 3, kWcsTruncate, kWcsTruncated, 3, "ab"},
      {"truncate, bad character", u"a\u4E2D", 8, kWcsTruncate, EILSEQ, 0, ""},
      // The Microsoft runtime would stop the process for these; both builds report them.
      {"does not fit", u"abc", 3, 3, ERANGE, 0, ""},
      {"does not fit, large count", u"abc", 3, 512, ERANGE, 0, ""},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    std::vector<char> dst(c.dst_size, '\x55');
    size_t converted = 99;
    EXPECT_EQ(wcstombs_s(&converted, dst.data(), c.dst_size, text.c_str(), c.max_count), c.status)
        << c.name;
    EXPECT_EQ(converted, c.converted) << c.name;
    EXPECT_EQ(hex(dst.data()), hex(c.bytes)) << c.name;
  }
}

TEST(WcstombsS, RefusesNullPointersWithoutStopping) {
  char dst[4] = "xy";
  size_t converted = 99;
  EXPECT_EQ(wcstombs_s(&converted, dst, sizeof dst, nullptr, 4), EINVAL);
  EXPECT_EQ(converted, 0u);
  EXPECT_EQ(wcstombs_s(&converted, nullptr, 4, u"abc", 4), EINVAL);
  EXPECT_EQ(wcstombs_s(&converted, dst, 0, u"abc", 4), EINVAL);
}

TEST(WcstombsS, SizingCallCountsTheTerminator) {
  size_t needed = 99;
  EXPECT_EQ(wcstombs_s(&needed, nullptr, 0, u"abc", 0), 0);
  EXPECT_EQ(needed, 4u);
  // Wine's runtime counts characters here without checking them; Microsoft's fails.
  if (running_under_wine()) return;
  EXPECT_EQ(wcstombs_s(&needed, nullptr, 0, u"a\u4E2D", 0), EILSEQ);
  EXPECT_EQ(needed, 0u);
}

#if !defined(_WIN32)
using testing::CtypeLocale;

TEST(WcstombsS, OtherLocalesGoThroughTheCLibrary) {
  // The library never changes the locale; a host may, and this shows what it then gets.
  CtypeLocale locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    const char* name;
    std::u16string_view text;
    size_t dst_size;
    size_t max_count;
    int status;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"zhong", u"\u4E2D", 16, 16, 0, "\xE4\xB8\xAD"},
      {"pair combined", u"\U0001F600", 16, 16, 0, "\xF0\x9F\x98\x80"},
      {"lone surrogate", u"\xD83D", 16, 16, EILSEQ, ""},
      {"count inside a character", u"\u4E2D\u4E2D", 16, 4, 0, "\xE4\xB8\xAD"},
      {"truncate at a character", u"\u4E2D\u4E2D", 5, kWcsTruncate, kWcsTruncated, "\xE4\xB8\xAD"},
      {"buffer inside a character", u"\u4E2D\u4E2D", 5, 5, ERANGE, ""},
      {"ascii with a character", u"a\u00E9z", 16, 16, 0, "a\xC3\xA9z"},
      {"ascii, count", u"abcd", 16, 2, 0, "ab"},
      {"ascii, truncate", u"abcd", 3, kWcsTruncate, kWcsTruncated, "ab"},
      {"ascii, buffer", u"abcd", 3, 3, ERANGE, ""},
      {"ascii then a character without room", u"ab\u4E2D", 4, kWcsTruncate, kWcsTruncated, "ab"},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    char dst[16];
    size_t converted = 99;
    EXPECT_EQ(wcstombs_s(&converted, dst, c.dst_size, text.c_str(), c.max_count), c.status)
        << c.name;
    EXPECT_EQ(hex(dst), hex(c.bytes)) << c.name;
    EXPECT_EQ(converted, c.status == 0 || c.status == kWcsTruncated ? c.bytes.size() + 1 : 0)
        << c.name;
  }
}
#endif

#if !defined(_WIN32)
// In a UTF-8 locale every character gives the bytes the C library's own wcrtomb gives it:
// each unit that is no surrogate, and a pair for every 1024th supplementary character and
// the last one, each at the end of a text that starts with ASCII.
TEST(WcstombsS, Utf8LocaleGivesTheCLibrarysBytes) {
  CtypeLocale locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  std::vector<char32_t> characters;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp < 0xD800 || cp > 0xDFFF) characters.push_back(cp);
  }
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 1024) characters.push_back(cp);
  characters.push_back(0x10FFFF);
  for (char32_t cp : characters) {
    std::u16string text = u"ab";
    if (cp < 0x10000) {
      text += static_cast<char16_t>(cp);
    } else {
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    char expected[MB_LEN_MAX + 3] = "ab";
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(expected + 2, static_cast<wchar_t>(cp), &state);
    ASSERT_NE(n, static_cast<size_t>(-1)) << std::hex << unsigned{cp};
    char dst[16];
    size_t converted = 0;
    ASSERT_EQ(wcstombs_s(&converted, dst, sizeof dst, text.c_str(), kWcsTruncate), 0)
        << std::hex << unsigned{cp};
    ASSERT_EQ(hex(std::string_view(dst, converted - 1)), hex(std::string_view(expected, n + 2)))
        << std::hex << unsigned{cp};
  }
}
#endif

TEST(Sockets, StartUpReportsVersionTwoTwo) {
  const int before = sockets_startup_count();
  SocketsData data;
  std::memset(&data, 0xAB, sizeof data);
  ASSERT_EQ(sockets_startup(0x0202, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0202);
  EXPECT_EQ(data.wHighVersion, 0x0202);
  EXPECT_EQ(sockets_startup_count(), before + 1);
  EXPECT_EQ(sockets_cleanup(), 0);
}

TEST(Sockets, FaultHookReplacesTheStartUp) {
  SocketsData data{};
  set_sockets_startup_fault(10091, 0);
  EXPECT_EQ(sockets_startup(0x0202, &data), 10091);
  set_sockets_startup_fault(0, 0x0101);
  EXPECT_EQ(sockets_startup(0x0202, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  set_sockets_startup_fault(0, 0);
  ASSERT_EQ(sockets_startup(0x0202, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0202);
  EXPECT_EQ(sockets_cleanup(), 0);
}

#if !defined(_WIN32)
TEST(Sockets, PortableStartUpNegotiatesLikeWindows) {
  SocketsData data{};
  ASSERT_EQ(sockets_startup(0x0101, &data), 0);  // 1.1 asked, 1.1 given
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(data.wHighVersion, 0x0202);
  EXPECT_EQ(sockets_cleanup(), 0);
  ASSERT_EQ(sockets_startup(0x0303, &data), 0);  // 3.3 asked, 2.2 given
  EXPECT_EQ(data.wVersion, 0x0202);
  EXPECT_EQ(sockets_cleanup(), 0);
  ASSERT_EQ(sockets_startup(0x0002, &data), 0);  // 2.0 asked, 2.0 given
  EXPECT_EQ(data.wVersion, 0x0002);
  EXPECT_EQ(sockets_cleanup(), 0);
  EXPECT_EQ(sockets_startup(0x0200, &data), 10092);    // 0.2: WSAVERNOTSUPPORTED
  EXPECT_EQ(sockets_startup(0x0202, nullptr), 10014);  // WSAEFAULT
}
#endif

std::vector<std::string>* g_debug_lines = nullptr;

void capture_debug_line(const char* text) { g_debug_lines->push_back(text); }

TEST(DebugOutput, GoesToTheSinkWhileOneIsSet) {
  std::vector<std::string> lines;
  g_debug_lines = &lines;
  output_debug_string("before the sink\n");
  set_debug_sink(capture_debug_line);
  output_debug_string("The Winsock 2.2 dll was found okay\n");
  output_debug_string(nullptr);
  set_debug_sink(nullptr);
  output_debug_string("after the sink\n");
  g_debug_lines = nullptr;
  EXPECT_EQ(lines, std::vector<std::string>{"The Winsock 2.2 dll was found okay\n"});
}

TEST(Wfopen, OpensUtf16PathsAsGiven) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::u16string path = (dir / u"corvane_\u4E2D\u00E9_wfopen.bin").u16string();
  FILE* out = wfopen(path.c_str(), u"wb");
  ASSERT_NE(out, nullptr);
  std::fputs("abc", out);
  std::fclose(out);
  FILE* in = wfopen(path.c_str(), u"rb");
  ASSERT_NE(in, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 3u);
  std::fclose(in);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path)));
  std::filesystem::remove(std::filesystem::path(path));
}

TEST(Wfopen, RefusesWhatTheRuntimeWouldStopTheProcessFor) {
  struct Case {
    const char* name;
    const char16_t* path;
    const char16_t* mode;
  };
  const Case cases[] = {
      {"null path", nullptr, u"rb"},         {"empty path", u"", u"rb"},
      {"null mode", u"x.bin", nullptr},      {"empty mode", u"x.bin", u""},
      {"unknown mode", u"x.bin", u"rz"},     {"repeated flag", u"x.bin", u"rbb"},
      {"binary and text", u"x.bin", u"rbt"},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(wfopen(c.path, c.mode), nullptr) << c.name;
    EXPECT_EQ(errno, EINVAL) << c.name;
  }
}

// Opening for writing keeps what a file holds until it is emptied, creates a missing one,
// and refuses at once what it cannot open without waiting.
TEST(OpenForWriting, KeepsTheFileUntilItIsEmptied) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / u"corvane_open_for_writing_\u00E9";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::u16string existing = (dir / u"\u4E2D-old").u16string();
  FILE* make = wfopen(existing.c_str(), u"wb");
  ASSERT_NE(make, nullptr);
  std::fputs("old content", make);
  std::fclose(make);

  FILE* out = open_for_writing(existing.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fs::file_size(dir / u"\u4E2D-old"), 11u);
  EXPECT_EQ(file_identity(out), file_identity(existing.c_str()));
  EXPECT_TRUE(empty_file(out));
  EXPECT_EQ(fs::file_size(dir / u"\u4E2D-old"), 0u);
  std::fputs("new", out);
  EXPECT_EQ(std::fclose(out), 0);
  EXPECT_EQ(fs::file_size(dir / u"\u4E2D-old"), 3u);

  const std::u16string missing = (dir / u"new").u16string();
  out = open_for_writing(missing.c_str());
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  EXPECT_TRUE(fs::is_regular_file(dir / u"new"));

  const struct {
    const char* name;
    std::u16string path;
    int error;
  } refused[] = {
    {"empty path", u"", EINVAL},
    {"in a missing folder", (dir / u"missing" / u"out").u16string(), ENOENT},
#if !defined(_WIN32)
    {"a FIFO without a reader", (dir / u"fifo").u16string(), ENXIO},
#endif
  };
#if !defined(_WIN32)
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
#endif
  for (const auto& c : refused) {
    errno = 0;
    EXPECT_EQ(open_for_writing(c.path.c_str()), nullptr) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_EQ(open_for_writing(nullptr), nullptr);
  EXPECT_FALSE(empty_file(nullptr));
  fs::remove_all(dir);
}

// A pipe has no number on a disk, but it is told apart from a plain file.
TEST(FileIdentity, TellsAPipeAsNoPlainFile) {
  int ends[2] = {-1, -1};
#if defined(_WIN32)
  ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
  ASSERT_EQ(pipe(ends), 0);
#endif
  FILE* read_end = fdopen(ends[0], "rb");
  ASSERT_NE(read_end, nullptr);
  const std::optional<FileIdentity> identity = file_identity(read_end);
  ASSERT_TRUE(identity.has_value());
  EXPECT_FALSE(identity->regular);
  std::fclose(read_end);
  close(ends[1]);
}

TEST(FileIdentity, TellsOneFileFromAnotherByAnyNameAndStream) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / u"corvane_identity_\u00E9";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  const auto make = [](const fs::path& p) {
    std::FILE* f = wfopen(p.u16string().c_str(), u"wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  };
  make(dir / "a");
  make(dir / "b");
  const auto id = [](const fs::path& p) { return file_identity(p.u16string().c_str()); };
  const std::optional<FileIdentity> a = id(dir / "a");
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->regular);
  EXPECT_EQ(id(dir / "sub" / ".." / "a"), a);
  EXPECT_NE(id(dir / "b"), a);
  EXPECT_FALSE(id(dir / "missing").has_value());
  EXPECT_FALSE(file_identity(static_cast<const char16_t*>(nullptr)).has_value());
  EXPECT_FALSE(file_identity(u"").has_value());
  const std::optional<FileIdentity> folder = id(dir);
  ASSERT_TRUE(folder.has_value());
  EXPECT_FALSE(folder->regular);

  std::FILE* open = wfopen((dir / "a").u16string().c_str(), u"rb");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(file_identity(open), a);
  std::fclose(open);
#if !defined(_WIN32)
  const std::optional<FileIdentity> device = file_identity(u"/dev/null");
  ASSERT_TRUE(device.has_value());
  EXPECT_FALSE(device->regular);
#endif
  fs::remove_all(dir);
}

TEST(Wremove, RemovesAFileByItsUtf16Path) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / u"corvane_\u4E2D_wremove.bin";
  std::FILE* f = wfopen(path.u16string().c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(wremove(path.u16string().c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(wremove(path.u16string().c_str()), -1);
  errno = 0;
  EXPECT_EQ(wremove(u""), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(wremove(nullptr), -1);
}

}  // namespace
}  // namespace corvane::platform
