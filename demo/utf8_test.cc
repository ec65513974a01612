// The demo's UTF-8 bridge, both ways, with malformed input.
#include "demo/utf8.h"

#include <gtest/gtest.h>

namespace corvane::demo {
namespace {

// Checks the conversions against literal strings: a table of good and broken UTF-8, then the way
// back, absent and empty host strings, and a round trip. The number of U+FFFD expected shows where
// decoding resumes: ED A0 80 gives three, because A0 is refused after ED and each leftover
// continuation byte then fails alone.
TEST(DemoUtf8, DecodesEveryLengthAndReplacesEachBadSubsequenceOnce) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii", "abc", u"abc"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE4\xBD\xA0", u"\u4F60"},
      {"four bytes become a surrogate pair", "\xF0\x9F\x8E\xA7", u"\xD83C\xDFA7"},
      {"truncated at the end", "a\xC3", u"a\uFFFD"},
      {"truncated four-byte sequence, then ASCII",
       "\xF0\x9F\x8E"
       "A",
       u"\uFFFD"
       "A"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation", "x\x80y", u"x\uFFFDy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.name;
  }
}

TEST(DemoUtf8, EncodesPairsAsOneCharacterAndLoneSurrogatesAsReplacement) {
  EXPECT_EQ(utf8_from_utf16(u"Gr\u00FC\u00DF \u4F60\xD83C\xDFA7"),
            "Gr\xC3\xBC\xC3\x9F \xE4\xBD\xA0\xF0\x9F\x8E\xA7");
  // The literal is split because a hex escape takes every hex digit after it, so an adjoining b
  // would become part of the escape.
  EXPECT_EQ(utf8_from_utf16(u"a\xD83C"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_from_utf16(u"\xDFA7"), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(String()), "");
  EXPECT_FALSE(host_string("").is_absent());
  const std::string text = "Chlo\xC3\xA9 \xF0\x9F\x8E\xA7 \xE6\x9D\x8E\xE6\xB3\xA2";
  EXPECT_EQ(utf8(host_string(text)), text);
}

}  // namespace
}  // namespace corvane::demo
