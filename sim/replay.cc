// The replay keeps the whole trace in memory. Each callback record belongs to the call that
// preceded it in the trace (by sequence number); when the host makes that call, its callbacks
// are played: at once for those inside the call on its thread, else posted to the strand of
// their recorded thread, due at their recorded distance from the call's start and never
// before the strand's previous callback, so each thread's order stays as recorded.
#include "sim/replay.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/replay_callbacks.h"
#include "sim/scheduler.h"
#include "sim/text.h"
#include "trace/records.h"
#include "trace/trace_file.h"

namespace corvane::sim {

namespace sdk = corvane::sdk;
using corvane::trace::number_of;
using corvane::trace::Record;
using corvane::trace::Value;

struct Replay::Session {
  corvane::trace::Trace trace;
  std::map<std::string, std::deque<std::size_t>> calls;       // by function, in trace order
  std::map<std::size_t, std::vector<std::size_t>> callbacks;  // by the call they follow

  std::mutex mutex;
  HostFunctions hosts;
  std::shared_ptr<Scheduler> scheduler;
  std::map<std::uint32_t, Scheduler::Clock::time_point> strand_due;
  int pending = 0;
  std::condition_variable idle;
  int divergences = 0;
  std::map<std::string, int> made;  // calls of each function the host has made
};

namespace {

std::string text(const Value& v) { return corvane::trace::text_value(v).value_or(""); }

Replay::Session* load(const char* path) {
  auto session = std::make_unique<Replay::Session>();
  if (!corvane::trace::read_trace_file(path, session->trace)) {
    std::fprintf(stderr, "replay: cannot read %s\n", path);
    std::exit(2);
  }
  for (const std::string& e : session->trace.errors)
    std::fprintf(stderr, "replay: %s\n", e.c_str());
  const auto& records = session->trace.records;
  std::optional<std::size_t> last_call;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].callback) {
      session->calls[records[i].name].push_back(i);
      last_call = i;
    } else if (last_call) {
      session->callbacks[*last_call].push_back(i);
    }
  }
  return session.release();
}

// The session is never destroyed (workers of a session the host did not release may still
// play at exit); its count is printed when the process ends.
Replay::Session* g_session = nullptr;

void report_at_exit() {
  std::size_t unmade = 0;
  int divergences = 0;
  {
    std::lock_guard<std::mutex> hold(g_session->mutex);
    for (const auto& [name, queue] : g_session->calls) unmade += queue.size();
    divergences = g_session->divergences;
  }
  std::fprintf(stderr, "replay: %d divergences, %zu recorded calls not made\n", divergences,
               unmade);
}

}  // namespace

Replay* Replay::get() {
  static Replay* const replay = []() -> Replay* {
    const char* path = std::getenv("QUORIN_SIM_REPLAY");
    if (path == nullptr || *path == '\0') return nullptr;
    g_session = load(path);
    std::atexit(report_at_exit);
    return new Replay(g_session);
  }();
  return replay;
}

namespace {

// The next recorded call of `name`, or null: a divergence, reported.
const Record* match(Replay::Session& s, const std::string& name) {
  std::lock_guard<std::mutex> hold(s.mutex);
  const int made = ++s.made[name];
  auto& queue = s.calls[name];
  if (queue.empty()) {
    ++s.divergences;
    std::fprintf(stderr, "replay divergence: %s call %d is not in the trace\n", name.c_str(), made);
    return nullptr;
  }
  const Record* r = &s.trace.records[queue.front()];
  queue.pop_front();
  return r;
}

// Plays the callbacks that follow `call`, `start` being when the host made it in this run.
void play_after(Replay::Session& s, const Record& call, Scheduler::Clock::time_point start) {
  const std::size_t index = static_cast<std::size_t>(&call - s.trace.records.data());
  const auto it = s.callbacks.find(index);
  if (it == s.callbacks.end()) return;
  for (std::size_t i : it->second) {
    const Record& cb = s.trace.records[i];
    const bool inside = cb.thread == call.thread && cb.ts_ns < call.ts_ns + call.dur_ns;
    if (inside) {
      HostFunctions hosts;
      {
        std::lock_guard<std::mutex> hold(s.mutex);
        hosts = s.hosts;
      }
      play_callback(cb, hosts);
      continue;
    }
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.scheduler) s.scheduler = std::make_shared<Scheduler>(4);
    auto due = start + std::chrono::nanoseconds(std::max<std::int64_t>(0, cb.ts_ns - call.ts_ns));
    auto& strand_due = s.strand_due[cb.thread];
    if (due < strand_due) due = strand_due;
    strand_due = due;
    ++s.pending;
    Replay::Session* session = &s;
    const bool posted = s.scheduler->post_at(cb.thread, due, [session, &cb] {
      HostFunctions hosts;
      {
        std::lock_guard<std::mutex> lock(session->mutex);
        hosts = session->hosts;
      }
      play_callback(cb, hosts);
      std::lock_guard<std::mutex> lock(session->mutex);
      if (--session->pending == 0) session->idle.notify_all();
    });
    if (!posted) --s.pending;
  }
}

