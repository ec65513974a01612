#include "corvane/host/string.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(HostString, AbsentIsNotEmpty) {
  String absent;
  String empty(u"");
  EXPECT_TRUE(absent.is_absent());
  EXPECT_FALSE(empty.is_absent());
  EXPECT_TRUE(absent.empty());
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(absent == empty);
  EXPECT_EQ(absent, String(static_cast<const char16_t*>(nullptr)));
}

TEST(HostString, CopiesShareTextAndCompareByValue) {
  String a(u"abc\u4e2d");
  String b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.length(), 4u);
  EXPECT_EQ(b[3], u'\u4e2d');
  EXPECT_EQ(String(std::u16string(u"abc\u4e2d")), a);
  EXPECT_FALSE(String(u"abd") == a);
}

TEST(HostString, KeepsEmbeddedZeroUnits) {
  String s(std::u16string(u"a\0b", 3));
  EXPECT_EQ(s.length(), 3u);
}

}  // namespace
}  // namespace corvane
