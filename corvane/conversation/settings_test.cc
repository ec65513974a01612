// Settings: the two list operations with their refusals and narrow-string arrays, the
// app-list upload's type, buffer and result entry point, and the two switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"

namespace corvane {
namespace {

using testing::fake;

using SentList = std::vector<std::optional<std::string>>;

// Takes the entries by value so that they can be moved into the new list, in order. An absent
// String() is added like the others, so a list of u"a", String() and u"c" counts 3.
StringList list_of(std::vector<String> entries) {
  auto list = make_list<String>();
  for (String& entry : entries) list->add(std::move(entry));
  return list;
}

// One row of entries, the array the vendor should see for it, and the words type to send.
struct ListCase {
  const char* name;
  std::vector<String> entries;
  // The strings are optional so that a null pointer in the array cannot pass for an empty text;
  // the rows expect "" where an entry is absent.
  SentList sent;
  QZCA_WORDS_TYPE_CS type = QZCA_WORDS_TYPE_CS::qzca_words_cmd;
};

// Both list operations run over this one table, which is built on first use and left allocated, so
// nothing is destroyed at exit. In the non-ASCII row U+1F600 is the surrogate pair D83D DE00, and
// its halves are expected as three bytes apiece, ED A0 BD and ED B8 80, not as one four-byte
// sequence.
const std::vector<ListCase>& list_cases() {
  static const auto* cases = new std::vector<ListCase>{
      {"one entry", {u"play"}, {"play"}},
      {"absent entry between two present ones",
       {u"a", String(), u"c"},
       {"a", "", "c"},
       QZCA_WORDS_TYPE_CS::qzca_words_contact},
      {"empty entry", {u""}, {""}},
      {"non-ASCII",
       {u"\u4e2d\u00e9", u"\U0001F600"},
       {"\xE4\xB8\xAD\xC3\xA9", "\xED\xA0\xBD\xED\xB8\x80"}},
      {"user JSON passed unchanged",
       {u"{\"k\": [1, 2]}"},
       {"{\"k\": [1, 2]}"},
       QZCA_WORDS_TYPE_CS::qzca_words_user_json},
      {"short and long entries",
       {u"x", String(std::u16string(300, u'y'))},
       {"x", std::string(300, 'y')}},
  };
  return *cases;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { fake().reset(); }
  ClassDeviceSDK sdk_;
};

TEST_F(SettingsTest, AbsentOrEmptyListsAreRefusedWithoutACall) {
  struct Case {
    const char* name;
    StringList words;
  } cases[] = {{"absent", nullptr}, {"empty", make_list<String>()}};
  for (const Case& c : cases) {
    EXPECT_EQ(sdk_._quorin_set_words_list(QZCA_WORDS_TYPE_CS::qzca_words_cmd, c.words), 5005)
        << c.name;
    EXPECT_EQ(sdk_._quorin_set_app_list(c.words), 5005) << c.name;
  }
  // Asked without a function name, so a call to whichever vendor function would show; the four
  // refusals above must have left none.
  EXPECT_TRUE(fake().calls().empty());
}

TEST_F(SettingsTest, WordsListSendsOneUtf8StringPerEntryWithItsType) {
  for (const ListCase& c : list_cases()) {
    // Clears the previous row's call, so last() cannot give an older one if this row sends
    // nothing.
    fake().reset();
    fake().set_result("quorin_set_wordslist", 31);
    EXPECT_EQ(sdk_._quorin_set_words_list(c.type, list_of(c.entries)), 31) << c.name;
    const testing::Call& call = fake().last("quorin_set_wordslist");
    EXPECT_EQ(call.arg("type"), static_cast<int64_t>(c.type)) << c.name;
    EXPECT_EQ(call.arg("count"), static_cast<int64_t>(c.sent.size())) << c.name;
    EXPECT_EQ(call.list("words"), c.sent) << c.name;
  }
}

// The type is cast to the vendor's enum without a range check, so -4 arrives as -4.
TEST_F(SettingsTest, WordsTypeOutsideTheNamedOnesPassesUnchanged) {
  EXPECT_EQ(sdk_._quorin_set_words_list(static_cast<QZCA_WORDS_TYPE_CS>(-4), list_of({u"w"})), 0);
  EXPECT_EQ(fake().last("quorin_set_wordslist").arg("type"), -4);
}

TEST_F(SettingsTest, AppListUploadsTypeZeroWithTheUploadResultEntryPoint) {
  for (const ListCase& c : list_cases()) {
    fake().reset();
    fake().set_result("quorin_upload_data", 23);
    fake().set_voice_id("upload-1");
    EXPECT_EQ(sdk_._quorin_set_app_list(list_of(c.entries)), 23) << c.name;
    const testing::Call& call = fake().last("quorin_upload_data");
    EXPECT_EQ(call.arg("type"), 0) << c.name;
    EXPECT_EQ(call.arg("count"), static_cast<int64_t>(c.sent.size())) << c.name;
    EXPECT_EQ(call.list("data"), c.sent) << c.name;
    // The address must be that of QuorinCallback's noexcept function, not of the ClassDeviceSDK
    // handler with the same name, which lets a handler's failure pass on.
    EXPECT_EQ(call.ptr("callback"),
              reinterpret_cast<const void*>(&QuorinCallback::quorin_upload_data_callback))
        << c.name;
    // The buffer must be handed over zero-filled. The scripted id is not expected here, so the
    // bytes compared are those from before it is written.
    EXPECT_EQ(call.bytes("voice_id"), testing::Bytes(sdk::kVoiceIdBufferSize, 0)) << c.name;
  }
}

// The immediate result is the upload call's; the outcome arrives later through the entry
// point it was handed, as an event.
TEST_F(SettingsTest, UploadOutcomeArrivesThroughTheEventLater) {
  fake().set_result("quorin_upload_data", 0);
  ASSERT_EQ(sdk_._quorin_set_app_list(list_of({u"com.example.app"})), 0);
  const sdk::quorin_upload_result_func handed = fake().upload_callback();
  ASSERT_NE(handed, nullptr);

  std::vector<std::pair<String, int32_t>> seen;
  const CallBackOnQuorinUploadData handler = [&](String voice_id, int32_t result) {
    seen.emplace_back(std::move(voice_id), result);
  };
  ClassDeviceSDK::add_callBackOnQuorinUploadData(handler);
  handed("upload-1", 9);
  // Removed before the first assertion on `seen`: a failed ASSERT leaves the test at once, and the
  // static event would then keep a handler that refers to a dead vector.
  ClassDeviceSDK::remove_callBackOnQuorinUploadData(handler);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, String(u"upload-1"));
  EXPECT_EQ(seen[0].second, 9);
}

// The cast to uint32_t adds 2^32 to a negative value: -1 goes out as 4294967295 and INT32_MIN as
// 2147483648.
TEST_F(SettingsTest, AvailabilityIsSentWithTheSameBitsUnsigned) {
  struct Case {
    const char* name;
    int32_t availability;
    uint32_t sent;
  } cases[] = {
      {"zero", 0, 0},
      {"positive", 5, 5},
      {"minus one", -1, 4294967295u},
      {"lowest", INT32_MIN, 0x80000000u},
  };
  for (const Case& c : cases) {
    fake().set_result("quorin_set_device_availability", c.availability);
    EXPECT_EQ(sdk_._quorin_set_device_availability(c.availability), c.availability) << c.name;
    EXPECT_EQ(fake().last("quorin_set_device_availability").arg<uint64_t>("availability"), c.sent)
        << c.name;
  }
}

TEST_F(SettingsTest, V2ASwitchIsSentAsOneOrZero) {
  // Queued results are given out in order, 3 to the first call and 4 to the second, which ties
  // each answer to its own call.
  fake().push_result("quorin_enable_v2a", 3);
  fake().push_result("quorin_enable_v2a", 4);
  EXPECT_EQ(sdk_._quorin_enable_V2A(true), 3);
  EXPECT_EQ(sdk_._quorin_enable_V2A(false), 4);
  const auto calls = fake().calls("quorin_enable_v2a");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].arg("enable"), 1);
  EXPECT_EQ(calls[1].arg("enable"), 0);
}

}  // namespace
}  // namespace corvane
