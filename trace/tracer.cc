// The tracer opens its file once and writes a header record; on Linux the lines still buffered
// at process exit are written by a static object's destructor. A Windows DLL cannot wait for a
// thread while the process detaches it, so there the last lines are written by device_uninit
// (which flushes) or lost with the process.
#include "trace/tracer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "trace/records.h"

namespace corvane::trace {

struct Tracer::State {
  std::FILE* file = nullptr;
  std::unique_ptr<Writer> writer;
  std::atomic<std::uint64_t> seq{0};
  std::mutex handles_mutex;
  std::map<const void*, std::uint32_t> handles;
  std::uint32_t next_handle = 0;
};

namespace {

constexpr std::size_t kDefaultCapacity = 65536;

std::size_t capacity_setting() {
  const char* value = std::getenv("QUORIN_TRACE_BUFFER");
  if (value == nullptr || *value == '\0') return kDefaultCapacity;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(value, &end, 10);
  return *end == '\0' && n > 0 ? static_cast<std::size_t>(n) : kDefaultCapacity;
}

std::FILE* open_trace_file() {
  const char* path = std::getenv("QUORIN_TRACE_FILE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "quorinSDK trace: cannot write %s; tracing is off\n", path);
    return nullptr;
  }
  std::string header = "{\"v\":1,\"type\":\"header\",\"format\":\"corvane-trace\",\"library\":";
  append_text(header, std::getenv("QUORIN_TRACE_LIBRARY"));
  header += "}\n";
  std::fwrite(header.data(), 1, header.size(), file);
  std::fflush(file);
  return file;
}

std::atomic<std::uint32_t> g_threads{0};
std::atomic<Tracer*> g_made{nullptr};

}  // namespace

Tracer::Tracer(std::unique_ptr<State> state)
    : state_(std::move(state)), start_(std::chrono::steady_clock::now()) {}

Tracer* Tracer::get() {
  static Tracer* const tracer = []() -> Tracer* {
    std::FILE* file = open_trace_file();
    if (file == nullptr) return nullptr;
    auto state = std::make_unique<State>();
    state->file = file;
    state->writer = std::make_unique<Writer>(
        [file](std::string_view text) {
          std::fwrite(text.data(), 1, text.size(), file);
          std::fflush(file);
        },
        capacity_setting());
    auto* made = new Tracer(std::move(state));
    g_made = made;
    return made;
  }();
  return tracer;
}

std::uint64_t Tracer::next_seq() { return ++state_->seq; }

void Tracer::write(std::string line) { state_->writer->push(std::move(line)); }

void Tracer::flush() { state_->writer->flush(); }

std::uint32_t Tracer::thread_number() {
  thread_local const std::uint32_t number = ++g_threads;
  return number;
}

std::uint32_t Tracer::add_handle(const void* handle) {
  if (handle == nullptr) return 0;
  std::lock_guard<std::mutex> hold(state_->handles_mutex);
  return state_->handles[handle] = ++state_->next_handle;
}

std::uint32_t Tracer::handle(const void* handle) {
  std::lock_guard<std::mutex> hold(state_->handles_mutex);
  const auto it = state_->handles.find(handle);
  return it != state_->handles.end() ? it->second : 0;
}

void Tracer::remove_handle(const void* handle) {
  std::lock_guard<std::mutex> hold(state_->handles_mutex);
  state_->handles.erase(handle);
}

#if !defined(_WIN32)
namespace {
struct FlushAtExit {
  ~FlushAtExit() {
    if (Tracer* tracer = g_made.load()) tracer->flush();
  }
} g_flush_at_exit;
}  // namespace
#endif

}  // namespace corvane::trace
