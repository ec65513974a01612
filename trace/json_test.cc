#include "trace/json.h"

#include <gtest/gtest.h>

namespace corvane::trace {
namespace {

TEST(Json, ParsesAndDumpsBackTheSameDocument) {
  struct Case {
    const char* text;
    const char* dumped;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[true,false,null],"c":"x"})", R"({"a":1,"b":[true,false,null],"c":"x"})"},
      {R"( { "n" : -12.5e3 } )", R"({"n":-12.5e3})"},
      {R"("\u00fc\ud83c\udfa7\n\"")", "\"\xc3\xbc\xf0\x9f\x8e\xa7\\u000a\\\"\""},
      {R"(18446744073709551615)", "18446744073709551615"},
      {R"([])", "[]"},
  };
  for (const Case& c : cases) {
    const auto v = parse_json(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->dump(), c.dumped) << c.text;
  }
}

TEST(Json, RejectsWhatIsNotJson) {
  for (const char* text : {"", "{", "[1,]", "{\"a\"}", "01", "1.", "\"\\ud800\"", "\"a\x01\"",
                           "nul", "[1] 2", "\"\xff\"", "{\"a\":1,}"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

TEST(Json, KeepsSixtyFourBitIntegersExact) {
  const auto v = parse_json(R"({"u":18446744073709551615,"i":-9223372036854775808})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["u"].as_uint(), 18446744073709551615ull);
  EXPECT_EQ((*v)["i"].as_int(), INT64_MIN);
  EXPECT_TRUE((*v)["missing"].is_null());
}

TEST(Json, TellsUtf8FromOtherBytes) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  const Case cases[] = {{"plain", true}, {"Gr\xc3\xbc\xc3\x9f", true}, {"\xf0\x9f\x8e\xa7", true},
                        {"\xc3", false}, {"\xc0\x80", false},          {"\xed\xa0\x80", false},
                        {"\xff", false}, {"\xf4\x90\x80\x80", false}};
  for (const Case& c : cases) EXPECT_EQ(is_utf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace corvane::trace
