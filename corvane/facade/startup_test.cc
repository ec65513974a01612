// The one-time network start-up, in a process of its own: nothing may construct the class
// before the debug lines are captured.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"

namespace corvane {
namespace {

std::mutex g_lines_lock;
std::vector<std::string> g_lines;

void capture(const char* line) {
  std::lock_guard<std::mutex> hold(g_lines_lock);
  g_lines.emplace_back(line);
}

TEST(NetworkStartup, RunsOnceAcrossManyConcurrentConstructions) {
  platform::set_debug_sink(&capture);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([] {
      for (int j = 0; j < 10; ++j) ClassDeviceSDK sdk;
    });
  }
  for (auto& t : threads) t.join();
  ClassDeviceSDK again;
  platform::set_debug_sink(nullptr);

  EXPECT_EQ(platform::sockets_startup_count(), 1);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"The Winsock 2.2 dll was found okay\n"}));
}

}  // namespace
}  // namespace corvane
