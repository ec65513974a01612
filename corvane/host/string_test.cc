#include "corvane/host/string.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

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
  EXPECT_EQ(b.view().data(), a.view().data());
  EXPECT_EQ(b.length(), 4u);
  EXPECT_EQ(b[3], u'\u4e2d');
  EXPECT_EQ(String(std::u16string(u"abc\u4e2d")), a);
  EXPECT_FALSE(String(u"abd") == a);
}

TEST(HostString, KeepsEmbeddedZeroUnits) {
  String s(std::u16string(u"a\0b", 3));
  EXPECT_EQ(s.length(), 3u);
}

// The C interface hands out view().data() as zero-terminated units.
TEST(HostString, PresentUnitsEndInAZeroUnit) {
  const struct {
    const char* name;
    String text;
  } cases[] = {
      {"empty literal", String(u"")},
      {"empty view", String(std::u16string_view())},
      {"made empty", String::make(0, [](char16_t*) {})},
      {"one unit", String(u"x")},
      {"embedded zero", String(std::u16string(u"a\0b", 3))},
      {"made short", String::make(100,
                                  [](char16_t* u) {
                                    u[0] = u'q';
                                    return 1;
                                  })},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.text.is_absent()) << c.name;
    ASSERT_NE(c.text.view().data(), nullptr) << c.name;
    EXPECT_EQ(c.text.view().data()[c.text.length()], u'\0') << c.name;
  }
}

TEST(HostString, MakeWritesInPlace) {
  const String whole = String::make(3, [](char16_t* units) {
    units[0] = u'a';
    units[1] = u'\u4e2d';
    units[2] = u'\0';
  });
  EXPECT_EQ(whole, String(std::u16string(u"a\u4e2d\0", 3)));

  // A fill that wrote fewer units than its room, by a little and by a lot: the text is what
  // it wrote either way, whether the block keeps its room or is made to fit.
  for (size_t written : {size_t{1}, size_t{90}, size_t{99}, size_t{100}}) {
    const String s = String::make(100, [&](char16_t* units) {
      for (size_t i = 0; i < written; ++i) units[i] = static_cast<char16_t>(u'A' + i % 26);
      return written;
    });
    ASSERT_EQ(s.length(), written) << written;
    EXPECT_EQ(s[written - 1], static_cast<char16_t>(u'A' + (written - 1) % 26)) << written;
  }

  // Nothing written is the empty string, never the absent one.
  const String none = String::make(40, [](char16_t*) { return size_t{0}; });
  EXPECT_FALSE(none.is_absent());
  EXPECT_EQ(none, String(u""));
}

TEST(HostString, MakeKeepsNothingWhenItsFillThrows) {
  EXPECT_THROW(String::make(8, [](char16_t*) { throw std::runtime_error("fill"); }),
               std::runtime_error);
  EXPECT_THROW(String::make(SIZE_MAX - 1, [](char16_t*) {}), std::length_error);
}

TEST(HostString, AssignmentAndMoveKeepValues) {
  String a(u"first");
  String b(u"second");
  a = b;
  EXPECT_EQ(a, String(u"second"));
  a = a;  // NOLINT(clang-diagnostic-self-assign-overloaded): self-assignment keeps the text
  EXPECT_EQ(a, String(u"second"));
  String moved = std::move(b);
  EXPECT_TRUE(b.is_absent());  // NOLINT(bugprone-use-after-move): a moved-from string is absent
  EXPECT_EQ(moved, a);
  a = String();
  EXPECT_TRUE(a.is_absent());
  EXPECT_EQ(moved, String(u"second"));
}

// Threads copy, compare and drop copies of one string at once; the text outlives them all
// and ends with the last copy (the sanitizer builds check both).
TEST(HostString, CopiesAcrossThreads) {
  for (const String& shared : {String(u"shared text \u4e2d"), String(u"")}) {
    const std::u16string text(shared.view());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([copy = shared] {
        for (int i = 0; i < 10000; ++i) {
          String again = copy;
          EXPECT_TRUE(again == copy);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.view(), text);
  }
}

}  // namespace
}  // namespace corvane
