// Subscriptions and the contained-failure observer of the C interface, raised through the
// static handlers and entry points of ClassDeviceSDK the way the vendor library raises them:
// user_data comes back, strings and lent handles arrive as the header says, a subscription
// ends itself from inside its callback, and none is called once corvane_unsubscribe has
// returned on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "corvane/c/corvane.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

// One record of what a callback saw, handed over as user_data by three of the tests below. The
// count is atomic because one of them raises from several threads at once; the plain fields are
// written only in tests that raise on their own thread. A null self tells the status callback to
// leave its subscription alone.
struct Seen {
  std::atomic<int> calls{0};
  int32_t value = 0;
  std::u16string text;
  bool absent = false;
  corvane_response* kept = nullptr;
  corvane_subscription* self = nullptr;
};

TEST(CInterfaceEvents, UserDataValuesAndStringsArriveAsGiven) {
  Seen seen;
  corvane_subscription* subscription = nullptr;
  ASSERT_EQ(corvane_subscribe_nickname_update(
                &subscription,
                [](void* user_data, int32_t error_code, const uint16_t* nickname, size_t length) {
                  auto* s = static_cast<Seen*>(user_data);
                  s->value = error_code;
                  // Noted apart from the text, since a null pointer with length 0 would leave the
                  // same empty string as an empty nickname.
                  s->absent = nickname == nullptr;
                  s->text.assign(reinterpret_cast<const char16_t*>(nickname), length);
                  ++s->calls;
                },
                &seen),
            CORVANE_OK);
  // The vendor length says 1 although the text has two bytes, so the two-unit result can only come
  // from reading up to the zero byte. Byte 0xE4 is -28 as a signed char, which widens to 0xFFE4.
  QuorinCallback::on_nickname_update(5010, "A\xE4", 1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.value, 5010);
  EXPECT_FALSE(seen.absent);
  EXPECT_EQ(seen.text, u"A\uFFE4");  // byte by byte; the length argument is not read
  EXPECT_EQ(corvane_unsubscribe(subscription), CORVANE_OK);
  // Raised again after the subscription has ended; the count has to stay at 1.
  QuorinCallback::on_nickname_update(0, "B", 1);
  EXPECT_EQ(seen.calls, 1);
}

TEST(CInterfaceEvents, ALentResponseLivesForTheCallOrAsLongAsItIsRetained) {
  struct Case {
    const char* name;
    int32_t answer;
    bool retain;
  } cases[] = {{"answers false, lets go", 0, false}, {"answers true, keeps it", 1, true}};
  for (const Case& c : cases) {
    struct State {
      const Case* c;
      corvane_response* seen = nullptr;
      // Starts at -1 so that a callback that never ran is not taken for the idle event, which is
      // what the zero-initialised vendor event arrives as.
      int32_t event = -1;
    } state{&c};
    corvane_subscription* subscription = nullptr;
    ASSERT_EQ(corvane_subscribe_request(
                  &subscription,
                  [](void* user_data, const uint16_t*, size_t, int32_t event,
                     corvane_response* response, const uint16_t*, size_t, uint32_t) -> int32_t {
                    auto* s = static_cast<State*>(user_data);
                    // Kept past the callback in both cases on purpose: the read after the raise
                    // shows whether the handle still works.
                    s->seen = response;
                    s->event = event;
                    // The handle is only lent, so the reference has to be taken before the
                    // callback returns.
                    if (s->c->retain) corvane_response_retain(response);
                    return s->c->answer;
                  },
                  &state),
              CORVANE_OK);
    const bool answer =
        QuorinCallback::on_request_callback("req-1", sdk::_quorin_event{}, nullptr, "{}", 2);
    EXPECT_EQ(answer, c.answer != 0) << c.name;
    EXPECT_EQ(state.event, CORVANE_EVENT_ON_IDLE) << c.name;
    int32_t code = -1;
    // Only the status counts here. A handle that was not retained must be reported as released,
    // even though its pointer is still at hand.
    const int32_t read = corvane_response_get_error_code(&code, state.seen);
    if (c.retain) {
      EXPECT_EQ(read, CORVANE_OK) << c.name;
      // Gives back the reference taken inside the callback.
      EXPECT_EQ(corvane_response_release(state.seen), CORVANE_OK) << c.name;
    } else {
      EXPECT_EQ(read, CORVANE_RELEASED_HANDLE) << c.name;
    }
    EXPECT_EQ(corvane_unsubscribe(subscription), CORVANE_OK) << c.name;
  }
}

