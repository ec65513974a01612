/*
 * Puts SDK structs and raw texts through the trace writer and checks what a reader gets back. A
 * test appends native values to a Values list, json_of renders that list as JSON with the secrets
 * known at that moment, and parsed turns the JSON into a Value that Rebuild, ResponseRecord,
 * binders_from or profile_from convert back to native data. Some checks search the raw JSON
 * instead, to show that a text is absent from it wherever it might sit. Secrets are shared by the
 * whole process, so those added by one test stay known to the tests that run after it.
 */
#include "trace/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trace/secrets.h"

namespace corvane::trace {
namespace {

namespace sdk = corvane::sdk;

// What the writer's thread makes of the values a crossing copies.
template <class F>
std::string json_of(F&& write) {
  Values values;
  write(values);
  std::string out;
  append_json(out, values.data(), known_secrets());
  return out;
}

Value parsed(const std::string& text) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
  // one. Text that does not parse fails the test and carries on as a default Value.
  auto v = parse_json(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(Value());
}

// A text as the replay reads it back (a string, or the bytes of {"bytes":"<hex>"}).
std::optional<std::string> text_value(const Value& v) {
  // A problem stays behind in this local Rebuild, so a caller has just the optional to judge by.
  Rebuild rebuild;
  return rebuild.bytes(v, "text");
}

TEST(Records, TextsAreTextOrBytesAndNullStaysNull) {
  struct Case {
    const char* value;
    const char* json;
  };
  // Null and the empty text must stay distinct. The last text ends in 0xE9, which opens a
  // three-byte UTF-8 sequence that is not continued, so it is written as hex: c, a, f and 0xE9
  // give 636166e9.
  const Case cases[] = {{nullptr, "null"},
                        {"", "\"\""},
                        {"u_10001_alice", "\"u_10001_alice\""},
                        {"Chlo\xc3\xa9", "\"Chlo\xc3\xa9\""},
                        {"caf\xe9", R"({"bytes":"636166e9"})"}};
  for (const Case& c : cases) {
    const std::string out = json_of([&](Values& v) { append_text(v, c.value); });
    EXPECT_EQ(out, c.json) << (c.value ? c.value : "null");
    Rebuild rebuild;
    const auto back = rebuild.bytes(parsed(out), "text");
    EXPECT_TRUE(rebuild.ok()) << rebuild.problem();
    EXPECT_EQ(back.has_value(), c.value != nullptr) << out;
    if (c.value != nullptr) {
      EXPECT_EQ(*back, c.value) << out;
    }
  }
}

TEST(Records, TheLicenseIsWrittenAsItsLengthOnly) {
  sdk::_device_info info{};
  info.platform_name = "UWP";
  info.sn = "SN-0001";
  info.license = "TOP-SECRET-LICENSE-42";
  info.appid = "my.app";
  info.product_id = 7;
  const std::string out = json_of([&](Values& v) { append_device_info(v, &info); });
  EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos) << out;
  const Value v = parsed(out);
  // 21 is 10 characters for TOP-SECRET, 7 for LICENSE, 2 digits and 2 dashes.
  EXPECT_EQ(v["license_length"].as_int(), 21);
  EXPECT_FALSE(v.has("license"));
  EXPECT_EQ(v["sn"].text(), "SN-0001");
  EXPECT_EQ(v["product_id"].as_int(), 7);
}

TEST(Records, AResponseRoundTripsFieldByField) {
  sdk::_quorin_param_resource songs[2]{};
  songs[0].format = static_cast<sdk::_quorin_resource_format>(0);
  songs[0].id = "song-1";
  songs[0].content = "https://media.invalid/1.mp3";
  // Needs 41 bits, so an offset narrowed to 32 bits on the way out or back would return as 0.
  songs[0].offset = 1ull << 40;
  songs[1].format = static_cast<sdk::_quorin_resource_format>(1);
  songs[1].content = "lyrics \xe2\x99\xaa";
  songs[1].extend_buffer = "{\"a\":1}";
  sdk::_quorin_param_res_group group{songs, 2, {}};
  sdk::_quorin_param_response r{};
  r.skill_info = {"music", "skill.music", 2, {}};
  r.error_code = 5100;
  std::strcpy(r.voice_id, "req-1-7");
  r.context.id = "ctx";
  r.context.voice_request_end = 2;
  r.context.wakeup_word = nullptr;
  r.request_text = "play music";
  r.resource_groups_size = 1;
  r.resource_groups = &group;
  r.has_more_playlist = 1;
  r.rsp_text = "caf\xe9";
  r.control_id = 9;
  const std::string out = json_of([&](Values& v) { append_response(v, &r); });
  const ResponseRecord back(parsed(out));
  EXPECT_EQ(back.problem(), "");
  const sdk::_quorin_param_response& b = back.record();
  EXPECT_STREQ(b.skill_info.id, "skill.music");
  EXPECT_EQ(b.skill_info.type, 2);
  EXPECT_EQ(b.error_code, 5100);
  EXPECT_STREQ(b.voice_id, "req-1-7");
  EXPECT_STREQ(b.context.id, "ctx");
  EXPECT_EQ(b.context.voice_request_end, 2);
  // A null text, whether set so or left by the empty initializer, must come back as a null pointer
  // and not as an empty string.
  EXPECT_EQ(b.context.wakeup_word, nullptr);
  EXPECT_EQ(b.last_skill_info.name, nullptr);
  EXPECT_STREQ(b.request_text, "play music");
  // ASSERT ends the test on a wrong count, before the lines below index into arrays that may be
  // shorter.
  ASSERT_EQ(b.resource_groups_size, 1u);
  ASSERT_EQ(b.resource_groups[0].resources_size, 2u);
  EXPECT_STREQ(b.resource_groups[0].resources[0].content, "https://media.invalid/1.mp3");
  EXPECT_EQ(b.resource_groups[0].resources[0].offset, 1ull << 40);
  EXPECT_STREQ(b.resource_groups[0].resources[1].content, "lyrics \xe2\x99\xaa");
  EXPECT_STREQ(b.resource_groups[0].resources[1].extend_buffer, "{\"a\":1}");
  EXPECT_EQ(b.has_more_playlist, 1);
  EXPECT_STREQ(b.rsp_text, "caf\xe9");
  EXPECT_EQ(b.control_id, 9u);
  // Written again, the rebuilt record gives the same JSON.
  const std::string again = json_of([&](Values& v) { append_response(v, &b); });
  // Comparing the two JSON texts also reaches written fields that no check above names.
  EXPECT_EQ(again, out);
}

// corvane reads a response's context without its skill (the response's two skill records
// carry it), so a vendor may leave anything there, wild pointers included.
TEST(Records, AResponseContextIsWrittenWithoutItsSkill) {
  sdk::_quorin_param_response r{};
  r.context.id = "ctx";
  // These are readable strings, so a writer that did follow them would leave their text in the
  // JSON for the search below to find.
  r.context.skill_info.name = "CONTEXT-SKILL-NAME";
  r.context.skill_info.id = "CONTEXT-SKILL-ID";
  const std::string out = json_of([&](Values& v) { append_response(v, &r); });
  EXPECT_EQ(out.find("CONTEXT-SKILL"), std::string::npos) << out;
  EXPECT_FALSE(parsed(out)["context"].has("skill_info")) << out;
  EXPECT_EQ(parsed(out)["context"]["id"].text(), "ctx");
}

TEST(Records, ATextBeyondTheLimitIsCutWithItsWholeLength) {
  struct Case {
    std::size_t size;
    bool cut;
  };
  // The limit itself still fits: a text of kTextLimit bytes is written whole, and one byte more is
  // the first to be cut.
  const Case cases[] = {{kTextLimit - 1, false},
                        {kTextLimit, false},
                        {kTextLimit + 1, true},
                        {16 * kTextLimit, true}};
  for (const Case& c : cases) {
    const std::string text(c.size, 'x');
    const std::string out = json_of([&](Values& v) { append_text(v, text.c_str()); });
    const Value v = parsed(out);
    if (!c.cut) {
      // Comparing inside EXPECT_TRUE makes a failure print the size instead of two very long
      // texts.
      EXPECT_TRUE(v.text() == text) << c.size;
      continue;
    }
    EXPECT_EQ(v["cut"].as_uint(), c.size) << c.size;
    EXPECT_TRUE(text_value(v) == std::string(kTextLimit, 'x')) << c.size;
  }
  // Counted bytes are cut alike.
  const std::string data(kTextLimit + 10, '\xff');
  const std::string out = json_of([&](Values& v) { append_bytes(v, data); });
  EXPECT_EQ(parsed(out)["cut"].as_uint(), data.size());
  // The limit counts the original bytes, not the hex digits that spell them: kTextLimit bytes come
  // back although the JSON needs two digits for each.
  EXPECT_EQ(text_value(parsed(out))->size(), kTextLimit);
}

std::string hex_of(std::string_view bytes, const char* digits) {
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: 0xFE would otherwise be negative and give a negative
    // index. As unsigned it gives digits 15 and 14, "fe".
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// What the vendor library might echo, against the license and a key the tracing library knows.
TEST(Records, KnownSecretsAreRedactedAsBytesAndAsHex) {
  const std::string license = "LICENSE-RECORDS-TEST-0042";
  // The quote, the backslash and the control byte are escaped in JSON, so the key can be matched
  // only before the text is escaped. 0xFE cannot occur in UTF-8, so a text holding the key is not
  // valid UTF-8 until the key is taken out.
  const std::string key = "k\x01\xfe\"key\\-records";
  add_secret(license);
  add_secret(key);
  add_secret("short");  // below the shortest secret kept: ordinary text stays whole
  const std::string license_hex = hex_of(license, "0123456789abcdef");
  const std::string key_hex = hex_of(key, "0123456789abcdef");
  const std::string key_upper_hex = hex_of(key, "0123456789ABCDEF");
  struct Case {
    std::string text;
    std::string expected;  // the text written back, redacted
  };
  const std::string r(kRedacted);
  // In the last case five bytes of room remain after the a's, so the mark is cut to "[reda".
  // Cutting before redacting would have left "LICEN", which matches no form of the secret.
  const Case cases[] = {
      {"license is " + license, "license is " + r},
      {license + license + "!", r + r + "!"},
      {"caf\xe9 " + license, "caf\xe9 " + r},  // written as hex: the secret's hex is gone too
      {"as hex " + license_hex, "as hex " + r},
      {"key " + key + " upper " + key_upper_hex + " lower " + key_hex,
       "key " + r + " upper " + r + " lower " + r},
      {"a short text stays", "a short text stays"},
      {"LICENSE-RECORDS-TEST-004", "LICENSE-RECORDS-TEST-004"},  // not the whole secret
      // A secret across the cut is taken out before the text is cut.
      {std::string(kTextLimit - 5, 'a') + license + "tail",
       std::string(kTextLimit - 5, 'a') + r.substr(0, 5)},
  };
  for (const Case& c : cases) {
    const std::string out = json_of([&](Values& v) { append_bytes(v, c.text); });
    // These searches run on the raw JSON, since a text that is not UTF-8 is written as hex and
    // could carry a secret in that spelling.
    EXPECT_EQ(out.find(license), std::string::npos) << out.substr(0, 200);
    EXPECT_EQ(out.find(license_hex), std::string::npos) << out.substr(0, 200);
    EXPECT_EQ(out.find(key_hex), std::string::npos) << out.substr(0, 200);
    const std::string back = text_value(parsed(out)).value_or("(null)");
    EXPECT_TRUE(back == c.expected) << c.text.substr(0, 200) << " gave " << back.substr(0, 200);
  }
  // Inline fields and record texts go through the same writing.
  sdk::_device_binder_info binder{};
  std::strcpy(binder.nick_name, license.c_str());
  const std::string out = json_of([&](Values& v) { append_binder(v, binder); });
  EXPECT_EQ(parsed(out)["nick_name"].text(), r) << out;
}

// Each value is read as the native type it goes into; the first problem is kept and names
// its field, and nothing after it is read.
TEST(Records, ARebuildRefusesWhatTheWriterCannotHaveWritten) {
  struct Case {
    const char* json;
    const char* problem;  // "" when the value is read
  };
  // A missing or null member is no problem: the second case has no "u", and its count of 9 is
  // accepted because the array is null. Among the refused texts, "6" is half a byte and "zz" is
  // not hexadecimal. The last case has two bad numbers and reports n, which is read first.
  const Case cases[] = {
      {R"({"n":-128,"u":255,"t":"x","c":2,"a":[1,2],"l":2})", ""},
      {R"({"n":null,"t":null,"a":null,"c":9})", ""},
      {R"({"n":-129})", "n is -129, not an integer from -128 to 127"},
      {R"({"n":1.5})", "n is 1.5, not an integer from -128 to 127"},
      {R"({"n":"1"})", "n is \"1\", not an integer from -128 to 127"},
      {R"({"u":256})", "u is 256, not an integer from 0 to 255"},
      {R"({"u":-1})", "u is -1, not an integer from 0 to 255"},
      {R"({"t":{"bytes":"6"}})", "t is not a text (a string, null or {\"bytes\":\"<hex>\"})"},
      {R"({"t":{"bytes":"zz"}})", "t is not a text (a string, null or {\"bytes\":\"<hex>\"})"},
      {R"({"t":7})", "t is not a text (a string, null or {\"bytes\":\"<hex>\"})"},
      {R"({"c":3,"a":[1,2]})", "a has 2 items, its count says 3"},
      {R"({"c":0,"a":{}})", "a is not an array"},
      {R"({"n":200,"u":300})", "n is 200, not an integer from -128 to 127"},
  };
  for (const Case& c : cases) {
    const Value v = parsed(c.json);
    Rebuild b;
    b.number<std::int8_t>(v["n"], "n");
    b.number<std::uint8_t>(v["u"], "u");
    const char* text = b.text(v["t"], "t");
    // The count is an argument, so it is read before the array is examined, and a bad count would
    // be the problem that is kept.
    b.counted(v["a"], b.number<std::uint32_t>(v["c"], "c"), "a");
    EXPECT_EQ(b.problem(), c.problem) << c.json;
    if (b.ok() && text != nullptr) {
      // A length goes no further than the text and its zero.
      EXPECT_EQ(b.length<std::uint32_t>(parsed("99"), text, "l"), 2u) << c.json;
    }
  }
}

TEST(Records, BindersAndProfileRoundTripWithinTheirFields) {
  sdk::_device_binder_info binders[2]{};
  std::strcpy(binders[0].user_name, "u_10002_libo");
  std::strcpy(binders[0].nick_name, "\xe6\x9d\x8e\xe6\xb3\xa2");
  binders[0].gender = 1;
  binders[0].type = 1;
  // With no terminator in the field, the writer has to stop at the array's size; reading it as a C
  // string would run on into the members behind it.
  std::memset(binders[1].nick_name, 'n', sizeof binders[1].nick_name);  // no zero at all
  binders[1].type = 2;
  const std::string out = json_of([&](Values& v) { append_binders(v, binders, 2); });
  Rebuild rebuild;
  const auto back = binders_from(parsed(out), 2, rebuild);
  EXPECT_TRUE(rebuild.ok()) << rebuild.problem();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_STREQ(back[0].user_name, "u_10002_libo");
  EXPECT_STREQ(back[0].nick_name, "\xe6\x9d\x8e\xe6\xb3\xa2");
  EXPECT_EQ(back[0].gender, 1);
  // The rebuilt field does end in a zero, which takes the place of the last n.
  EXPECT_EQ(std::strlen(back[1].nick_name), sizeof back[1].nick_name - 1);
  EXPECT_EQ(back[1].type, 2);

  sdk::_device_profile profile{};
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // c of "chen" would turn \xbc into \xbcc, which does not fit a char.
  std::strcpy(profile.device_name,
              "K\xc3\xbc"
              "chen");
  const std::string p = json_of([&](Values& v) { append_profile(v, &profile); });
  EXPECT_STREQ(profile_from(parsed(p), rebuild).device_name,
               "K\xc3\xbc"
               "chen");
}

}  // namespace
}  // namespace corvane::trace
