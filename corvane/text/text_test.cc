// The helpers byte for byte: each table row is one text and the exact units or bytes it
// must give. Tests run in the default "C" locale; the one that needs another sets and
// restores it. ANSI rows name their code page and set it for the row.
#include "corvane/text/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "corvane/platform/platform.h"
#include "corvane/testing/ctype_locale.h"
#include "corvane/testing/hex.h"

namespace corvane {
namespace {

using testing::hex;

class AnsiCodePageScope {
 public:
  explicit AnsiCodePageScope(uint32_t code_page) {
    platform::set_ansi_code_page_override(code_page);
  }
  ~AnsiCodePageScope() { platform::set_ansi_code_page_override(0); }
};

// U+0001..U+00FF over and over: every unit is one byte in the "C" locale.
std::u16string latin1_text(size_t length) {
  std::u16string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(1 + i % 0xFF);
  return text;
}

TEST(StringFromAscIIChars, WidensEachByteSignExtended) {
  struct Case {
    const char* name;
    const char* chars;
    std::u16string_view units;
  };
  const Case cases[] = {
      {"null", nullptr, u""},
      {"empty", "", u""},
      {"ascii then E4", "\x41\xE4", u"\u0041\uFFE4"},
      {"utf-8 is not decoded", "\xE4\xB8\xAD", u"\uFFE4\uFFB8\uFFAD"},
      {"edges", "\x01\x7F\x80\xFF", u"\u0001\u007F\uFF80\uFFFF"},
  };
  for (const Case& c : cases) {
    const String s = StringFromAscIIChars(c.chars);
    EXPECT_FALSE(s.is_absent()) << c.name;
    EXPECT_EQ(hex(s.view()), hex(c.units)) << c.name;
  }
}

// Every byte value at every position of a run taken many bytes at a time.
TEST(StringFromAscIIChars, LongTextsWidenEachByte) {
  std::string bytes;
  std::u16string units;
  for (unsigned i = 0; i < 3 * 255; ++i) {
    const auto byte = static_cast<uint8_t>(1 + (i * 37) % 255);
    bytes += static_cast<char>(byte);
    units += static_cast<char16_t>(byte < 0x80 ? byte : 0xFF00 | byte);
    ASSERT_EQ(hex(StringFromAscIIChars(bytes.c_str()).view()), hex(units)) << "length " << i + 1;
  }
}

TEST(UTF8_To_Managed_Str, DecodesLeniently) {
  struct Case {
    const char* name;
    const char* chars;
    std::u16string_view units;
    bool wine_differs = false;  // the input ends inside a sequence (see platform_test.cc)
  };
  const Case cases[] = {
      {"null", nullptr, u""},
      {"empty", "", u""},
      {"zhong", "\xE4\xB8\xAD", u"\u4E2D"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation", "A\x80", u"A\uFFFD"},
      {"overlong", "\xE0\x80\x80", u"\uFFFD\uFFFD"},
      {"six-byte pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"truncated", "\xE4\xB8", u"\uFFFD"},
      {"truncated before the last byte", "\xE4\x41", u"\uFFFDA", true},
  };
  for (const Case& c : cases) {
    if (c.wine_differs && platform::running_under_wine()) continue;
    const String s = UTF8_To_Managed_Str(c.chars);
    EXPECT_FALSE(s.is_absent()) << c.name;
    EXPECT_EQ(hex(s.view()), hex(c.units)) << c.name;
  }
  EXPECT_EQ(hex(UTF8_To_Managed_Str2("\xE4\xB8\xAD").view()), "4E2D");
  EXPECT_FALSE(UTF8_To_Managed_Str2("").is_absent());
}

// Texts on both sides of the length that is decoded on the stack, and far beyond it, in
// ASCII, CJK and a mix with malformed bytes, decode as their pieces do.
TEST(UTF8_To_Managed_Str, DecodesTextsOfEveryLength) {
  struct Piece {
    const char* name;
    std::string_view bytes;
    std::u16string_view units;
  };
  const Piece pieces[] = {{"ascii", "a", u"a"},
                          {"cjk", "\xE4\xB8\xAD", u"\u4E2D"},
                          {"mix", "b\xF0\x9F\x98\x80\x80\xC3\xA9", u"b\U0001F600\uFFFD\u00E9"}};
  for (const Piece& p : pieces) {
    for (size_t bytes : {size_t{1023}, size_t{1024}, size_t{1025}, size_t{3000}, size_t{70000}}) {
      std::string text;
      std::u16string units;
      while (text.size() + p.bytes.size() <= bytes) {
        text += p.bytes;
        units += p.units;
      }
      units.append(bytes - text.size(), u'z');
      text.resize(bytes, 'z');
      ASSERT_EQ(hex(UTF8_To_Managed_Str(text.c_str()).view()), hex(units))
          << p.name << ", " << bytes << " bytes";
      ASSERT_EQ(hex(UTF8_To_Managed_Str(std::string_view(text)).view()), hex(units))
          << p.name << ", " << bytes << " bytes";
    }
  }
}

TEST(StringToAscIIChars, ConvertsInTheCLocale) {
  struct Case {
    const char* name;
    String text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"absent", String(), ""},
      {"empty", String(u""), ""},
      {"abc", String(u"abc"), "abc"},
      {"e acute", String(u"\u00E9"), "\xE9"},
      {"zhong empties the result", String(u"\u4E2D"), ""},
      {"one zhong empties all", String(u"abc\u4E2D"), ""},
      {"pair empties the result", String(u"a\U0001F600"), ""},
      {"text after U+0000 dropped", String(std::u16string(u"ab\0\u4E2D", 4)), "ab"},
      {"leading U+0000", String(std::u16string(u"\0abc", 4)), ""},
  };
  for (const Case& c : cases) {
    const std::string out = StringToAscIIChars(c.text);
    EXPECT_EQ(hex(out), hex(c.bytes)) << c.name;
    EXPECT_EQ(out.c_str()[out.size()], '\0') << c.name;
  }
}

TEST(StringToAscIIChars, FillsAtMost511Bytes) {
  struct Case {
    const char* name;
    std::u16string text;
    size_t bytes;  // 0: the empty narrow string
  };
  const Case cases[] = {
      {"510", latin1_text(510), 510},
      {"511 fits with its terminator", latin1_text(511), 511},
      {"512 does not", latin1_text(512), 0},
      {"far too long", latin1_text(5000), 0},
      {"511 then U+0000 then more", latin1_text(511) + u'\0' + latin1_text(100), 511},
  };
  for (const Case& c : cases) {
    const std::string out = StringToAscIIChars(String(c.text));
    ASSERT_EQ(out.size(), c.bytes) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(static_cast<unsigned char>(out[i]), unsigned{c.text[i]}) << c.name << " @" << i;
    }
  }
}

using testing::CtypeLocale;

TEST(StringToAscIIChars, LimitHoldsForMultiByteLocales) {
  // A host that sets a multi-byte locale gets texts of 511 bytes and no more, with no
  // character cut in half: U+4E2D is three bytes in UTF-8 and two in code page 936.
  CtypeLocale locale(testing::kMultiByteLocale);
  const size_t zhong_bytes = testing::kZhongBytes;
  if (!locale.ok()) GTEST_SKIP() << "no multi-byte locale";
  const std::u16string zhongs(510 / zhong_bytes, u'\u4E2D');  // 510 bytes
  struct Case {
    const char* name;
    std::u16string text;
    size_t bytes;
  };
  const Case cases[] = {
      {"510 bytes", zhongs, 510},
      {"511 bytes", zhongs + u"a", 511},
      {"512 bytes", zhongs + u"ab", 0},
      {"one more character", zhongs + u"\u4E2D", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToAscIIChars(String(c.text)).size(), c.bytes) << c.name;
  }
  const std::string one = StringToAscIIChars(String(u"\u4E2D"));
  EXPECT_EQ(one.size(), zhong_bytes);
}

TEST(StringUtf8ToAscIIChars, EncodesEachUnitOnItsOwn) {
  struct Case {
    const char* name;
    String text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"absent", String(), ""},
      {"empty", String(u""), ""},
      {"ascii", String(u"abc"), "abc"},
      {"two bytes", String(u"\u0080\u07FF"), "\xC2\x80\xDF\xBF"},
      {"zhong", String(u"\u4E2D"), "\xE4\xB8\xAD"},
      {"pair as two sequences", String(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80"},
      {"lone low surrogate", String(u"\xDE00"), "\xED\xB8\x80"},
      {"last unit", String(u"\uFFFF"), "\xEF\xBF\xBF"},
      {"text after U+0000 dropped", String(std::u16string(u"a\0b", 3)), "a"},
  };
  for (const Case& c : cases) {
    const std::string out = StringUtf8ToAscIIChars(c.text);
    EXPECT_EQ(hex(out), hex(c.bytes)) << c.name;
    EXPECT_EQ(out.c_str()[out.size()], '\0') << c.name;
  }
  // No length limit.
  EXPECT_EQ(StringUtf8ToAscIIChars(String(std::u16string(1000, u'\u4E2D'))).size(), 3000u);
}

// Long texts convert as their pieces do: every kind of unit, each after a run of ASCII of
// every length from 0 to 40, so that each starts at every position of a run taken many
// units at a time. The result keeps no more capacity than a string's own small buffer.
TEST(StringUtf8ToAscIIChars, LongTextsEncodeAsTheirPieces) {
  struct Piece {
    char16_t unit;
    std::string_view bytes;
  };
  const Piece pieces[] = {{u'\u0080', "\xC2\x80"},     {u'\u07FF', "\xDF\xBF"},
                          {u'\u0800', "\xE0\xA0\x80"}, {u'\u4E2D', "\xE4\xB8\xAD"},
                          {u'\xD83D', "\xED\xA0\xBD"}, {u'\xDE00', "\xED\xB8\x80"},
                          {u'\uFFFF', "\xEF\xBF\xBF"}, {u'\u00FF', "\xC3\xBF"}};
  std::u16string text;
  std::string bytes;
  for (size_t run = 0; run <= 40; ++run) {
    for (const Piece& p : pieces) {
      for (size_t i = 0; i < run; ++i) {
        const char ascii = static_cast<char>(1 + (run * 7 + i) % 0x7F);
        text += static_cast<char16_t>(ascii);
        bytes += ascii;
      }
      text += p.unit;
      bytes += p.bytes;
      const std::string out = StringUtf8ToAscIIChars(String(text));
      ASSERT_EQ(hex(out), hex(bytes))
          << "run " << run << ", unit " << hex(std::u16string(1, p.unit));
      EXPECT_LE(out.capacity(), out.size() + 15) << "run " << run;
    }
  }
}

// A host text ends at its first U+0000 wherever that is, for every helper that takes one.
TEST(HostTexts, EndAtTheirFirstZeroUnitWhereverItIs) {
  const std::u16string text = u"the quick brown fox jumps over the lazy dog";
  for (size_t zero = 0; zero < text.size(); ++zero) {
    std::u16string cut = text;
    cut[zero] = u'\0';
    const std::string expected(text.begin(), text.begin() + static_cast<ptrdiff_t>(zero));
    EXPECT_EQ(StringToAscIIChars(String(cut)), expected) << "U+0000 at " << zero;
    EXPECT_EQ(StringUtf8ToAscIIChars(String(cut)), expected) << "U+0000 at " << zero;
    EXPECT_EQ(StringToLocal(String(cut)), expected) << "U+0000 at " << zero;
  }
}

struct RecodeCase {
  const char* name;
  uint32_t code_page;
  std::string_view in;
  std::string_view out;
};

TEST(UTF8_To_Std_Str, ConvertsToTheAnsiCodePage) {
  const RecodeCase cases[] = {
      {"empty", 1252, "", ""},
      {"ascii", 1252, "abc", "abc"},
      {"e acute", 1252, "\xC3\xA9", "\xE9"},
      {"euro", 1252, "\xE2\x82\xAC", "\x80"},
      {"best fit A macron", 1252, "\xC4\x80", "A"},
      {"no mapping", 1252, "\xE4\xB8\xAD", "?"},
      {"four-byte form", 1252, "\xF0\x9F\x98\x80", "??"},
      {"six-byte form does not survive", 1252, "\xED\xA0\xBD\xED\xB8\x80", "????"},
      {"malformed", 1252, "a\x80z", "a?z"},
      {"zero byte ends the text", 1252, std::string_view("a\0b", 3), "a"},
      {"zhong in 936", 936, "\xE4\xB8\xAD", "\xD6\xD0"},
      {"euro in 936", 936, "\xE2\x82\xAC", "\x80"},
      {"empty in 936", 936, "", ""},
      {"UTF-8 as the ANSI code page", 65001, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97",
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
      {"malformed, UTF-8 as the ANSI code page", 65001, "\xE4\xB8\xE6\x96\x87\xE5\xAD\x97",
       "\xEF\xBF\xBD\xE6\x96\x87\xE5\xAD\x97"},
  };
  for (const RecodeCase& c : cases) {
    AnsiCodePageScope scope(c.code_page);
    EXPECT_EQ(hex(UTF8_To_Std_Str(std::string(c.in))), hex(c.out)) << c.name;
  }
}

#if !defined(_WIN32)
TEST(UTF8_To_Std_Str, FollowsTheProcessCodePageSetting) {
  // The setting is read once per process, so the check runs in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("CORVANE_ANSI_CODEPAGE", "936", 1);
        std::_Exit(UTF8_To_Std_Str("\xE4\xB8\xAD") == "\xD6\xD0" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(Std_Str_TO_UTF8, ConvertsFromTheAnsiCodePage) {
  const RecodeCase cases[] = {
      {"empty", 1252, "", ""},
      {"ascii", 1252, "abc", "abc"},
      {"e acute", 1252, "\xE9", "\xC3\xA9"},
      {"euro", 1252, "\x80", "\xE2\x82\xAC"},
      {"undefined byte", 1252, "\x81", "\xC2\x81"},
      {"zhong in 936", 936, "\xD6\xD0", "\xE4\xB8\xAD"},
      {"lone lead byte in 936", 936, "a\xD6", "a?"},
      {"empty in 936", 936, "", ""},
  };
  for (const RecodeCase& c : cases) {
    AnsiCodePageScope scope(c.code_page);
    EXPECT_EQ(hex(Std_Str_TO_UTF8(std::string(c.in))), hex(c.out)) << c.name;
  }
}

TEST(StringToLocal, ConvertsToTheAnsiCodePage) {
  struct Case {
    const char* name;
    uint32_t code_page;
    String text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"absent", 1252, String(), ""},
      {"empty", 1252, String(u""), ""},
      {"e acute", 1252, String(u"\u00E9"), "\xE9"},
      {"best fit", 1252, String(u"\u0100"), "A"},
      {"text after U+0000 dropped", 1252, String(std::u16string(u"a\0b", 3)), "a"},
      {"zhong in 936", 936, String(u"\u4E2D"), "\xD6\xD0"},
      // Three bytes a unit, and four for a pair: more than any other ANSI code page takes.
      {"UTF-8 as the ANSI code page", 65001, String(u"\u4E2D\u6587\u5B57"),
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
      {"pair, UTF-8 as the ANSI code page", 65001, String(u"\u4E2D\U0001F600"),
       "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    AnsiCodePageScope scope(c.code_page);
    EXPECT_EQ(hex(StringToLocal(c.text)), hex(c.bytes)) << c.name;
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(InlineText, ReadsUpToTheZeroByteOrTheWholeArrayAndNeverPast) {
  struct Holder {
    char text[4];
    char after[4];
  };
  Holder full{{'a', '\xE4', 'c', 'd'}, {'X', 'Y', 'Z', '\0'}};
  Holder short_text{{'a', '\0', 'c', 'd'}, {'X', 'Y', 'Z', '\0'}};
  EXPECT_EQ(inline_text(full.text), std::string_view("a\xE4"
                                                     "cd"));
  EXPECT_EQ(inline_text(short_text.text), std::string_view("a"));
  EXPECT_EQ(StringFromAscIIChars(inline_text(full.text)).view(), u"a\uFFE4cd");
  EXPECT_EQ(UTF8_To_Managed_Str(inline_text(short_text.text)).view(), u"a");
  const char cjk[3] = {'\xE4', '\xB8', '\xAD'};
  EXPECT_EQ(UTF8_To_Managed_Str(inline_text(cjk)).view(), u"\u4e2d");
  EXPECT_FALSE(StringFromAscIIChars(std::string_view()).is_absent());
}

}  // namespace
}  // namespace corvane
