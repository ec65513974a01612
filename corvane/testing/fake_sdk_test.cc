// Tests of the recording fake itself: that it copies what it is given, writes only within
// the caller's buffers, follows its scripts and stays usable from hooks and many threads.
#include "corvane/testing/fake_sdk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Optional;

// Drives the C functions through their public signatures and compares three views of each call:
// what the caller's memory holds afterwards, what the function returned, and what the fake
// recorded. A test scripts outcomes on `fake()` first, then makes the calls, then reads the
// records back by function and argument name. The scripts, records and handed-over callbacks live
// in one shared object, so the fixture resets it before each test. Guard bytes placed behind the
// caller's arrays show where writing stopped.
class FakeSdkTest : public ::testing::Test {
 protected:
  void SetUp() override { fake().reset(); }
};

// A plain global, because the log callback is a bare function pointer and has nowhere to carry a
// test's state. The fixture does not reset it.
std::int32_t logged_level = 0;
std::int32_t record_log(std::int32_t level, const char*, const char*, std::int32_t, const char*,
                        const char*) {
  logged_level = level;
  return 1;
}
// Does nothing: the tests only compare its address to see that the notify record was taken over.
void on_login(std::int32_t) {}

TEST_F(FakeSdkTest, KeepsCopiesOfRecordsAndStringsThatDieWithTheCall) {
  std::string sn = "SN-1";
  std::string folder = "";
  sdk::_device_info info{};
  info.sn = sn.c_str();
  info.hardware_version = -1;
  sdk::_device_notify notify{};
  notify.on_login_complete = on_login;
  sdk::_device_init_path path{};
  path.localfolder = folder.c_str();
  path.size_limit = 104857600;

  ASSERT_EQ(device_init(&info, &notify, &path), 0);
  // Overwrites every source the records came from, so the checks below can pass only on copies
  // made during the call.
  sn.assign("overwritten");
  info = {};
  path = {};

  const Call& c = fake().last("device_init");
  EXPECT_EQ(c.str("info.sn"), "SN-1");
  // A null string is recorded under its name as `nullopt`, which keeps it apart from the empty
  // `localfolder` below and from a name that was never recorded, which throws.
  EXPECT_EQ(c.str("info.license"), std::nullopt);
  EXPECT_EQ(c.str("path.localfolder"), "");
  EXPECT_EQ(c.record<sdk::_device_info>("info").hardware_version, -1);
  EXPECT_EQ(c.record<sdk::_device_init_path>("path").size_limit, 104857600u);
  EXPECT_EQ(c.bytes("notify").size(), 72u);
  EXPECT_EQ(fake().notify().on_login_complete, &on_login);
  EXPECT_THROW(c.str("info.serial"), std::out_of_range);
  EXPECT_THROW(c.record<sdk::_device_notify>("info"), std::length_error);
}

TEST_F(FakeSdkTest, QueuedResultsComeFirstThenTheDefault) {
  fake().push_result("quorin_enable_v2a", 7);
  fake().push_result("quorin_enable_v2a", 8);
  // Set after both pushes, yet it must not displace them: the three calls give 7, 8 and then 3.
  fake().set_result("quorin_enable_v2a", 3);
  fake().push_result("device_uninit", 5);

  EXPECT_EQ(quorin_enable_v2a(true), 7);
  EXPECT_EQ(quorin_enable_v2a(false), 8);
  EXPECT_EQ(quorin_enable_v2a(true), 3);
  EXPECT_EQ(device_uninit(), 5);
  // With the one queued 5 used up and no default set, the result falls back to 0.
  EXPECT_EQ(device_uninit(), 0);
  EXPECT_EQ(fake().calls("quorin_enable_v2a")[1].arg("enable"), 0);
  EXPECT_EQ(fake().last("quorin_enable_v2a").result, 3);
  // Names are matched exactly, so a slip in the case of the last letter throws at once instead of
  // leaving a script that no call would ever take.
  EXPECT_THROW(fake().push_result("quorin_enable_v2A", 1), std::invalid_argument);
  // This function returns void, so there is no result to script.
  EXPECT_THROW(fake().push_result("quorin_decoder_decode", 1), std::invalid_argument);
  EXPECT_THROW(fake().last("device_init"), std::out_of_range);
}

