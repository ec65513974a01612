// What delivering a response costs: that the conversion costs the same per resource whether
// a response carries 1 resource or 10,000. Each benchmark delivers one native response with
// one group of n resources through the response entry point to one host handler that keeps
// nothing, so the time covers converting the record, raising the event and freeing the host
// records again, as when a host lets go of a response.
//
// Counters: `per_resource` is the time of one delivery divided by n (at small n the fixed
// part of the response dominates it); `marginal_per_resource` leaves that fixed part out: it
// is what each resource beyond the first adds, against the same response with one resource
// measured in the same run (for n = 1, against the response without resources). The two
// meet as n grows, and a constant marginal cost is what shows the conversion is linear.
// `allocs_per_resource` is computed the same way from the allocations, so the group's own
// list buffer, allocated once for all its resources, is not counted as a resource's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "corvane/facade/class_device_sdk.h"

namespace corvane {
namespace {

// A native response as a vendor library delivers a playlist: one group of n resources, each
// with an id, a URL and a few bytes of extra data, plus the response's own texts.
class NativePlaylist final {
 public:
  explicit NativePlaylist(size_t n) : ids_(n), urls_(n), resources_(n) {
    for (size_t i = 0; i < n; ++i) {
      ids_[i] = "res-" + std::to_string(100000 + i);
      urls_[i] = "https://media.example.com/tracks/" + std::to_string(100000 + i) + ".mp3";
      resources_[i] = {.format = static_cast<sdk::_quorin_resource_format>(0),
                       .reserved_4 = {},
                       .id = ids_[i].c_str(),
                       .content = urls_[i].c_str(),
                       .play_count = 1,
                       .reserved_28 = {},
                       .offset = i * 1000,
                       .extend_buffer = "{\"q\":1}"};
    }
    group_.resources = resources_.data();
    group_.resources_size = static_cast<uint32_t>(n);
    record_.skill_info = {.name = "music", .id = "skill-music-01", .type = 1, .reserved_20 = {}};
    record_.last_skill_info = record_.skill_info;
    std::strcpy(record_.voice_id, "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7a8b9c01");
    record_.context.id = "ctx-1";
    record_.request_text = "play some music";
    record_.response_data = "{\"playlist\":true}";
    record_.intent_info = "{\"intent\":\"play\"}";
    record_.resource_groups_size = 1;
    record_.resource_groups = &group_;
    record_.rsp_text = "Here is some music";
  }
  NativePlaylist(const NativePlaylist&) = delete;
  NativePlaylist& operator=(const NativePlaylist&) = delete;

  bool deliver() const {
    return QuorinCallback::on_request_callback(record_.voice_id, static_cast<sdk::_quorin_event>(5),
                                               reinterpret_cast<const char*>(&record_), "{}", 2);
  }

 private:
  std::vector<std::string> ids_;
  std::vector<std::string> urls_;
  std::vector<sdk::_quorin_param_resource> resources_;
  sdk::_quorin_param_res_group group_{};
  sdk::_quorin_param_response record_{};
};

// The host's handler: looks at the response and keeps nothing.
bool host_handler(String, QZCA_EVENT_CS, Ref<QZCA_PARAM_RESPONSE_CS> response, String, uint32_t) {
  return response->Getresource_groups()->count() == 1;
}

// Nanoseconds per delivery, over enough deliveries to last a few milliseconds.
double nanoseconds_per_delivery(const NativePlaylist& playlist) {
  using Clock = std::chrono::steady_clock;
  int times = 0;
  const auto start = Clock::now();
  auto elapsed = Clock::duration::zero();
  while (elapsed < std::chrono::milliseconds(20)) {
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(playlist.deliver());
    times += 100;
    elapsed = Clock::now() - start;
  }
  return std::chrono::duration<double, std::nano>(elapsed).count() / times;
}

void BM_Response(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  ClassDeviceSDK::add_callBackOnRequest(&host_handler);
  const NativePlaylist playlist(n);
  const size_t base_count = n > 1 ? 1 : 0;
  const NativePlaylist base(base_count);
  const double base_ns = nanoseconds_per_delivery(base);
  const double base_allocs = bench::allocations_per_call([&] { base.deliver(); });

  bool answer = true;
  const uint64_t allocs_before = bench::allocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) answer = playlist.deliver() && answer;
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  const auto iterations = static_cast<double>(state.iterations());
  const double ns = elapsed.count() / iterations;
  const double allocs = static_cast<double>(bench::allocations() - allocs_before) / iterations;
  ClassDeviceSDK::remove_callBackOnRequest(&host_handler);
  if (!answer) state.SkipWithError("the handler did not see the playlist");

  const auto count = static_cast<double>(n);
  state.counters["per_resource"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const auto added = static_cast<double>(n - base_count);
  state.counters["marginal_per_resource"] = (ns - base_ns) / added * 1e-9;
  state.counters["allocs_per_resource"] = (allocs - base_allocs) / added;
  state.counters["allocs_per_response"] = allocs;
}

BENCHMARK(BM_Response)->ArgName("resources")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
