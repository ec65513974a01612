// What decoding a whole file costs beside the plain copy it cannot beat: `_quorin_decode` and
// `_quorin_decode_video` of a 16 MiB and a 256 MiB file, each pass paired with a run of cp on
// the same file, in the same process and in turn, so that the ratio holds when the machine's
// speed drifts.
//
// The decoder is a no-op stand-in (the library's calls to it are routed to the __wrap_
// functions below), so the time measured is the library's own file handling. It checks that
// every chunk arrives with the size and offset the operation promises, and the benchmark
// fails if one does not, or if the output differs in size from the input.
//
// Each pass is also paired with a plain loop of 1 MiB read() and write() calls copying the
// same file, the floor for a pass that must hold every byte in memory of its own.
//
// Counters: `MiB_per_s`, `cp_MiB_per_s` and `loop_MiB_per_s` are the medians over the pairs,
// `ratio` the median of the pairs' cp time over decode time (1 is as fast as cp), `loop_ratio`
// the same for the read/write loop, `peak_rss_KiB` the highest
// resident memory of this process during a pass, and `rss_growth_KiB` the most a pass raised
// it above where it stood when the pass began. Both stay the same from 16 MiB to 256 MiB when
// memory does not grow with the file. The files live in a folder under the
// build tree, removed when the run ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/sdk/quorin_sdk.h"

namespace sdk = corvane::sdk;
namespace fs = std::filesystem;

namespace {

// What the no-op decoder saw in the current pass.
struct DecoderLog {
  uint64_t chunk = 0;        // the size every chunk but the last must have
  uint64_t next_offset = 0;  // where the next chunk must start
  uint64_t calls = 0;
  bool short_chunk_seen = false;  // a chunk shorter than `chunk` must be the last
  bool out_of_pattern = false;
  int live_decoders = 0;
};
DecoderLog g_decoder;
char g_handle;

}  // namespace

extern "C" sdk::quorin_decoder_handle __wrap_quorin_decoder_create(const char*, int32_t) {
  ++g_decoder.live_decoders;
  return reinterpret_cast<sdk::quorin_decoder_handle>(&g_handle);
}

extern "C" void __wrap_quorin_decoder_decode(sdk::quorin_decoder_handle handle, char* buffer,
                                             uint64_t len, uint64_t offset) {
  benchmark::DoNotOptimize(buffer);
  DecoderLog& log = g_decoder;
  if (handle != reinterpret_cast<sdk::quorin_decoder_handle>(&g_handle) ||
      offset != log.next_offset || len == 0 || len > log.chunk || log.short_chunk_seen) {
    log.out_of_pattern = true;
  }
  log.short_chunk_seen = len < log.chunk;
  log.next_offset = offset + len;
  ++log.calls;
}

extern "C" void __wrap_quorin_decoder_destroy(sdk::quorin_decoder_handle) {
  --g_decoder.live_decoders;
}

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

fs::path g_folder;  // this run's files
constexpr int64_t kSizesMiB[] = {16, 256};

fs::path input_of(int64_t mib) { return g_folder / ("input-" + std::to_string(mib) + "MiB"); }

// The input of `mib` MiB, written once per run: bytes with no period that lines up with a
// chunk or a page.
const fs::path& input_file(int64_t mib) {
  static std::vector<std::pair<int64_t, fs::path>> made;
  for (const auto& [size, path] : made) {
    if (size == mib) return path;
  }
  std::vector<char> block(1 << 20);
  uint32_t state = 12345;
  std::ofstream out(input_of(mib), std::ios::binary | std::ios::trunc);
  for (int64_t i = 0; i < mib; ++i) {
    for (char& c : block) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 16);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  made.emplace_back(mib, input_of(mib));
  return made.back().second;
}

// A value of /proc/self/status in KiB (VmRSS, VmHWM), 0 when it cannot be read.
double status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

