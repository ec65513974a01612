// What the tracing vendor library adds to a callback on the vendor's thread: the same host
// function called directly (untraced, the peer) and through the tracing library's entry point,
// which copies the crossing's values and hands them to the background writer: a log line and a
// login on one and on four threads, and a response of 10 resources. The stalled-writer case
// shows that a vendor thread never waits for the writer: with the writer held up on purpose,
// the pushes stay as fast and the records that do not fit are dropped (counted).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "corvane/sdk/quorin_sdk.h"
#include "trace/callbacks.h"
#include "trace/tracer.h"
#include "trace/writer.h"

namespace corvane::trace {
namespace {

namespace sdk = corvane::sdk;

std::atomic<long> g_sink{0};

std::int32_t host_log(std::int32_t level, const char*, const char*, std::int32_t, const char*,
                      const char* data) {
  if (level < 0 || data == nullptr) g_sink.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void host_login(std::int32_t error_code) {
  if (error_code < 0) g_sink.fetch_add(1, std::memory_order_relaxed);
}

// The tracing library writes to a file of its own in the temporary folder. It is started here,
// before any benchmark's timing begins, whichever traced benchmark runs first: starting opens
// the file, and the first pass timed would otherwise take all of that, leaving the benchmark
// to settle on one callback a repetition.
void enable_tracing() {
  static const bool done = [] {
    const auto path = std::filesystem::temp_directory_path() / "corvane_trace_bench.jsonl";
    std::filesystem::remove(path);  // what an earlier run left, which can be large
    setenv("QUORIN_TRACE_FILE", path.string().c_str(), 1);
    return Tracer::get() != nullptr;
  }();
  if (!done) std::fprintf(stderr, "trace_bench: tracing did not start\n");
}

// A traced benchmark runs this many crossings a thread, from an empty buffer: fewer than the
// writer's bound holds, so that every crossing is kept and each pays for all of its recording
// (a crossing that the bound drops costs its thread all but the last copy). Running freely,
// the benchmark's threads would make records faster than one writer can write them.
constexpr benchmark::IterationCount kKept = 10000;

// Runs a traced benchmark's loop and reports the share of its crossings that the writer's bound
// dropped.
template <class Loop>
void traced(benchmark::State& state, Loop&& loop) {
  enable_tracing();
  Tracer::get()->flush();
  const std::uint64_t before = Tracer::get()->dropped();
  loop();
  if (state.thread_index() == 0) {
    const auto crossings = static_cast<double>(state.iterations()) * state.threads();
    state.counters["dropped_share"] =
        static_cast<double>(Tracer::get()->dropped() - before) / crossings;
  }
}

constexpr char kLine[] = "quorin_request req-1-12: kind 1, 18 bytes, answering with chat";

void log_through(benchmark::State& state, sdk::device_log_func f) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);  // a real call through a pointer, as the vendor library makes
    benchmark::DoNotOptimize(f(3, "request", "stand_in.cc", 412, "StandIn::request", kLine));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LogCallbackUntraced(benchmark::State& state) { log_through(state, &host_log); }
BENCHMARK(BM_LogCallbackUntraced)->Repetitions(5)->ThreadRange(1, 4)->UseRealTime();

void BM_LogCallbackTraced(benchmark::State& state) {
  traced(state, [&] { log_through(state, wrap_log(&host_log)); });
}
BENCHMARK(BM_LogCallbackTraced)
    ->Iterations(kKept)
    ->Repetitions(5)
    ->ThreadRange(1, 4)
    ->UseRealTime();

void login_through(benchmark::State& state, sdk::device_login_func f) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    f(i++ & 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LoginCallbackUntraced(benchmark::State& state) { login_through(state, &host_login); }
BENCHMARK(BM_LoginCallbackUntraced)->Repetitions(5)->ThreadRange(1, 4)->UseRealTime();

void BM_LoginCallbackTraced(benchmark::State& state) {
  sdk::_device_notify host{};
  host.on_login_complete = &host_login;
  traced(state, [&] { login_through(state, wrap_notify(host).on_login_complete); });
}
BENCHMARK(BM_LoginCallbackTraced)
    ->Iterations(kKept)
    ->Repetitions(5)
    ->ThreadRange(1, 4)
    ->UseRealTime();

bool host_response(const char* voice_id, sdk::_quorin_event, const char* state_info, const char*,
                   std::uint32_t) {
  if (voice_id == nullptr || state_info == nullptr) g_sink.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// A playlist answer of 10 songs, with texts of the lengths a service sends.
struct Playlist {
  static constexpr int kSongs = 10;
  std::string ids[kSongs];
  std::string urls[kSongs];
  sdk::_quorin_param_resource songs[kSongs]{};
  sdk::_quorin_param_res_group group{};
  sdk::_quorin_param_response response{};

  Playlist() {
    for (int i = 0; i < kSongs; ++i) {
      ids[i] = "song-" + std::to_string(100000 + i);
      urls[i] = "https://media.example.invalid/music/" + ids[i] + ".mp3?token=a1b2c3d4e5f6";
      songs[i].format = static_cast<sdk::_quorin_resource_format>(0);
      songs[i].id = ids[i].c_str();
      songs[i].content = urls[i].c_str();
      songs[i].offset = 0;
      songs[i].extend_buffer = "{\"duration\":215}";
    }
    group.resources = songs;
    group.resources_size = kSongs;
    response.skill_info = {"music", "skill.music.play", 2, {}};
    response.last_skill_info = {"chat", "skill.chat", 1, {}};
    std::strcpy(response.voice_id, "req-1-12");
    response.context.id = "ctx-1";
    response.request_text = "play some music";
    response.response_data = "{\"tts\":\"Here is some music\"}";
    response.intent_info = "{\"intent\":\"play\"}";
    response.resource_groups_size = 1;
    response.resource_groups = &group;
    response.rsp_text = "Here is some music";
  }
};

void response_through(benchmark::State& state, sdk::quorin_request_func f) {
  static const Playlist playlist;
  const char* record = reinterpret_cast<const char*>(&playlist.response);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(f("req-1-12", static_cast<sdk::_quorin_event>(5), record, "{}", 2));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ResponseCallbackUntraced(benchmark::State& state) {
  response_through(state, &host_response);
}
BENCHMARK(BM_ResponseCallbackUntraced)->Arg(10)->Repetitions(5)->UseRealTime();

void BM_ResponseCallbackTraced(benchmark::State& state) {
  sdk::_quorin_callback host{};
  host.on_request_callback = &host_response;
  traced(state, [&] { response_through(state, wrap_service(host).on_request_callback); });
}
BENCHMARK(BM_ResponseCallbackTraced)->Arg(10)->Iterations(kKept)->Repetitions(5)->UseRealTime();

// A writer whose sink does not return until the benchmark is over, as a disk that hangs.
void BM_PushToStalledWriter(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable released;
  bool stalled = true;
  std::atomic<long> written{0};
  auto* writer = new Writer(
      [&](std::string_view text) {
        std::unique_lock<std::mutex> hold(mutex);
        released.wait(hold, [&] { return !stalled; });
        written += static_cast<long>(text.size());
        return true;
      },
      Writer::Capacity{static_cast<std::size_t>(state.range(0)), std::size_t{64} << 20});
  const std::string line = "{\"v\":1,\"type\":\"callback\",\"name\":\"log_func\"}";
  std::uint64_t accepted = 0;
  for (auto _ : state) accepted += writer->push(line) ? 1 : 0;
  state.counters["accepted"] = static_cast<double>(accepted);
  state.counters["dropped"] = static_cast<double>(writer->dropped());
  {
    std::lock_guard<std::mutex> hold(mutex);
    stalled = false;
  }
  released.notify_all();
  delete writer;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushToStalledWriter)->Arg(65536)->Repetitions(5);

}  // namespace
}  // namespace corvane::trace

BENCHMARK_MAIN();
