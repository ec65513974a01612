#include "trace/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(Json, RefusesDuplicateKeysAndNestingBeyondItsLimit) {
  struct Case {
    std::string text;
    const char* error;  // "" when the text is a document
  };
  std::string wide = "{";
  for (int i = 0; i < 1000; ++i) wide += "\"k" + std::to_string(i) + "\":0,";
  const Case cases[] = {
      {R"({"a":1,"a":1})", "a duplicate key \"a\" at byte 8"},
      {R"({"a":{"b":1,"c":2,"b":3}})", "a duplicate key \"b\" at byte 19"},
      {wide + "\"k500\":1}", "a duplicate key \"k500\" at byte 8892"},
      {wide + "\"k1000\":1}", ""},
      {R"({"a":1,"A":1})", ""},
      {std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']'), ""},
      {std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'),
       "nested more than 64 deep at byte 65"},
      {"[1,", "not JSON at byte 4"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto v = parse_json(c.text, &error);
    EXPECT_EQ(v.has_value(), *c.error == '\0') << c.text.substr(0, 80);
    EXPECT_EQ(error, c.error) << c.text.substr(0, 80);
  }
}

TEST(Json, ReadsIntegersOnlyWhenTheyAreIntegersOfTheirType) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> as_signed;
    std::optional<std::uint64_t> as_unsigned;
  };
  const Case cases[] = {
      {"1", 1, 1u},
      {"-1", -1, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"1e0", std::nullopt, std::nullopt},
      {"9223372036854775807", INT64_MAX, 9223372036854775807u},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"-9223372036854775809", std::nullopt, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"\"1\"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto v = parse_json(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->to_int(), c.as_signed) << c.text;
    EXPECT_EQ(v->to_uint(), c.as_unsigned) << c.text;
    EXPECT_EQ(v->as_int(), c.as_signed.value_or(0)) << c.text;
  }
}

TEST(Json, StreamsTheItemsOfOneMember) {
  std::vector<std::string> items;
  const auto keep = [&](Value&& v) {
    items.push_back(v.dump());
    return true;
  };
  const auto v = parse_json_streaming(R"({"a":[1],"events":[{"x":[2]},3],"b":{"events":[4]}})",
                                      "events", keep);
  ASSERT_TRUE(v);
  EXPECT_EQ(items, (std::vector<std::string>{R"({"x":[2]})", "3"}));
  EXPECT_EQ(v->dump(), R"({"a":[1],"events":[],"b":{"events":[4]}})");
  // Not an array: read as it is. A bad item, or a stop, ends the document.
  EXPECT_EQ(parse_json_streaming(R"({"events":7})", "events", keep)->dump(), R"({"events":7})");
  EXPECT_FALSE(parse_json_streaming(R"({"events":[1,]})", "events", keep));
  EXPECT_FALSE(parse_json_streaming(R"({"events":[1]})", "events", [](Value&&) { return false; }));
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