// Starts the peak of resident memory (VmHWM) afresh from what is resident now.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Seconds that cp took to copy `from` to `to`; negative when it failed.
double time_cp(const fs::path& from, const fs::path& to) {
  const std::string in = from.string(), out = to.string();
  char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(in.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds that a plain loop of 1 MiB reads and writes took to copy `from` to a new `to`: the
// floor for a pass that must hold every byte in its own memory; negative when it failed.
double time_read_write_loop(const fs::path& from, const fs::path& to) {
  std::vector<char> block(1 << 20);
  const Clock::time_point start = Clock::now();
  const int in = open(from.c_str(), O_RDONLY);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  while (ok) {
    const ssize_t n = read(in, block.data(), block.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write(out, block.data(), static_cast<size_t>(n)) == n;
  }
  if (in >= 0) close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  return ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

using Operation = int32_t (ClassDeviceSDK::*)(const String&, const String&, const String&);

// `chunk` and `decoded` are what the operation promises: the size of every chunk but the
// last, and how many bytes from the start of the file reach the decoder.
void run_decode(benchmark::State& state, Operation operation, uint64_t chunk, uint64_t decoded) {
  const int64_t mib = state.range(0);
  const fs::path& input = input_file(mib);
  const fs::path output = g_folder / "decoded", copied = g_folder / "copied",
                 looped = g_folder / "looped";
  const String key(u"media-key"), org(input.u16string()), dest(output.u16string());
  const uint64_t bytes = static_cast<uint64_t>(mib) << 20;
  ClassDeviceSDK sdk;

  // One pair not counted, so that neither the page cache nor first-time costs of this process
  // (code paged in, the runtime's own buffers) land in the figures.
  fs::remove(output);
  g_decoder = DecoderLog{.chunk = chunk};
  if ((sdk.*operation)(key, org, dest) != 1 || time_cp(input, copied) < 0 ||
      time_read_write_loop(input, looped) < 0) {
    state.SkipWithError("the warm-up pass failed");
    return;
  }

  std::vector<double> decode_seconds, cp_seconds, loop_seconds, ratios, loop_ratios;
  double peak = 0, growth = 0;
  for (auto _ : state) {
    fs::remove(output);
    g_decoder = DecoderLog{.chunk = chunk};
    reset_peak_rss();
    const double rss_before = status_kib("VmRSS");
    const Clock::time_point start = Clock::now();
    const int32_t result = (sdk.*operation)(key, org, dest);
    const double decode = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(decode);
    const double pass_peak = status_kib("VmHWM");
    peak = std::max(peak, pass_peak);
    growth = std::max(growth, pass_peak - rss_before);

    const DecoderLog seen = g_decoder;
    if (result != 1 || fs::file_size(output) != bytes || seen.out_of_pattern ||
        seen.next_offset != std::min(bytes, decoded) || seen.live_decoders != 0) {
      state.SkipWithError("the pass failed, or its chunks left the promised pattern");
      return;
    }
    // Outside the measured time, which is the pass's alone.
    fs::remove(copied);
    const double cp = time_cp(input, copied);
    if (cp < 0) {
      state.SkipWithError("cp failed");
      return;
    }
    fs::remove(looped);
    const double loop = time_read_write_loop(input, looped);
    if (loop < 0) {
      state.SkipWithError("the read/write loop failed");
      return;
    }
    decode_seconds.push_back(decode);
    cp_seconds.push_back(cp);
    loop_seconds.push_back(loop);
    ratios.push_back(cp / decode);
    loop_ratios.push_back(loop / decode);
  }
  state.counters["MiB_per_s"] = static_cast<double>(mib) / median(decode_seconds);
  state.counters["cp_MiB_per_s"] = static_cast<double>(mib) / median(cp_seconds);
  state.counters["ratio"] = median(ratios);
  state.counters["loop_MiB_per_s"] = static_cast<double>(mib) / median(loop_seconds);
  state.counters["loop_ratio"] = median(loop_ratios);
  state.counters["peak_rss_KiB"] = peak;
  state.counters["rss_growth_KiB"] = growth;
  state.counters["decoder_calls"] = static_cast<double>(g_decoder.calls);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  fs::remove(output);
  fs::remove(copied);
  fs::remove(looped);
}

void BM_Decode(benchmark::State& state) {
  run_decode(state, &ClassDeviceSDK::_quorin_decode, 4800, UINT64_MAX);
}
void BM_DecodeVideo(benchmark::State& state) {
  run_decode(state, &ClassDeviceSDK::_quorin_decode_video, 4096, 131072);
}

// Pairs enough to give a steady median without the 256 MiB runs taking minutes.
BENCHMARK(BM_Decode)->ArgName("MiB")->Arg(kSizesMiB[0])->Iterations(21)->UseManualTime();
BENCHMARK(BM_Decode)->ArgName("MiB")->Arg(kSizesMiB[1])->Iterations(7)->UseManualTime();
BENCHMARK(BM_DecodeVideo)->ArgName("MiB")->Arg(kSizesMiB[0])->Iterations(21)->UseManualTime();
BENCHMARK(BM_DecodeVideo)->ArgName("MiB")->Arg(kSizesMiB[1])->Iterations(7)->UseManualTime();

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string folder = (fs::path(CORVANE_BENCH_SCRATCH) / "decode-bench-XXXXXX").string();
  fs::create_directories(CORVANE_BENCH_SCRATCH);
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("decode_bench: no scratch folder");
    return 1;
  }
  corvane::g_folder = folder;
  // Written before any benchmark runs, so that what writing them costs the process's memory
  // is not counted in the first benchmark that needs each.
  for (const int64_t mib : corvane::kSizesMiB) corvane::input_file(mib);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(corvane::g_folder, ignored);
  fs::remove(CORVANE_BENCH_SCRATCH, ignored);  // only when no other run is using it
  return 0;
}
