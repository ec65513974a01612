/*
 * Calls the QuorinCallback entry points as the vendor library would and checks what the registered
 * handlers receive and what comes back. The event slots are shared by the whole process, so a
 * handler must be gone before its test ends: some tests hold theirs in Scoped objects, the two
 * failure tests remove theirs by hand. Those two also call ClassDeviceSDK directly, to show that a
 * failure is contained at the entry point and not below it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::Scoped;

TEST(FacadeEvents, NetDelayAnswersFalseWithoutHandlersAndTheLastAnswerOtherwise) {
  EXPECT_FALSE(QuorinCallback::on_net_delay_callback("v1", 5));
  std::vector<std::u16string> seen;
  Scoped<CallBackOnNetDelay> yes(&ClassDeviceSDK::add_callBackOnNetDelay,
                                 &ClassDeviceSDK::remove_callBackOnNetDelay,
                                 [&](String id, uint64_t time) {
                                   seen.emplace_back(id.view());
                                   EXPECT_EQ(time, 5u);
                                   return true;
                                 });
  EXPECT_TRUE(QuorinCallback::on_net_delay_callback("v1", 5));
  Scoped<CallBackOnNetDelay> no(&ClassDeviceSDK::add_callBackOnNetDelay,
                                &ClassDeviceSDK::remove_callBackOnNetDelay,
                                [](String, uint64_t) { return false; });
  // Both handlers run, in the order they were added, and the later one's false replaces the
  // earlier true.
  EXPECT_FALSE(QuorinCallback::on_net_delay_callback("v1", 5));
  // Two entries: the first call had no handler to record it, and `yes` also ran in the raise that
  // `no` decided.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"v1", u"v1"}));
}

TEST(FacadeEvents, TextArgumentsAreWidenedByteByByteAndNullIsEmpty) {
  struct Case {
    const char* name;
    const char* text;
    std::u16string expected;
  } cases[] = {
      {"null", nullptr, u""},
      {"ascii", "abc", u"abc"},
      {"high bytes, length not read", "A\xE4", u"A\uFFE4"},
  };
  // A byte above 7F is widened with its sign: E4 is -28 as a signed char, which in sixteen bits is
  // FFE4.
  for (const Case& c : cases) {
    std::vector<String> got;
    Scoped<CallBackOnNicknameUpdate> nick(&ClassDeviceSDK::add_callBackOnNicknameUpdate,
                                          &ClassDeviceSDK::remove_callBackOnNicknameUpdate,
                                          [&](int32_t code, String s) {
                                            EXPECT_EQ(code, 7) << c.name;
                                            got.push_back(s);
                                          });
    Scoped<CallBackOnAvatarUpdate> avatar(&ClassDeviceSDK::add_callBackOnAvatarUpdate,
                                          &ClassDeviceSDK::remove_callBackOnAvatarUpdate,
                                          [&](int32_t code, String s) {
                                            EXPECT_EQ(code, 7) << c.name;
                                            got.push_back(s);
                                          });
    Scoped<CallBackOnQuorinUploadData> upload(&ClassDeviceSDK::add_callBackOnQuorinUploadData,
                                              &ClassDeviceSDK::remove_callBackOnQuorinUploadData,
                                              [&](String s, int32_t result) {
                                                EXPECT_EQ(result, 7) << c.name;
                                                got.push_back(s);
                                              });
    // The third argument stays 1 whatever the text, yet "abc" must arrive whole, so the terminator
    // decides where the text ends.
    QuorinCallback::on_nickname_update(7, c.text, 1);
    QuorinCallback::on_avatar_update(7, c.text, 1);
    QuorinCallback::quorin_upload_data_callback(c.text, 7);
    // One text from each of the three entry points; a lost or doubled raise shows here before the
    // contents are compared.
    ASSERT_EQ(got.size(), 3u) << c.name;
    for (const String& s : got) {
      EXPECT_FALSE(s.is_absent()) << c.name;
      EXPECT_EQ(s.view(), c.expected) << c.name;
    }
  }
}

TEST(FacadeEvents, StatusLoginAndLogoutPassTheirCodeUnchanged) {
  // All three handlers write to one list under their own prefix, so a code that reaches the wrong
  // event is noticed. The codes cover a negative number, zero and the largest int32_t.
  std::vector<std::string> seen;
  Scoped<CallBackOnNetStatusChange> net(
      &ClassDeviceSDK::add_callBackOnNetStatusChange,
      &ClassDeviceSDK::remove_callBackOnNetStatusChange,
      [&](int32_t v) { seen.push_back("net " + std::to_string(v)); });
  Scoped<CallBackOnLoginComplete> login(
      &ClassDeviceSDK::add_callBackOnLoginComplete, &ClassDeviceSDK::remove_callBackOnLoginComplete,
      [&](int32_t v) { seen.push_back("login " + std::to_string(v)); });
  Scoped<CallBackOnLogOutComplete> logout(
      &ClassDeviceSDK::add_callBackOnLogOutComplete,
      &ClassDeviceSDK::remove_callBackOnLogOutComplete,
      [&](int32_t v) { seen.push_back("logout " + std::to_string(v)); });
  QuorinCallback::on_net_status_changed(-1);
  QuorinCallback::on_login_complete(0);
  QuorinCallback::on_logout_complete(2147483647);
  EXPECT_EQ(seen, (std::vector<std::string>{"net -1", "login 0", "logout 2147483647"}));
}

TEST(FacadeEvents, AFailureInAHandlerStopsTheRaiseAtTheEntryPointOnly) {
  int later = 0;
  CallBackOnNetDelay thrower([](String, uint64_t) -> bool { throw std::runtime_error("boom"); });
  CallBackOnNetDelay counter([&](String, uint64_t) {
    ++later;
    return true;
  });
  // The order matters: the thrower has to run first, or `counter` would already have counted by
  // the time the raise stops.
  ClassDeviceSDK::add_callBackOnNetDelay(thrower);
  ClassDeviceSDK::add_callBackOnNetDelay(counter);

  EXPECT_FALSE(QuorinCallback::on_net_delay_callback("v", 1));  // neutral answer
  EXPECT_EQ(later, 0);                                          // the raise stopped
  EXPECT_THROW(ClassDeviceSDK::on_net_delay_callback("v", 1), std::runtime_error);

  ClassDeviceSDK::remove_callBackOnNetDelay(thrower);
  // The earlier failures did not disturb the registrations: with the thrower gone, `counter` runs
  // and its true is the answer.
  EXPECT_TRUE(QuorinCallback::on_net_delay_callback("v", 1));
  EXPECT_EQ(later, 1);
  // `counter` refers to the local `later`, so leaving it in the slot would let a later raise write
  // to a variable that no longer exists.
  ClassDeviceSDK::remove_callBackOnNetDelay(counter);
}

TEST(FacadeEvents, ThrowingVoidHandlerIsContainedToo) {
  // Throws an int, which a catch limited to std::exception would miss; containment has to hold for
  // whatever type a handler throws.
  CallBackOnLoginComplete thrower([](int32_t) { throw 42; });
  ClassDeviceSDK::add_callBackOnLoginComplete(thrower);
  QuorinCallback::on_login_complete(0);  // returns normally
  EXPECT_THROW(ClassDeviceSDK::on_login_complete(0), int);
  ClassDeviceSDK::remove_callBackOnLoginComplete(thrower);
}

}  // namespace
}  // namespace corvane