TEST_F(FakeSdkTest, ScalarArgumentsKeepTheirValue) {
  quorin_set_device_availability(4294967295u);
  device_set_log_func(record_log, -5, true, false);
  EXPECT_EQ(fake().last("quorin_set_device_availability").arg("availability"), 4294967295);
  EXPECT_EQ(fake().last("device_set_log_func").arg("level"), -5);
  // Signed arguments are stored sign-extended to 64 bits; read back as 32 unsigned bits, -5 is
  // 4294967296 - 5 = 4294967291.
  EXPECT_EQ(fake().last("device_set_log_func").arg<std::uint32_t>("level"), 4294967291u);
  EXPECT_EQ(fake().last("device_set_log_func").arg("flag2"), 0);
}

TEST_F(FakeSdkTest, VoiceIdStaysWithinTheHundredByteBuffer) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    std::string expected;  // the buffer's first 100 bytes, up to a zero byte
    bool terminated;
  };
  const Case cases[] = {
      {"short id", "v-1", "v-1", true},
      {"99 bytes", std::string(99, 'a'), std::string(99, 'a'), true},
      {"100 bytes fill the buffer", std::string(100, 'b'), std::string(100, 'b'), false},
      {"longer ids are cut", std::string(150, 'c'), std::string(100, 'c'), false},
      {"no id leaves the buffer", std::nullopt, std::string(100, '#'), false},
  };
  for (const Case& c : cases) {
    fake().set_voice_id(c.id);
    // One byte more than the fake may touch: `buffer[100]` must still hold '#' after each call.
    char buffer[101];
    std::memset(buffer, '#', sizeof buffer);
    quorin_request_cmd(buffer, "cmd", "", "", nullptr);
    // The search is bounded at 100 because an id that fills the buffer leaves no zero byte to stop
    // at.
    EXPECT_EQ(std::string(buffer, std::find(buffer, buffer + 100, '\0')), c.expected) << c.name;
    // The size test comes first, so a 100-byte case yields false without looking for a terminator;
    // for "v-1" the zero is expected at `buffer[3]`.
    EXPECT_EQ(c.terminated, c.expected.size() < 100 && buffer[c.expected.size()] == '\0') << c.name;
    EXPECT_EQ(buffer[100], '#') << c.name;
  }
}

TEST_F(FakeSdkTest, QueuedVoiceIdsGoToTheCallsThatWriteIds) {
  fake().push_voice_id("first");
  fake().push_voice_id("second");
  char a[100] = {}, b[100] = {};
  sdk::_quorin_param_context context{};
  // Made while both ids are still queued: had it used one up, `a` would receive "second".
  quorin_request_cancel("x");  // takes no id
  quorin_request(a, {}, "", 0, &context);
  quorin_upload_data(b, {}, nullptr, 0, nullptr);
  EXPECT_STREQ(a, "first");
  EXPECT_STREQ(b, "second");
  // The buffer is copied on entry, so the record shows the caller's zeros and not the "first"
  // written afterwards.
  EXPECT_THAT(fake().last("quorin_request").bytes("voice_id"), Each(std::uint8_t{0}));
}

