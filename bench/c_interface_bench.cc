// What the C interface adds to the C++ one, each figure beside the C++ call it makes:
//   c/raise/c_subscription/...  a raise of callBackOnLoginComplete through the static handler
//                               with one C subscription (its call gate, then the function)
//   c/raise/cxx_handler/...     the same raise with one C++ handler; both at 1, 4 and 8
//                               raising threads (time: the wall time over every raise)
//   c/get/int32, c/get/string   a binder's gender, and its user name as a string handle read
//                               and released, against the C++ record's getters
//   c/create_release/binder     a binder handle made and released, against std::make_shared
// A raise through the gate takes no lock and writes nothing that other raising threads write,
// so its cost stays a small multiple of the C++ raise at every thread count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "corvane/c/corvane.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/subscription.h"

namespace corvane {
namespace {

std::atomic<long> g_sink{0};
void count(int32_t value) {
  if (value < 0) g_sink.fetch_add(1, std::memory_order_relaxed);  // never: keeps the call
}
void c_count(void*, int32_t value) { count(value); }

// The subscription lives for the whole run, shared by the benchmark's threads.
void BM_RaiseCSubscription(benchmark::State& state) {
  static corvane_subscription* const subscription = [] {
    corvane_subscription* s = nullptr;
    corvane_subscribe_login_complete(&s, c_count, nullptr);
    return s;
  }();
  benchmark::DoNotOptimize(subscription);
  int32_t i = 0;
  for (auto _ : state) ClassDeviceSDK::on_login_complete(++i);
}
BENCHMARK(BM_RaiseCSubscription)
    ->Name("c/raise/c_subscription")
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();

// Raises callBackOnLogOutComplete, an event of its own, so the C subscription is not in its list.
void BM_RaiseCxxHandler(benchmark::State& state) {
  static const Subscription* const subscription =
      new Subscription(subscribe(&ClassDeviceSDK::add_callBackOnLogOutComplete,
                                 &ClassDeviceSDK::remove_callBackOnLogOutComplete, &count));
  benchmark::DoNotOptimize(subscription);
  int32_t i = 0;
  for (auto _ : state) ClassDeviceSDK::on_logout_complete(++i);
}
BENCHMARK(BM_RaiseCxxHandler)
    ->Name("c/raise/cxx_handler")
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();

corvane_binder* a_binder() {
  static corvane_binder* const binder = [] {
    corvane_binder* b = nullptr;
    corvane_binder_create(&b);
    corvane_binder_set_user_name_utf8(b, "u_10001_alice", CORVANE_NUL_TERMINATED);
    return b;
  }();
  return binder;
}

void BM_GetInt(benchmark::State& state) {
  corvane_binder* binder = a_binder();
  int32_t gender = 0;
  for (auto _ : state) {
    corvane_binder_get_gender(&gender, binder);
    benchmark::DoNotOptimize(gender);
  }
}
BENCHMARK(BM_GetInt)->Name("c/get/int32");

void BM_GetString(benchmark::State& state) {
  corvane_binder* binder = a_binder();
  for (auto _ : state) {
    corvane_string* name = nullptr;
    const uint16_t* units = nullptr;
    size_t length = 0;
    corvane_binder_get_user_name(&name, binder);
    corvane_string_utf16(&units, &length, name);
    benchmark::DoNotOptimize(units);
    corvane_string_release(name);
  }
}
BENCHMARK(BM_GetString)->Name("c/get/string");

void BM_CxxGetInt(benchmark::State& state) {
  auto binder = std::make_shared<QZ_BINDER_INFO_CS>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(binder.get());
    int32_t gender = binder->Getgender();
    benchmark::DoNotOptimize(gender);
  }
}
BENCHMARK(BM_CxxGetInt)->Name("c/cxx/get/int32");

void BM_CxxGetString(benchmark::State& state) {
  auto binder = std::make_shared<QZ_BINDER_INFO_CS>();
  binder->Setuser_name(u"u_10001_alice");
  for (auto _ : state) {
    benchmark::DoNotOptimize(binder.get());
    String name = binder->Getuser_name();
    benchmark::DoNotOptimize(name.view().data());
  }
}
BENCHMARK(BM_CxxGetString)->Name("c/cxx/get/string");

void BM_CreateRelease(benchmark::State& state) {
  for (auto _ : state) {
    corvane_binder* binder = nullptr;
    corvane_binder_create(&binder);
    benchmark::DoNotOptimize(binder);
    corvane_binder_release(binder);
  }
}
BENCHMARK(BM_CreateRelease)->Name("c/create_release/binder");

void BM_CxxCreateRelease(benchmark::State& state) {
  for (auto _ : state) {
    auto binder = std::make_shared<QZ_BINDER_INFO_CS>();
    benchmark::DoNotOptimize(binder.get());
  }
}
BENCHMARK(BM_CxxCreateRelease)->Name("c/cxx/create_release/binder");

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