// Matches a call, plays what follows it, and gives its record (null for a divergence).
const Record* replayed(Replay::Session& s, const std::string& name) {
  const auto start = Scheduler::Clock::now();
  const Record* r = match(s, name);
  if (r != nullptr) play_after(s, *r, start);
  return r;
}

std::int32_t code(const Record& r) { return static_cast<std::int32_t>(r.result.as_int()); }

void write_voice_id(const Record& r, char* voice_id) {
  if (voice_id != nullptr) write_id(voice_id, text(r.out["voice_id"]));
}

}  // namespace

std::optional<std::int32_t> Replay::set_log_func(sdk::device_log_func func) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.log = func;
  }
  const Record* r = replayed(*session_, "device_set_log_func");
  if (r == nullptr) return std::nullopt;
  return code(*r);
}

std::optional<std::int32_t> Replay::init(const sdk::_device_notify* notify) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.notify = notify != nullptr ? *notify : sdk::_device_notify{};
  }
  const Record* r = replayed(*session_, "device_init");
  if (r == nullptr) return std::nullopt;
  return code(*r);
}

std::optional<std::int32_t> Replay::uninit() {
  const Record* r = replayed(*session_, "device_uninit");
  if (r == nullptr) return std::nullopt;
  if (!Scheduler::on_worker()) {
    // Everything recorded before the release ended is played before it returns.
    std::shared_ptr<Scheduler> scheduler;
    {
      std::unique_lock<std::mutex> hold(session_->mutex);
      session_->idle.wait(hold, [&] { return session_->pending == 0; });
      scheduler = std::move(session_->scheduler);
      session_->strand_due.clear();
    }
    if (scheduler) scheduler->close();
  }
  return code(*r);
}

std::optional<std::int32_t> Replay::sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                                std::uint32_t* patch, std::uint32_t* build) {
  const Record* r = replayed(*session_, "device_get_sdk_version");
  if (r == nullptr) return std::nullopt;
  std::uint32_t* out[4] = {major, minor, patch, build};
  const char* names[4] = {"major", "minor", "patch", "build"};
  for (int i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = number_of<std::uint32_t>(r->out[names[i]]);
  }
  return code(*r);
}

std::optional<std::uint64_t> Replay::uin() {
  const Record* r = replayed(*session_, "device_get_uin");
  if (r == nullptr) return std::nullopt;
  return r->result.as_uint();
}

std::optional<std::int32_t> Replay::profile(sdk::_device_profile* out) {
  const Record* r = replayed(*session_, "device_get_device_profile");
  if (r == nullptr) return std::nullopt;
  if (out != nullptr && !r->out["profile"].is_null()) {
    *out = corvane::trace::profile_from(r->out["profile"]);
  }
  return code(*r);
}

std::optional<std::int32_t> Replay::binder_list(sdk::_device_binder_info* out,
                                                std::int32_t* count) {
  const Record* r = replayed(*session_, "device_get_binder_list");
  if (r == nullptr) return std::nullopt;
  const std::int32_t capacity = count != nullptr ? *count : 0;
  if (count != nullptr && r->out.has("count")) *count = number_of<std::int32_t>(r->out["count"]);
  if (out != nullptr) {
    const auto list = corvane::trace::binders_from(r->out["binders"]);
    for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(capacity); ++i) {
      out[i] = list[i];
    }
  }
  return code(*r);
}

std::optional<std::int32_t> Replay::service_start(const sdk::_quorin_callback* callback) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    if (callback != nullptr) session_->hosts.service = *callback;
  }
  const Record* r = replayed(*session_, "quorin_service_start");
  if (r == nullptr) return std::nullopt;
  return code(*r);
}

std::optional<std::int32_t> Replay::request(const char* name, char* voice_id) {
  const Record* r = match(*session_, name);
  if (r == nullptr) return std::nullopt;
  // The id is in the host's buffer before any callback that carries it.
  write_voice_id(*r, voice_id);
  play_after(*session_, *r, Scheduler::Clock::now());
  return code(*r);
}

std::optional<std::int32_t> Replay::request_cmd(char* voice_id,
                                                sdk::quorin_cmd_result_func callback) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.cmd = callback;
  }
  return request("quorin_request_cmd", voice_id);
}

std::optional<std::int32_t> Replay::upload_data(char* voice_id,
                                                sdk::quorin_upload_result_func callback) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.upload = callback;
  }
  return request("quorin_upload_data", voice_id);
}

std::optional<std::int32_t> Replay::plain(const char* name) {
  const Record* r = replayed(*session_, name);
  if (r == nullptr) return std::nullopt;
  return code(*r);
}

void Replay::decoder(const char* name) { replayed(*session_, name); }

}  // namespace corvane::sim