TEST(CInterfaceEvents, ACallbackEndsItsOwnSubscriptionAndTheRestOfTheRaiseGoesOn) {
  Seen first, second;
  // Captures nothing, so it converts to the plain function pointer the C interface takes and can
  // serve both subscriptions; user_data tells them apart.
  auto on_status = [](void* user_data, int32_t) {
    auto* s = static_cast<Seen*>(user_data);
    if (++s->calls == 1 && s->self != nullptr) {
      // Runs while this very subscription is being called, so the unsubscribe must not wait for
      // the running callback to finish, or the thread would wait for itself.
      EXPECT_EQ(corvane_unsubscribe(s->self), CORVANE_OK);
    }
  };
  // The handle is written straight into the record the callback reads, so it is there before the
  // first raise.
  ASSERT_EQ(corvane_subscribe_net_status_change(&first.self, on_status, &first), CORVANE_OK);
  corvane_subscription* other = nullptr;
  ASSERT_EQ(corvane_subscribe_net_status_change(&other, on_status, &second), CORVANE_OK);
  // The first raise reaches both and ends the first subscription; the second raise reaches only
  // the other, giving counts of 1 and 2.
  QuorinCallback::on_net_status_changed(1);
  QuorinCallback::on_net_status_changed(2);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);
  EXPECT_EQ(corvane_unsubscribe(other), CORVANE_OK);
}

// Vendor threads raise without pause while the test thread unsubscribes and frees user_data
// at once (AddressSanitizer sees any later touch of it): no call may follow.
TEST(CInterfaceEvents, NoCallAfterUnsubscribeReturnsOnAnotherThread) {
  // Repeated because each round catches the vendor threads at a different point of the callback.
  for (int round = 0; round < 20; ++round) {
    auto seen = std::make_unique<Seen>();
    std::atomic<bool> stop{false};
    corvane_subscription* subscription = nullptr;
    ASSERT_EQ(corvane_subscribe_login_complete(
                  &subscription,
                  [](void* user_data, int32_t) {
                    // Touches user_data before and after a pause; callbacks run on several
                    // threads at once, so only atomically.
                    auto* s = static_cast<Seen*>(user_data);
                    // Two counts with a yield between them widen the window: an unsubscribe that
                    // lands in the gap has to wait for the second count before user_data may go.
                    ++s->calls;
                    std::this_thread::yield();
                    ++s->calls;
                  },
                  seen.get()),
              CORVANE_OK);
    std::vector<std::thread> vendor;
    for (int t = 0; t < 3; ++t) {
      vendor.emplace_back([&] {
        while (!stop) QuorinCallback::on_login_complete(7);
      });
    }
    while (seen->calls < 100) std::this_thread::yield();
    // By now the count has reached 100, two per call, so the raises are well under way when the
    // subscription ends.
    ASSERT_EQ(corvane_unsubscribe(subscription), CORVANE_OK);
    seen.reset();
    // The vendor threads go on raising for a while after the record is freed, which gives a late
    // call the chance to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
    // The threads read stop by reference, so they must end before it goes out of scope.
    for (std::thread& t : vendor) t.join();
  }
}

TEST(CInterfaceEvents, TheObserverHearsOfAContainedFailureWithItsUserData) {
  struct Heard {
    int calls = 0;
    std::string event, message;
  } heard;
  ASSERT_EQ(corvane_set_contained_failure_observer(
                [](void* user_data, const char* event, const char* message) {
                  auto* h = static_cast<Heard*>(user_data);
                  ++h->calls;
                  h->event = event;
                  // Assigning a null pointer to a std::string is undefined, so a missing message
                  // is recorded as a visible marker.
                  h->message = message != nullptr ? message : "(null)";
                },
                &heard),
            CORVANE_OK);
  {
    testing::Scoped<CallBackOnLogOutComplete> thrower(
        &ClassDeviceSDK::add_callBackOnLogOutComplete,
        &ClassDeviceSDK::remove_callBackOnLogOutComplete,
        [](int32_t) { throw std::runtime_error("host handler broke"); });
    // The handler's exception must not come out of this call; it reaches the observer as the
    // event's name and the exception's what() text.
    QuorinCallback::on_logout_complete(0);
  }
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.event, "callBackOnLogOutComplete");
  EXPECT_EQ(heard.message, "host handler broke");
  // The observer holds a pointer to a local of this test, so it is cleared before that local is
  // gone.
  ASSERT_EQ(corvane_set_contained_failure_observer(nullptr, nullptr), CORVANE_OK);
}

}  // namespace
}  // namespace corvane
