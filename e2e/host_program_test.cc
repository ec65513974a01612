// What a host program may rely on, each shown on the stand-in through the shared library:
// handlers may run on the calling thread during a call; a handler may call back in but may
// not release the device; a request longer than its bytes throws std::out_of_range; a
// failure a handler lets escape ends that raise and the vendor gets the neutral answer; no
// handler runs for a session after _device_uninit has returned; the avatar's path goes to the
// nickname function. The README's "Using it from a host program" points at these tests by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/result.h"
#include "corvane/facade/subscription.h"
#include "e2e/e2e_support.h"
#include "sim/result_codes.h"

namespace corvane::e2e {
namespace {

using E = QZCA_EVENT_CS;

// The names the host reads are the codes the stand-in gives.
static_assert(result::kNotInitialized == sim::kNotInitialized);
static_assert(result::kAlreadyInitialized == sim::kAlreadyInitialized);
static_assert(result::kInvalidArgument == sim::kInvalidArgument);
static_assert(result::kServiceNotStarted == sim::kServiceNotStarted);
static_assert(result::kNotFound == sim::kNotFound);
static_assert(result::kArrayTooSmall == sim::kBufferTooSmall);
static_assert(result::kCalledFromCallback == sim::kCalledFromCallback);
static_assert(result::kFileError == sim::kFileError);
static_assert(result::kLoginFailed == sim::kLoginFailed);
static_assert(result::kNotLoggedIn == sim::kNotLoggedIn);
static_assert(result::kServiceFailure == sim::kServiceFailure);
static_assert(result::kInternalError == sim::kInternalError);

class HostProgram : public StandInSession {
 protected:
  Recorder<RequestEvent> events_;
  Recorder<std::u16string> log_lines_;
  // What the request handler does besides recording; answers true unless a test says not.
  std::function<bool(const RequestEvent&)> answer_ = [](const RequestEvent&) { return true; };

 private:
  Subscription on_request_ =
      subscribe(&ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
                [this](String id, E event, Ref<QZCA_PARAM_RESPONSE_CS> response, String extend,
                       uint32_t extend_len) {
                  RequestEvent e{std::u16string(id.view()), event, response, extend, extend_len};
                  events_.add(e);
                  return answer_(e);
                });
  Subscription on_log_ =
      subscribe(&ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
                [this](int32_t, String, String, int32_t, String, String data) {
                  log_lines_.add(std::u16string(data.view()));
                });
};

// The vendor library may call back synchronously: the log lines of _device_init arrive on
// the thread that called it, before the call returns. A host that held a lock across the
// call that its log handler also takes would deadlock here.
TEST_F(HostProgram, HandlersMayRunOnTheCallingThreadDuringTheCall) {
  ASSERT_EQ(sdk_._device_uninit(), 0);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> inside{false};
  std::atomic<int> during_the_call_on_this_thread{0};
  Subscription log =
      subscribe(&ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
                [&](int32_t, String, String, int32_t, String, String) {
                  if (inside && std::this_thread::get_id() == caller) {
                    ++during_the_call_on_this_thread;
                  }
                });
  inside = true;
  start();
  inside = false;
  EXPECT_GT(during_the_call_on_this_thread.load(), 0);
}

// On the vendor's thread a handler may call operations and add or remove handlers; releasing
// the device from there is refused by the stand-in, and the session goes on.
TEST_F(HostProgram, AHandlerMayCallBackInButNotReleaseTheDevice) {
  std::atomic<int32_t> uninit{-1};
  std::atomic<int32_t> binders{-1};
  std::atomic<bool> on_vendor_thread{false};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> added_calls{0};
  answer_ = [&](const RequestEvent& e) {
    if (e.event == E::qzca_event_on_recognize &&
        e.response->Getrequest_text() == String(u"hello from the host")) {
      on_vendor_thread = std::this_thread::get_id() != caller;
      binders = sdk_._device_get_binder_list(make_list<Ref<QZ_BINDER_INFO_CS>>());
      Subscription added =
          subscribe(&ClassDeviceSDK::add_callBackOnLog, &ClassDeviceSDK::remove_callBackOnLog,
                    [&](int32_t, String, String, int32_t, String, String) { ++added_calls; });
      uninit = sdk_._device_uninit();  // logs its refusal, so `added` runs at least once
    }
    return true;
  };
  const auto [result, id] = send_text(sdk_, "hello from the host");
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, id); }));
  EXPECT_TRUE(on_vendor_thread.load());
  EXPECT_EQ(binders.load(), 0);
  EXPECT_EQ(uninit.load(), result::kCalledFromCallback) << result_text(uninit.load());
  EXPECT_GT(added_calls.load(), 0);
  const int after = added_calls.load();
  const auto [later_result, later] = send_text(sdk_, "hello again");
  ASSERT_EQ(later_result, 0) << "the session went on";
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, later); }));
  EXPECT_EQ(added_calls.load(), after) << "the handler's own subscription ended";
}