TEST_F(FakeSdkTest, BinderListAnswersAreWrittenWithinTheCapacity) {
  // A failing answer that carries a count but no records: the caller learns that 12 are needed
  // while its array stays untouched.
  fake().push_binder_list({.result = 5007, .count = 12});
  std::vector<sdk::_device_binder_info> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(binder_record("user" + std::to_string(i)));
  fake().push_binder_list({.binders = twelve});

  sdk::_device_binder_info small[11]{};
  std::memset(&small[10], 0x5a, sizeof small[10]);
  std::int32_t count = 10;
  EXPECT_EQ(device_get_binder_list(small, &count), 5007);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(small[0].user_name[0], '\0');

  std::vector<sdk::_device_binder_info> large(13);
  std::memset(&large[12], 0x5a, sizeof large[12]);
  // `large` has 13 elements but only 12 are offered, so the last one, filled with 0x5a, must
  // survive.
  count = 12;
  EXPECT_EQ(device_get_binder_list(large.data(), &count), 0);
  EXPECT_EQ(count, 12);
  EXPECT_STREQ(large[11].user_name, "user11");
  EXPECT_EQ(large[12].user_name[0], 0x5a);

  auto calls = fake().calls("device_get_binder_list");
  ASSERT_EQ(calls.size(), 2u);
  // The recorded count is the capacity passed in, 10, although the same variable held 12 after the
  // call.
  EXPECT_EQ(calls[0].arg("count"), 10);
  EXPECT_EQ(calls[0].bytes("binders").size(), 10 * sizeof(sdk::_device_binder_info));
  EXPECT_EQ(calls[1].arg("count"), 12);
}

TEST_F(FakeSdkTest, BinderAnswerLargerThanTheArrayIsCutButKeepsItsCount) {
  std::vector<sdk::_device_binder_info> three(3, binder_record("u"));
  // Offered room for two, the fake writes two records and still reports the scripted count of 3.
  fake().push_binder_list({.result = 0, .binders = three, .count = 3});
  sdk::_device_binder_info two[3]{};
  std::int32_t count = 2;
  device_get_binder_list(two, &count);
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(two[1].user_name, "u");
  EXPECT_EQ(two[2].user_name[0], '\0');

  // A result without a list answer writes no records and sets the count to 0, so the 3 passed in
  // does not linger.
  fake().push_result("device_get_binder_list", 9);
  count = 3;
  EXPECT_EQ(device_get_binder_list(two, &count), 9);
  EXPECT_EQ(count, 0);
}

TEST_F(FakeSdkTest, OutValuesAreWrittenOnlyWhenScripted) {
  std::uint32_t v[4] = {9, 9, 9, 9};
  device_get_sdk_version(&v[0], &v[1], &v[2], &v[3]);
  // Without a scripted version the call leaves the caller's values alone instead of zeroing them.
  EXPECT_THAT(v, ElementsAre(9, 9, 9, 9));
  fake().set_sdk_version({{1, 0, 12, 345}});
  device_get_sdk_version(&v[0], &v[1], &v[2], &v[3]);
  EXPECT_THAT(v, ElementsAre(1, 0, 12, 345));

  sdk::_device_profile profile{};
  profile.head_url[0] = 'h';
  // Result and out-value are scripted independently, so the profile is written even though the
  // call returns 4.
  fake().push_result("device_get_device_profile", 4);
  fake().set_profile(profile_record("dev", "", "name", "url"));
  EXPECT_EQ(device_get_device_profile(&profile), 4);
  EXPECT_STREQ(profile.device_name, "name");
  // Byte 1536 is where `head_url` begins in the record; it still shows the 'h' from before the
  // call, while the caller's struct has since been overwritten.
  EXPECT_EQ(fake().last("device_get_device_profile").bytes("profile")[1536], 'h');

  // An id with the top bit set checks that nothing is lost when the value passes through signed
  // storage.
  fake().set_uin(0x8000000000000001u);
  EXPECT_EQ(device_get_uin(), 0x8000000000000001u);
  EXPECT_THROW(binder_record(std::string(1024, 'x')), std::length_error);
}

