/*
 * Starts the conversation service against a fake vendor library and checks what crosses the
 * boundary in both directions. On the way out, a result is queued in the fake, the service is
 * started, and the recorded call is read back. On the way in, the entry points the fake received
 * are called as the vendor library would call them, and host handlers count the arrivals. The fake
 * is shared by the tests, so each one begins by resetting it.
 */
#include <gtest/gtest.h>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#include "corvane/testing/scoped_handler.h"

namespace corvane {
namespace {

using testing::Bytes;
using testing::fake;
using testing::Scoped;

class ServiceStartTest : public ::testing::Test {
 protected:
  // The call counts checked below hold only if nothing is left over from an earlier test.
  void SetUp() override { fake().reset(); }
  ClassDeviceSDK sdk_;
};

// Called before any device start-up, and again: each call hands over the same two entry
// points, leaves the notify slots null and returns the vendor's own result.
TEST_F(ServiceStartTest, HandsOverBothEntryPointsEveryTimeAndPassesTheResult) {
  for (int32_t result : {0, 5002, -1}) {
    // Queued ahead of the call that is to return it.
    fake().push_result("quorin_service_start", result);
    EXPECT_EQ(sdk_._quorin_start_service(), result) << "result " << result;
    const testing::Call& c = fake().last("quorin_service_start");
    // The record that was passed was a local of _quorin_start_service and is gone by now, so this
    // reads what the fake kept.
    const auto callback = c.record<sdk::_quorin_callback>("callback");
    EXPECT_EQ(callback.on_request_callback, &QuorinCallback::on_request_callback)
        << "result " << result;
    EXPECT_EQ(callback.on_net_delay_callback, &QuorinCallback::on_net_delay_callback)
        << "result " << result;
    // Two null pointers of 8 bytes each make the 16 zero bytes.
    EXPECT_EQ(c.bytes("notify"), Bytes(16, 0)) << "result " << result;
  }
  EXPECT_EQ(fake().count("quorin_service_start"), 3u);
  EXPECT_EQ(fake().count("device_init"), 0u);
}

// The addresses handed over are the ones the vendor library then calls back through.
TEST_F(ServiceStartTest, TheHandedOverEntryPointsReachTheHostEvents) {
  sdk_._quorin_start_service();
  const sdk::_quorin_callback handed = fake().quorin_callback();
  int responses = 0;
  int delays = 0;
  Scoped<CallBackOnRequest> on_request(
      &ClassDeviceSDK::add_callBackOnRequest, &ClassDeviceSDK::remove_callBackOnRequest,
      [&](String id, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
        ++responses;
        // The comparison doubles as a check of the argument: the entry point is expected to return
        // true below, and this handler does so only if "v-1" arrived intact.
        return id == String(u"v-1");
      });
  Scoped<CallBackOnNetDelay> on_delay(&ClassDeviceSDK::add_callBackOnNetDelay,
                                      &ClassDeviceSDK::remove_callBackOnNetDelay,
                                      [&](String, uint64_t time) {
                                        ++delays;
                                        return time == 30;
                                      });
  EXPECT_TRUE(
      handed.on_request_callback("v-1", static_cast<sdk::_quorin_event>(0), nullptr, nullptr, 0));
  EXPECT_TRUE(handed.on_net_delay_callback("v-1", 30));
  EXPECT_EQ(responses, 1);
  EXPECT_EQ(delays, 1);
}

}  // namespace
}  // namespace corvane
