// Commands: the three texts in their two encodings, the 5005 refusals, the voice id read
// back whatever the vendor answered, and the handler of command results.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {

// Reaches the private handler of command results, which no entry point leads to.
struct FacadeTestPeer {
  // Passes its arguments on unchanged and needs no ClassDeviceSDK object, as the handler is
  // static. The struct stands outside the unnamed namespace, where the same name would denote a
  // different type.
  static void on_cmd_request_callback(const char* voice_id, int32_t quorin_err_code,
                                      const char* json) {
    ClassDeviceSDK::on_cmd_request_callback(voice_id, quorin_err_code, json);
  }
};

namespace {

using testing::fake;

using testing::Scoped;

// Gives a record that already holds a text, so a test can tell a record left alone from one that
// was overwritten, even with an empty id.
Ref<VOICE_ID_CS> voice_id_holding(String text) {
  auto id = std::make_shared<VOICE_ID_CS>();
  id->Set(std::move(text));
  return id;
}

class CommandTest : public ::testing::Test {
 protected:
  // The fake is shared by the tests, so calls and results left by an earlier one are cleared
  // first.
  void SetUp() override { fake().reset(); }
  ClassDeviceSDK sdk_;
};

TEST_F(CommandTest, AbsentCommandOrRecordIsRefusedBeforeAnythingIsSent) {
  auto id = voice_id_holding(u"earlier");
  EXPECT_EQ(sdk_._quorin_request_cmd(id, String(), u"sub", u"param"), 5005);
  // The refusal returns before the id is stored, so the earlier text survives.
  EXPECT_EQ(id->Get(), String(u"earlier"));
  // The command is present this time, so the refusal can only be due to the missing record.
  EXPECT_EQ(sdk_._quorin_request_cmd(nullptr, u"play", u"sub", u"param"), 5005);
  EXPECT_EQ(fake().count("quorin_request_cmd"), 0u);
}

// Tests run in the default "C" locale: the locale encoding holds U+0001..U+00FF as one byte
// each and nothing above, while the parameter is always UTF-8.
TEST_F(CommandTest, TextsGoOutInTheirOwnEncodingsAndNeverAsNull) {
  // String() is an absent text and u"" an empty one: an empty command is sent, while an absent one
  // would be refused. A single character beyond the locale empties the whole text, so "a" followed
  // by U+4E2D goes out as "" and not as "a", whereas the UTF-8 parameter keeps both.
  struct Case {
    const char* name;
    String cmd, sub_cmd, param;
    std::string sent_cmd, sent_sub_cmd, sent_param;
  } cases[] = {
      {"empty command, absent options", u"", String(), String(), "", "", ""},
      {"empty options", u"play", u"", u"", "play", "", ""},
      {"ascii", u"play", u"next", u"{\"n\":1}", "play", "next", "{\"n\":1}"},
      {"U+00E9", u"\u00e9", u"\u00e9", u"\u00e9", "\xE9", "\xE9", "\xC3\xA9"},
      {"U+4E2D, beyond the locale", u"\u4e2d", u"a\u4e2d", u"a\u4e2d", "", "", "a\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    fake().reset();
    // A result with no part in the operation's own checks, so getting 17 back shows that the
    // vendor's answer is passed through.
    fake().set_result("quorin_request_cmd", 17);
    EXPECT_EQ(sdk_._quorin_request_cmd(std::make_shared<VOICE_ID_CS>(), c.cmd, c.sub_cmd, c.param),
              17)
        << c.name;
    const testing::Call& call = fake().last("quorin_request_cmd");
    EXPECT_EQ(call.str("cmd"), c.sent_cmd) << c.name;
    EXPECT_EQ(call.str("sub_cmd"), c.sent_sub_cmd) << c.name;
    EXPECT_EQ(call.str("param"), c.sent_param) << c.name;
    EXPECT_EQ(call.ptr("callback"), nullptr) << c.name;
  }
}

TEST_F(CommandTest, VoiceIdIsReadBackWithinTheBufferWhateverTheResult) {
  struct Case {
    const char* name;
    // No value means the fake leaves the buffer untouched, which differs from writing an empty id
    // though both read back as "".
    std::optional<std::string> written;
    int32_t result;
    // Each byte becomes one unit: E4 B8 AD gives FFE4 FFB8 FFAD, not the single character those
    // bytes spell in UTF-8. With 100 bytes and no terminator, reading has to stop at the end of
    // the buffer.
    std::u16string expected;
  } cases[] = {
      {"id on success", "cmd-1", 0, u"cmd-1"},
      {"id on failure", "cmd-2", 5001, u"cmd-2"},
      {"empty id", "", 0, u""},
      {"nothing written", std::nullopt, 5001, u""},
      {"bytes widened one by one", "\xE4\xB8\xAD", 0, u"\uFFE4\uFFB8\uFFAD"},
      {"all 100 bytes, no zero byte", std::string(100, 'v'), 0, std::u16string(100, u'v')},
  };
  for (const Case& c : cases) {
    fake().reset();
    fake().set_voice_id(c.written);
    fake().set_result("quorin_request_cmd", c.result);
    // The old text must be replaced in every row, including those where the vendor reports 5001 or
    // writes nothing.
    auto id = voice_id_holding(u"earlier");
    EXPECT_EQ(sdk_._quorin_request_cmd(id, u"play", String(), String()), c.result) << c.name;
    EXPECT_EQ(id->Get(), String(c.expected)) << c.name;
    // The buffer is zeroed before the call, so an id the vendor never wrote reads as empty.
    EXPECT_EQ(fake().last("quorin_request_cmd").bytes("voice_id"),
              testing::Bytes(sdk::kVoiceIdBufferSize, 0))
        << c.name;
  }
}

TEST(CommandResults, HandlerConvertsJsonAsUtf8AndTheIdByteByByte) {
  // The same bytes E4 B8 AD would widen to three units in an id but decode to the one character
  // U+4E2D in the JSON. Null texts are expected to compare equal to empty ones.
  struct Case {
    const char* name;
    const char* voice_id;
    const char* json;
    std::u16string expected_id, expected_json;
  } cases[] = {
      {"null texts", nullptr, nullptr, u"", u""},
      {"empty texts", "", "", u"", u""},
      {"non-ASCII", "v\xE4", "{\"t\":\"\xE4\xB8\xAD\"}", u"v\uFFE4", u"{\"t\":\"\u4e2d\"}"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<String, String>> seen;
    // Made anew for each row together with its list, so one raise must leave exactly one entry.
    Scoped<CallBackOnRequestCMD> handler(
        &ClassDeviceSDK::add_callBackOnRequestCMD, &ClassDeviceSDK::remove_callBackOnRequestCMD,
        [&](String voice_id, int32_t error_code, String json_data) {
          EXPECT_EQ(error_code, -3) << c.name;
          seen.emplace_back(voice_id, json_data);
        });
    FacadeTestPeer::on_cmd_request_callback(c.voice_id, -3, c.json);
    // Stops the test here when nothing arrived, since the next lines index the first entry.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].first, String(c.expected_id)) << c.name;
    EXPECT_EQ(seen[0].second, String(c.expected_json)) << c.name;
  }
}

}  // namespace
}  // namespace corvane
