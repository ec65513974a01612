// The portable ANSI code pages: iconv alone lacks Windows' best-fit and undefined-byte
// mappings, the recorded corrections supply them, and a page is built once and shared.
#include "corvane/platform/ansi_code_page.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvane::platform {
namespace {

TEST(AnsiCodePage, CorrectionsSupplyWhatIconvLacks) {
  std::unique_ptr<AnsiCodePage> raw = AnsiCodePage::from_iconv(1252);
  const AnsiCodePage* page = AnsiCodePage::find(1252);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    char16_t unit;
    uint16_t iconv_bytes;
    uint16_t windows_bytes;
  };
  const Case cases[] = {
      {"best fit A macron", 0x0100, '?', 'A'},  {"best fit L stroke", 0x0141, '?', 'L'},
      {"undefined byte 81", 0x0081, '?', 0x81}, {"mapped by both", 0x20AC, 0x80, 0x80},
      {"mapped by neither", 0x4E2D, '?', '?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raw->encode(c.unit), c.iconv_bytes) << c.name;
    EXPECT_EQ(page->encode(c.unit), c.windows_bytes) << c.name;
  }
  EXPECT_EQ(raw->decode_byte(0x81), u'?');
  EXPECT_EQ(page->decode_byte(0x81), u'\u0081');
}

TEST(AnsiCodePage, DoubleBytePagesKnowTheirLeadBytes) {
  const AnsiCodePage* page = AnsiCodePage::find(936);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->is_lead_byte(0x7F));
  EXPECT_FALSE(page->is_lead_byte(0x80));
  EXPECT_TRUE(page->is_lead_byte(0x81));
  EXPECT_TRUE(page->is_lead_byte(0xFE));
  EXPECT_FALSE(page->is_lead_byte(0xFF));
  EXPECT_EQ(page->decode_pair(0xD6, 0xD0), u'\u4E2D');
  EXPECT_EQ(page->encode(u'\u4E2D'), 0xD6D0);
}

TEST(AnsiCodePage, UnknownPagesAreNotFound) {
  EXPECT_EQ(AnsiCodePage::find(12345), nullptr);
  EXPECT_EQ(AnsiCodePage::from_iconv(12345), nullptr);
}

TEST(AnsiCodePage, IsBuiltOnceWhenThreadsAskTogether) {
  // 1251 is asked for nowhere else, so these threads race to build it.
  std::vector<const AnsiCodePage*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = AnsiCodePage::find(1251); });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const AnsiCodePage* page : seen) EXPECT_EQ(page, seen[0]);
  EXPECT_EQ(seen[0]->encode(u'\u0416'), 0xC6);  // Cyrillic capital zhe
}

}  // namespace
}  // namespace corvane::platform
