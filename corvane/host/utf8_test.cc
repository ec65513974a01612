// The host's UTF-8 bridge, both ways: every length, each kind of malformed input against the
// one-U+FFFD-per-maximal-subpart rule, lone surrogates, and a round trip of every scalar value.
#include "corvane/host/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(HostUtf8, DecodesEveryLengthAndReplacesEachMaximalSubpartOnce) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "abc", u"abc"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE4\xBD\xA0", u"\u4F60"},
      {"four bytes become a surrogate pair", "\xF0\x9F\x8E\xA7", u"\xD83C\xDFA7"},
      {"highest scalar value", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"truncated at the end", "a\xC3", u"a\uFFFD"},
      {"truncated four-byte sequence, then ASCII",
       "\xF0\x9F\x8E"
       "A",
       u"\uFFFD"
       "A"},
      {"truncated sequence cut by a new lead byte", "\xE4\xBD\xC3\xA9", u"\uFFFD\u00E9"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"never a lead byte", "\xF5\x80", u"\uFFFD\uFFFD"},
      {"stray continuation", "x\x80y", u"x\uFFFDy"},
      {"the standard's worked example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const Case& c : cases) {
    const String host = from_utf8(c.utf8);
    EXPECT_FALSE(host.is_absent()) << c.name;
    EXPECT_EQ(host.view(), c.utf16) << c.name;
    const std::u8string u8(c.utf8.begin(), c.utf8.end());
    EXPECT_EQ(from_utf8(std::u8string_view(u8)).view(), c.utf16) << c.name << " (char8_t)";
  }
}

TEST(HostUtf8, EncodesPairsAsOneSequenceAndLoneSurrogatesAsReplacement) {
  struct Case {
    const char* name;
    String host;
    std::string utf8;
  } cases[] = {
      {"absent", String(), ""},
      {"every length", u"a\u00FC\u4F60\xD83C\xDFA7", "a\xC3\xBC\xE4\xBD\xA0\xF0\x9F\x8E\xA7"},
      {"lone high surrogate inside",
       u"a\xD83C"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"lone high surrogate at the end", u"a\xD83C", "a\xEF\xBF\xBD"},
      {"lone low surrogate", u"\xDFA7", "\xEF\xBF\xBD"},
      {"pair in the wrong order", u"\xDFA7\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two high surrogates, then a pair", u"\xD83C\xD83C\xDFA7", "\xEF\xBF\xBD\xF0\x9F\x8E\xA7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_utf8(c.host), c.utf8) << c.name;
    // Compared as bytes: the test library prints no char8_t text.
    const std::u8string u8 = to_u8string(c.host);
    EXPECT_EQ(std::string(u8.begin(), u8.end()), c.utf8) << c.name << " (char8_t)";
  }
}

// All scalar values in one text go out as their shortest sequences and come back unchanged.
TEST(HostUtf8, EveryScalarValueRoundTrips) {
  std::u16string utf16;
  size_t utf8_length = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      utf16 += static_cast<char16_t>(c);
    } else {
      utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    utf8_length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  const std::string utf8 = to_utf8(String(utf16));
  EXPECT_EQ(utf8.size(), utf8_length);
  EXPECT_TRUE(from_utf8(utf8).view() == utf16);
}

// to_utf8's result holds the room it held when it was appended to a byte at a time from a
// reserve of one byte a unit, doubled whenever full: the same allocations, the same capacity.
TEST(HostUtf8, ToUtf8KeepsTheRoomOfAppending) {
  const std::u16string pieces[] = {u"a", u"\u00E9", u"\u4E2D", u"\U0001F600", u"\xD800"};
  for (const std::u16string& piece : pieces) {
    for (size_t count : {size_t{1}, size_t{5}, size_t{6}, size_t{40}, size_t{333}, size_t{5000}}) {
      std::u16string text;
      for (size_t i = 0; i < count; ++i) text += piece;
      const std::string utf8 = to_utf8(String(text));
      std::string appended;
      appended.reserve(text.size());
      for (char b : utf8) appended.push_back(b);
      EXPECT_EQ(utf8.capacity(), appended.capacity()) << count << " of U+" << int{piece[0]};
    }
  }
}

}  // namespace
}  // namespace corvane
