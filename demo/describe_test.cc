// How the demo shows values: the hidden license, quoting, enumeration names.
#include "demo/describe.h"

#include <gtest/gtest.h>

namespace corvane::demo {
namespace {

// Compares the exact UTF-8 text that hidden, quoted and name_of return with literals, so a change
// to the demo's wording or escaping shows up here. The tests share no state and can run in any
// order.
TEST(DemoDescribe, HidesEveryOccurrenceOfTheSecret) {
  struct Case {
    const char* name;
    String text;
    std::u16string secret;
    std::string shown;
  } cases[] = {
      {"absent text", String(), u"k3y", ""},
      {"no secret given", u"k3y", u"", "k3y"},
      {"whole text", u"k3y", u"k3y", "<license hidden>"},
      {"twice, back to back", u"a k3yk3y b", u"k3y", "a <license hidden><license hidden> b"},
      {"beside non-ASCII text", u"Schl\u00FCssel=k3y \u4F60", u"k3y",
       "Schl\xC3\xBCssel=<license hidden> \xE4\xBD\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(hidden(c.text, c.secret), c.shown) << c.name;
}

TEST(DemoDescribe, QuotesTextAndTellsAbsentFromEmpty) {
  EXPECT_EQ(quoted(String()), "null");
  EXPECT_EQ(quoted(String(u"")), "\"\"");
  // The literal is escaped once more for C++: the result holds a backslash before each inner
  // quote, and a backslash and n in place of the line feed, so the text stays on one line.
  EXPECT_EQ(quoted(String(u"say \"hi\"\n")), "\"say \\\"hi\\\"\\n\"");
}

TEST(DemoDescribe, NamesEnumerationMembersAndNumbersTheRest) {
  EXPECT_EQ(name_of(QZCA_EVENT_CS::qzca_event_on_idle), "qzca_event_on_idle");
  EXPECT_EQ(name_of(static_cast<QZCA_EVENT_CS>(20)), "event 20");
  EXPECT_EQ(name_of(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_remove), "qzca_playlist_remove");
  EXPECT_EQ(name_of(static_cast<QZCA_PLAYLIST_ACTION_CS>(5)), "action 5");
  EXPECT_EQ(name_of(QZCA_RESOURCE_FORMAT_CS::qzca_resource_local), "local");
  EXPECT_EQ(name_of(static_cast<QZCA_RESOURCE_FORMAT_CS>(8)), "format 8");
}

}  // namespace
}  // namespace corvane::demo
