// The tracer's writer opens the file on its own thread and writes a header record first; on
// Linux the lines still buffered at process exit are written by a static object's destructor.
// What cannot be written is said on stderr: the first failure by the file, and at each flush
// (device_uninit, the exit) how many lines were lost and whether the file stopped taking them. A
// Windows DLL cannot wait for a thread while the process detaches it, so there the last lines are
// written by device_uninit (which flushes) or lost with the process.
#include "trace/tracer.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "trace/records.h"
#include "trace/secrets.h"

namespace corvane::trace {

struct Tracer::State {
  std::unique_ptr<FileSink> file;
  std::unique_ptr<Writer> writer;
  std::mutex handles_mutex;
  std::map<const void*, std::uint32_t> handles;
  std::uint32_t next_handle = 0;
  std::mutex report_mutex;
  std::uint64_t reported_lost = 0;
  bool reported_stall = false;
};

namespace {

constexpr std::size_t kDefaultLines = 65536;
constexpr std::size_t kDefaultBytes = 64 * 1024 * 1024;

// A positive whole number from the environment, or `fallback`.
std::size_t setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(value, &end, 10);
  const bool whole = *end == '\0' && errno == 0 && n > 0 && *value != '-';
  return whole && n <= SIZE_MAX ? static_cast<std::size_t>(n) : fallback;
}

Values header_record() {
  Values header;
  header += R"({"v":1,"type":"header","format":"corvane-trace","library":)";
  append_text(header, std::getenv("QUORIN_TRACE_LIBRARY"));
  header += '}';
  return header;
}

// A record as the writer holds it: the mark of the secrets to redact, then the values.
std::string_view mark(const Secret* const& known) {
  return std::string_view(reinterpret_cast<const char*>(&known), sizeof known);
}

void format_record(std::string_view record, std::uint64_t seq, std::string& out) {
  const Secret* known;
  std::memcpy(&known, record.data(), sizeof known);
  append_json(out, record.substr(sizeof known), known, seq);
}

std::atomic<std::uint32_t> g_threads{0};
std::atomic<Tracer*> g_made{nullptr};

}  // namespace

Tracer::Tracer(std::unique_ptr<State> state)
    : state_(std::move(state)), start_(std::chrono::steady_clock::now()) {}

Tracer* Tracer::get() {
  static Tracer* const tracer = []() -> Tracer* {
    const char* path = std::getenv("QUORIN_TRACE_FILE");
    if (path == nullptr || *path == '\0') return nullptr;
    auto state = std::make_unique<State>();
    state->file = std::make_unique<FileSink>(path);
    FileSink* file = state->file.get();
    state->writer = std::make_unique<Writer>(
        [file](std::string_view text) { return file->write(text); },
        Writer::Capacity{setting("QUORIN_TRACE_BUFFER", kDefaultLines),
                         setting("QUORIN_TRACE_BUFFER_BYTES", kDefaultBytes)},
        &format_record);
    const Secret* known = known_secrets();
    state->writer->push(mark(known), header_record().data());
    auto* made = new Tracer(std::move(state));
    g_made = made;
    return made;
  }();
  return tracer;
}

Writer& Tracer::writer() { return *state_->writer; }

void Tracer::write(const Values& values, Writer::Start start) {
  const Secret* known = known_secrets();
  state_->writer->push(mark(known), values.data(), start);
}

std::uint64_t Tracer::dropped() const { return state_->writer->dropped(); }

void Tracer::flush() {
  const bool all = state_->writer->flush();
  std::lock_guard<std::mutex> hold(state_->report_mutex);
  const std::uint64_t lost = state_->writer->lost();
  const char* path = state_->file->path().c_str();
  if (lost > state_->reported_lost) {
    state_->reported_lost = lost;
    std::fprintf(stderr, "quorinSDK trace: %llu lines in all could not be written to %s\n",
                 static_cast<unsigned long long>(lost), path);
  }
  if (!all && !state_->reported_stall) {
    state_->reported_stall = true;
    std::fprintf(stderr,
                 "quorinSDK trace: %s has taken nothing for %lld ms; %llu lines still wait for "
                 "it, and the host goes on\n",
                 path, static_cast<long long>(Writer::kPatience.count()),
                 static_cast<unsigned long long>(state_->writer->waiting()));
  }
}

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