// A length beyond the byte array is the host model's out-of-range error, as for a list
// index; nothing reaches the vendor library.
TEST_F(HostProgram, ARequestLongerThanItsBytesThrowsOutOfRange) {
  auto id = std::make_shared<VOICE_ID_CS>();
  auto bytes = std::make_shared<ByteArray>(std::vector<uint8_t>{'h', 'i'});
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  EXPECT_THROW(sdk_._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_text, bytes, 3, context),
               std::out_of_range);
  EXPECT_TRUE(id->Get().view().empty()) << "no request was made";
  EXPECT_EQ(sdk_._quorin_request(id, QZCA_CHAT_TYPE_CS::qzca_chat_via_text, bytes, 2, context), 0);
}

// A handler that throws at the recognize event: the handler after it is skipped for that
// raise, the vendor library gets false (the stand-in stops the request), and nothing
// unwinds into it. Later raises call both handlers again.
TEST_F(HostProgram, AnEscapingFailureSkipsTheRestOfThatRaiseAndTheVendorGetsFalse) {
  answer_ = [](const RequestEvent& e) -> bool {
    if (e.event == E::qzca_event_on_recognize &&
        e.response->Getrequest_text() == String(u"throw, please")) {
      throw std::runtime_error("a host handler failed");
    }
    return true;
  };
  Recorder<E> second;
  Subscription after =
      subscribe(&ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
                [&](String, E event, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
                  second.add(event);
                  return true;
                });
  const auto [result, id] = send_text(sdk_, "throw, please");
  ASSERT_EQ(result, 0);
  const std::u16string stopping = id + u": event 4, host answered false: stopping";
  ASSERT_TRUE(log_lines_.wait([&](const auto& lines) {
    return std::find(lines.begin(), lines.end(), stopping) != lines.end();
  }));
  EXPECT_EQ(second.values(), (std::vector<E>{E::qzca_event_on_request_start}))
      << "the second handler missed the raise that failed";
  const auto [later_result, later] = send_text(sdk_, "hello again");
  ASSERT_EQ(later_result, 0);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, later); }));
  // The second handler runs after the fixture's in each raise: wait for it to see the idle
  // event too, so that it is done before `second` goes out of scope.
  EXPECT_TRUE(second.wait([](const auto& all) { return all.back() == E::qzca_event_on_idle; }));
}

// Requests in flight when the device is released: once _device_uninit has returned, none of
// them reaches a handler again, through a whole later session; the logout came before the
// return.
TEST_F(HostProgram, NoHandlerRunsForASessionAfterDeviceUninitReturns) {
  Recorder<int32_t> logouts;
  Subscription logout = subscribe(&ClassDeviceSDK::add_callBackOnLogOutComplete,
                                  &ClassDeviceSDK::remove_callBackOnLogOutComplete,
                                  [&](int32_t code) { logouts.add(code); });
  std::set<std::u16string> released_ids;
  for (int i = 0; i < 4; ++i) {
    const auto [result, id] = send_text(sdk_, "in flight " + std::to_string(i));
    ASSERT_EQ(result, 0);
    released_ids.insert(id);
  }
  ASSERT_EQ(sdk_._device_uninit(), 0);
  EXPECT_EQ(logouts.size(), 1u) << "the logout is reported before _device_uninit returns";
  const size_t at_release = events_.size();

  start();
  const auto [result, later] = send_text(sdk_, "the next session");
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(events_.wait([&](const auto& all) { return ended(all, later); }));
  const std::vector<RequestEvent> all = events_.values();
  for (size_t i = at_release; i < all.size(); ++i) {
    EXPECT_EQ(released_ids.count(all[i].voice_id), 0u)
        << "event " << static_cast<int>(all[i].event) << " of a released request";
  }
  EXPECT_EQ(logouts.size(), 1u);
}

// The vendor interface has no function that takes a picture: the avatar's path goes to the
// nickname function, so on the stand-in it becomes the device's name and comes back as a
// nickname update.
TEST_F(HostProgram, TheAvatarPathGoesToTheNicknameFunction) {
  Recorder<std::u16string> nicknames;
  Subscription on_nickname = subscribe(&ClassDeviceSDK::add_callBackOnNicknameUpdate,
                                       &ClassDeviceSDK::remove_callBackOnNicknameUpdate,
                                       [&](int32_t code, String nickname) {
                                         if (code == 0)
                                           nicknames.add(std::u16string(nickname.view()));
                                       });
  ASSERT_EQ(sdk_._device_update_device_avatar(u"pictures/me.jpg"), 0);
  ASSERT_TRUE(nicknames.wait_for_count(1));
  EXPECT_EQ(nicknames.values()[0], u"pictures/me.jpg");
  auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();
  ASSERT_EQ(sdk_._device_get_device_profile(profile), 0);
  EXPECT_EQ(profile->Getdevice_name(), String(u"pictures/me.jpg"));
  EXPECT_EQ(sdk_._device_update_device_avatar(String()), result::kMissingArgument);
}

}  // namespace
}  // namespace corvane::e2e