TEST_F(FakeSdkTest, HookRunsInsideTheCallAndMayCallBack) {
  // Registered beforehand so that the hook has a log callback to fetch.
  device_set_log_func(record_log, 5, true, true);
  bool saw_notify = false;
  fake().on_call("device_init", [&](const Call& c) {
    EXPECT_EQ(c.function, "device_init");
    // True only if the notify record is stored before the hook runs. Calling `fake()` here also
    // needs the mutex to be free, or the test would hang.
    saw_notify = fake().notify().on_login_complete == &on_login;
    fake().log_func()(3, "tag", nullptr, 1, nullptr, "during init");
  });
  sdk::_device_info info{};
  sdk::_device_notify notify{};
  notify.on_login_complete = on_login;
  sdk::_device_init_path path{};
  device_init(&info, &notify, &path);
  EXPECT_TRUE(saw_notify);
  EXPECT_EQ(logged_level, 3);

  // A null function removes the hook; the next call is still recorded, as the list of names shows.
  fake().on_call("device_init", nullptr);
  device_init(&info, &notify, &path);
  EXPECT_THAT(fake().names(), ElementsAre("device_set_log_func", "device_init", "device_init"));
}

TEST_F(FakeSdkTest, DecodeRecordsTheChunkThenTransformsItInPlace) {
  fake().set_decode_transform(FakeSdk::xor_with(0xff));
  char key[] = "k";
  auto handle = quorin_decoder_create(key, 1);
  EXPECT_EQ(handle, FakeSdk::default_decoder_handle());
  char chunk[] = {0x00, 0x0f};
  quorin_decoder_decode(handle, chunk, 2, 4800);
  quorin_decoder_destroy(handle);

  // Cast because `char` may be signed, in which case 0xff would compare as -1.
  EXPECT_EQ(static_cast<std::uint8_t>(chunk[0]), 0xff);
  EXPECT_EQ(static_cast<std::uint8_t>(chunk[1]), 0xf0);
  const Call& d = fake().last("quorin_decoder_decode");
  // The record holds the bytes as handed in, 00 0F, not the FF F0 the transform left in the
  // buffer.
  EXPECT_THAT(d.bytes("buffer"), ElementsAre(std::uint8_t{0x00}, std::uint8_t{0x0f}));
  EXPECT_EQ(d.arg<std::uint64_t>("offset"), 4800u);
  EXPECT_EQ(fake().last("quorin_decoder_create").ptr("handle"), handle);
  EXPECT_EQ(fake().last("quorin_decoder_destroy").ptr("handle"), handle);

  // Scripting a null handle lets a test play a decoder that could not be created.
  fake().set_decoder_handle(nullptr);
  EXPECT_EQ(quorin_decoder_create("", 0), nullptr);
}

TEST_F(FakeSdkTest, StringArraysKeepNullEntriesInPlace) {
  const char* words[] = {"a", nullptr, "\xe4\xb8\xad"};
  quorin_set_wordslist({}, words, 3);
  // A null array leaves its pointer on record but no list, so asking for the list throws instead
  // of returning an empty one.
  quorin_set_wordslist({}, nullptr, 0);
  auto calls = fake().calls("quorin_set_wordslist");
  EXPECT_THAT(calls[0].list("words"), ElementsAre(Optional(std::string("a")), std::nullopt,
                                                  Optional(std::string("\xe4\xb8\xad"))));
  EXPECT_EQ(calls[1].ptr("words"), nullptr);
  EXPECT_THROW(calls[1].list("words"), std::out_of_range);
}

TEST_F(FakeSdkTest, RecordsEveryCallFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kCalls; ++i) {
        // Each thread reads as well as writes, so lookups run while other threads are appending.
        // Every call carries the same id, so it does not matter whose record `last` finds.
        quorin_request_cancel("id");
        (void)fake().last("quorin_request_cancel").str("voice_id");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(fake().count("quorin_request_cancel"), std::size_t{kThreads * kCalls});
}

}  // namespace
}  // namespace corvane::testing
