// A vendor log line becomes a record: the level as given, the tag, file and function as the
// vendor's bytes (also those above 0x7F), the text decoded from UTF-8.
#include "corvane/session/log.h"

#include <gtest/gtest.h>

#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/session/to_string.h"

namespace corvane {
namespace {

TEST(SubscribeLog, EachLineIsARecordWithTheVendorsBytesUntilTheSubscriptionEnds) {
  std::vector<LogRecord> seen;
  Subscription logging = subscribe_log([&](const LogRecord& r) { seen.push_back(r); });
  ClassDeviceSDK::on_device_log(4, "req\xE4", "stand_in.cc", 561, "StandIn::request",
                                "caf\xC3\xA9 \xE4\xB8\xAD");
  ClassDeviceSDK::on_device_log(9, nullptr, nullptr, -1, nullptr, nullptr);
  logging.reset();
  ClassDeviceSDK::on_device_log(1, "gone", "x.cc", 1, "f", "after the subscription");

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].level, LogLevel::debug);
  EXPECT_EQ(seen[0].tag, "req\xE4");
  EXPECT_EQ(seen[0].file, "stand_in.cc");
  EXPECT_EQ(seen[0].line, 561);
  EXPECT_EQ(seen[0].function, "StandIn::request");
  EXPECT_EQ(seen[0].text, "caf\xC3\xA9 \xE4\xB8\xAD");
  // A level without a name keeps its number; null strings are empty.
  EXPECT_EQ(static_cast<int32_t>(seen[1].level), 9);
  EXPECT_EQ(to_string(seen[1].level), "LogLevel(9)");
  EXPECT_TRUE(seen[1].tag.empty() && seen[1].file.empty() && seen[1].function.empty() &&
              seen[1].text.empty());
}

}  // namespace
}  // namespace corvane
