// The outgoing-text checks agree with what the operations send: a text judged kAsIs goes out
// whole, any other is the one StringToAscIIChars empties or the ANSI code page changes.
#include "corvane/facade/outgoing_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvane/platform/platform.h"
#include "corvane/testing/ctype_locale.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

std::u16string repeated(char16_t unit, size_t count) { return std::u16string(count, unit); }

TEST(LocaleTextFit, JudgesEachTextAsStringToAscIICharsSendsIt) {
  struct Case {
    const char* name;
    const char* locale;  // null: the default "C" locale
    std::u16string text;
    TextFit fit;
  };
  const Case cases[] = {
      {"empty", nullptr, u"", TextFit::kAsIs},
      {"ascii", nullptr, u"abc", TextFit::kAsIs},
      {"latin-1 in C", nullptr, u"Gr\u00fc\u00df", TextFit::kAsIs},
      {"CJK in C", nullptr, u"\u4e2d", TextFit::kUnrepresentable},
      {"511 bytes", nullptr, repeated(u'a', 511), TextFit::kAsIs},
      {"512 bytes", nullptr, repeated(u'a', 512), TextFit::kTooLong},
      {"2000 units", nullptr, repeated(u'a', 2000), TextFit::kTooLong},
      {"CJK multi-byte", testing::kMultiByteLocale, u"\u4e2d", TextFit::kAsIs},
      {"CJK too long multi-byte", testing::kMultiByteLocale, repeated(u'\u4e2d', 300),
       TextFit::kTooLong},
  };
  for (const Case& c : cases) {
    std::optional<testing::CtypeLocale> scope;
    if (c.locale != nullptr) {
      scope.emplace(c.locale);
      if (!scope->ok()) GTEST_SKIP() << c.locale << " is not available";
    }
    EXPECT_EQ(locale_text_fit(c.text), c.fit) << c.name;
    // The check and the conversion agree: the text goes out whole, or as the empty text.
    EXPECT_EQ(StringToAscIIChars(c.text).empty(), c.fit != TextFit::kAsIs || c.text.empty())
        << c.name;
  }
}

TEST(AnsiTextFit, TellsWhereTheCodePageChangesTheFolder) {
  struct Case {
    const char* name;
    uint32_t code_page;
    std::u16string text;
    TextFit fit;
  };
  const Case cases[] = {
      {"ascii folder", 1252, u"C:\\data\\device", TextFit::kAsIs},
      {"latin-1 in 1252", 1252, u"C:\\Gr\u00fc\u00dfe", TextFit::kAsIs},
      {"best-fit look-alike in 1252", 1252, u"C:\\\u0100", TextFit::kUnrepresentable},
      {"CJK in 1252", 1252, u"C:\\\u4e2d", TextFit::kUnrepresentable},
      {"CJK in 936", 936, u"C:\\\u4e2d", TextFit::kAsIs},
      {"beyond U+FFFF", 936, u"C:\\\U0001F3A7", TextFit::kUnrepresentable},
  };
  for (const Case& c : cases) {
    platform::set_ansi_code_page_override(c.code_page);
    EXPECT_EQ(ansi_text_fit(c.text), c.fit) << c.name;
  }
  platform::set_ansi_code_page_override(0);
}

}  // namespace
}  // namespace corvane
