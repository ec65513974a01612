// Subscriptions end themselves: they remove exactly the copy they added, when destroyed,
// reset or moved over, and never a handler of the host's that merely looks the same.
#include "corvane/facade/subscription.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include "corvane/facade/class_device_sdk.h"

namespace corvane {
namespace {

// Raises callBackOnLoginComplete as the vendor library's login would.
void raise() { ClassDeviceSDK::on_login_complete(0); }

Subscription counting(int& calls) {
  return subscribe(&ClassDeviceSDK::add_callBackOnLoginComplete,
                   &ClassDeviceSDK::remove_callBackOnLoginComplete, [&calls](int32_t) { ++calls; });
}

TEST(Subscription, EndsWhenDestroyedOrResetAndASecondResetDoesNothing) {
  int calls = 0;
  {
    Subscription s = counting(calls);
    EXPECT_TRUE(s.active());
    raise();
    EXPECT_EQ(calls, 1);
  }
  raise();
  EXPECT_EQ(calls, 1) << "destroyed";

  Subscription s = counting(calls);
  raise();
  s.reset();
  EXPECT_FALSE(s.active());
  s.reset();
  raise();
  EXPECT_EQ(calls, 2) << "reset";
}

TEST(Subscription, MovesCarryTheOneAdditionAlong) {
  int first = 0;
  int second = 0;
  Subscription a = counting(first);
  Subscription b(std::move(a));
  EXPECT_FALSE(a.active());  // NOLINT(bugprone-use-after-move): moved-from is inactive
  a.reset();
  raise();
  EXPECT_EQ(first, 1) << "the moved-from subscription removed nothing";

  Subscription c = counting(second);
  c = std::move(b);  // c's own handler goes, b's comes along
  raise();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);

  Subscription& alias = c;
  c = std::move(alias);
  raise();
  EXPECT_EQ(first, 3) << "moving onto itself keeps the subscription";
  c.reset();
  raise();
  EXPECT_EQ(first, 3);
}

TEST(Subscription, RemovesItsOwnCopyAndNeverTheHostsLookAlike) {
  std::atomic<int> calls{0};
  auto make = [&calls] { return [&calls](int32_t) { ++calls; }; };
  // The host's own handler, made from a lambda with the same code as the subscription's.
  const CallBackOnLoginComplete own = make();
  ClassDeviceSDK::add_callBackOnLoginComplete(own);
  {
    Subscription s = subscribe(&ClassDeviceSDK::add_callBackOnLoginComplete,
                               &ClassDeviceSDK::remove_callBackOnLoginComplete, make());
    raise();
    EXPECT_EQ(calls, 2);
  }
  raise();
  EXPECT_EQ(calls, 3) << "the host's handler is still there";

  // One handler subscribed twice is two additions, each ended by its own subscription.
  Subscription again = subscribe(&ClassDeviceSDK::add_callBackOnLoginComplete,
                                 &ClassDeviceSDK::remove_callBackOnLoginComplete, own);
  raise();
  EXPECT_EQ(calls, 5);
  again.reset();
  raise();
  EXPECT_EQ(calls, 6);
  ClassDeviceSDK::remove_callBackOnLoginComplete(own);
  raise();
  EXPECT_EQ(calls, 6);
}

}  // namespace
}  // namespace corvane
