// Handlers made in the host program and compared inside the shared library: a free function,
// a member function bound to an object and copies of one lambda are each found again by an
// equal handler made later, so removing them works across the library boundary.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

std::atomic<int> free_calls{0};
void count_logout(int32_t) { ++free_calls; }

struct Counter {
  std::atomic<int> calls{0};
  void on_logout(int32_t) { ++calls; }
};

TEST(HandlerIdentity, EqualHandlersMadeInTheHostRemoveWhatWasAdded) {
  Counter counter;
  std::atomic<int> lambda_calls{0};
  const CallBackOnLogOutComplete lambda = [&](int32_t) { ++lambda_calls; };
  struct Case {
    const char* name;
    std::function<CallBackOnLogOutComplete()> make;  // a new handler, equal to the others
    std::function<int()> calls;
  } cases[] = {
      {"free function", [] { return CallBackOnLogOutComplete(&count_logout); },
       [] { return free_calls.load(); }},
      {"member function", [&] { return CallBackOnLogOutComplete(&counter, &Counter::on_logout); },
       [&] { return counter.calls.load(); }},
      {"copy of a lambda", [&] { return lambda; }, [&] { return lambda_calls.load(); }},
  };
  for (const Case& c : cases) {
    const int before = c.calls();
    ClassDeviceSDK::add_callBackOnLogOutComplete(c.make());
    ClassDeviceSDK::add_callBackOnLogOutComplete(c.make());
    ClassDeviceSDK::on_logout_complete(0);
    EXPECT_EQ(c.calls() - before, 2) << c.name;
    ClassDeviceSDK::remove_callBackOnLogOutComplete(c.make());
    ClassDeviceSDK::on_logout_complete(0);
    EXPECT_EQ(c.calls() - before, 3) << c.name;
    ClassDeviceSDK::remove_callBackOnLogOutComplete(c.make());
    ClassDeviceSDK::on_logout_complete(0);
    EXPECT_EQ(c.calls() - before, 3) << c.name << ": still registered";
  }
}

}  // namespace
}  // namespace corvane::e2e
