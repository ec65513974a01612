// Many host threads construct ClassDeviceSDK at the same moment while nothing has constructed
// it before, on the stand-in vendor library: the one-time network start-up runs exactly once,
// reports one line, and every instance reaches the vendor library. The start-up runs once per
// process, so each round races in a fresh process; this program links the library's objects
// to read the platform layer's start-up counter and debug lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/testing/latch.h"

namespace corvane::e2e {
namespace {

constexpr int kRounds = 4;
constexpr int kThreads = 24;

std::mutex g_lines_lock;
std::vector<std::string> g_lines;

void capture(const char* line) {
  std::lock_guard<std::mutex> hold(g_lines_lock);
  g_lines.emplace_back(line);
}

// Runs in a fresh process: all threads construct at once, then each asks the vendor library
// for its version. Returns the exit code, 0 when all is well, having said on stderr what is not.
int race_first_constructions() {
  platform::set_debug_sink(&capture);
  testing::Latch ready(kThreads);
  std::atomic<int> wrong_version{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ready.arrive_and_wait();
      ClassDeviceSDK sdk;
      if (sdk._device_get_sdk_version() != String(u"2.1.0.517")) ++wrong_version;
    });
  }
  for (auto& t : threads) t.join();
  platform::set_debug_sink(nullptr);

  int code = 0;
  if (const int startups = platform::sockets_startup_count(); startups != 1) {
    std::fprintf(stderr, "the network start-up ran %d times\n", startups);
    code = 1;
  }
  if (g_lines != std::vector<std::string>{"The Winsock 2.2 dll was found okay\n"}) {
    std::fprintf(stderr, "%zu debug lines:\n", g_lines.size());
    for (const auto& line : g_lines) std::fprintf(stderr, "  %s", line.c_str());
    code = 1;
  }
  if (wrong_version != 0) {
    std::fprintf(stderr, "%d instances read a wrong vendor version\n", wrong_version.load());
    code = 1;
  }
  return code;
}

TEST(StartupStress, ConcurrentFirstConstructionsStartTheNetworkOnce) {
  // Each round re-runs this program for the one statement, so nothing was constructed before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int round = 0; round < kRounds; ++round) {
    EXPECT_EXIT(std::exit(race_first_constructions()), ::testing::ExitedWithCode(0), "")
        << "round " << round;
  }
}

}  // namespace
}  // namespace corvane::e2e
