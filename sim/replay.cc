// The replay keeps the whole trace in memory, each record as its line. Each callback record
// belongs to the call that preceded it in the trace (by sequence number); when the host makes
// that call, its callbacks are played: at once for those inside the call on its thread, else
// posted to the strand of their recorded thread, due at their recorded distance from the
// call's start and never before the strand's previous callback, so each thread's order stays
// as recorded. Every record is checked when the trace is read, with the same code that later
// rebuilds its values, so playing a record never meets a problem.
#include "sim/replay.h"

#include <algorithm>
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
#include "trace/secrets.h"
#include "trace/trace_file.h"

namespace corvane::sim {

namespace sdk = corvane::sdk;
using corvane::trace::Rebuild;
using corvane::trace::Record;
using corvane::trace::Value;
using Clock = Scheduler::Clock;

// The longest a callback is put off from its call (what a real session waits is seconds; a
// hostile trace's hours stay within the clock's range), and how long after device_uninit
// is called the replay still waits for a callback to come due.
constexpr auto kLongestDelay = std::chrono::hours(24);
constexpr auto kReleaseWait = std::chrono::seconds(5);

// Written as the tracing library writes a record's arguments, so that the two compare member
// for member.
std::string CallArgs::json() const {
  std::string out;
  corvane::trace::append_json(out, members_.data(), corvane::trace::known_secrets());
  out += '}';
  return out;
}

struct Replay::Session {
  corvane::trace::Trace trace;
  std::map<std::string, std::deque<std::size_t>> calls;       // by function, in trace order
  std::map<std::size_t, std::vector<std::size_t>> callbacks;  // by the call they follow

  struct Posted {
    Clock::time_point due;
    std::size_t record;
  };

  std::mutex mutex;
  HostFunctions hosts;
  std::shared_ptr<Scheduler> scheduler;
  std::map<std::uint32_t, Clock::time_point> strand_due;
  std::map<std::uint64_t, Posted> posted;  // callbacks handed to the workers, not yet played
  std::uint64_t next_post = 0;
  std::condition_variable played;
  int divergences = 0;
  std::map<std::string, int> made;  // calls of each function the host has made
  std::map<const void*, std::uint32_t> handles;
  std::uint32_t next_handle = 0;
};

namespace {

// What a vendor function returns.
enum class Returns { kCode, kUin, kHandle, kNothing };

const std::map<std::string, Returns>& functions() {
  static const std::map<std::string, Returns> kFunctions = {
      {"device_set_log_func", Returns::kCode},
      {"device_init", Returns::kCode},
      {"device_uninit", Returns::kCode},
      {"device_get_sdk_version", Returns::kCode},
      {"device_get_uin", Returns::kUin},
      {"device_refresh_dynamic_qr_code", Returns::kCode},
      {"device_get_device_profile", Returns::kCode},
      {"device_update_device_nickname", Returns::kCode},
      {"device_get_binder_list", Returns::kCode},
      {"device_erase_binders", Returns::kCode},
      {"device_erase_all_binders", Returns::kCode},
      {"device_handle_binder_verify_request", Returns::kCode},
      {"device_update_binder_alias", Returns::kCode},
      {"quorin_service_start", Returns::kCode},
      {"quorin_request", Returns::kCode},
      {"quorin_request_cancel", Returns::kCode},
      {"quorin_report_state", Returns::kCode},
      {"quorin_request_cmd", Returns::kCode},
      {"quorin_set_wordslist", Returns::kCode},
      {"quorin_upload_data", Returns::kCode},
      {"quorin_set_device_availability", Returns::kCode},
      {"quorin_enable_v2a", Returns::kCode},
      {"quorin_decoder_create", Returns::kHandle},
      {"quorin_decoder_decode", Returns::kNothing},
      {"quorin_decoder_destroy", Returns::kNothing},
  };
  return kFunctions;
}

// The out-values of a call as the host gets them, read from the record; the same code checks
// a record when the trace is read.
struct Answer {
  std::int32_t code = 0;
  std::uint64_t uin = 0;
  std::string voice_id;
  std::uint32_t version[4] = {};
  std::optional<sdk::_device_profile> profile;
  std::optional<std::int32_t> count;
  std::vector<sdk::_device_binder_info> binders;
};

Answer answer_of(const Record& r, const Value& json, Rebuild& b) {
  Answer a;
  const Value& result = json["result"];
  const Value& out = json["out"];
  switch (functions().at(r.name)) {
    case Returns::kCode:
      if (result.is_null()) b.fail("no result");
      a.code = b.number<std::int32_t>(result, "result");
      break;
    case Returns::kUin:
      a.uin = b.number<std::uint64_t>(result, "result");
      break;
    case Returns::kHandle:
      b.number<std::uint32_t>(result, "result");
      break;
    case Returns::kNothing:
      break;
  }
  if (const auto id = b.bytes(out["voice_id"], "voice_id")) {
    if (id->size() > sdk::kVoiceIdBufferSize) b.fail("voice_id is longer than its buffer");
    a.voice_id = *id;
  }
  const char* names[4] = {"major", "minor", "patch", "build"};
  for (int i = 0; i < 4; ++i) a.version[i] = b.number<std::uint32_t>(out[names[i]], names[i]);
  if (!out["profile"].is_null()) a.profile = corvane::trace::profile_from(out["profile"], b);
  if (out.has("count")) {
    a.count = b.number<std::int32_t>(out["count"], "count");
    // The writer records as many binders as the count says, never beyond the host's array.
    const auto capacity = b.number<std::int32_t>(json["args"]["count"], "count");
    const std::int32_t written = std::max(0, std::min(*a.count, capacity));
    a.binders =
        corvane::trace::binders_from(out["binders"], static_cast<std::uint32_t>(written), b);
  }
  return a;
}

// What is wrong with a record, "" when nothing is.
std::string problem_of(const Record& r) {
  const Value json = r.json();
  if (r.callback) return play_callback(r, json["args"], nullptr);
  if (!functions().count(r.name)) return "no vendor function is called " + r.name;
  Rebuild b;
  answer_of(r, json, b);
  return b.problem();
}

[[noreturn]] void refuse(const char* path, const std::vector<std::string>& problems) {
  const std::string file = printable(path);
  for (const std::string& p : problems) {
    std::fprintf(stderr, "replay: %s: %s\n", file.c_str(), printable(p).c_str());
  }
  std::fprintf(stderr, "replay: %s refused: not a trace the tracing library can have written\n",
               file.c_str());
  std::exit(2);
}

Replay::Session* load(const char* path) {
  auto session = std::make_unique<Replay::Session>();
  corvane::trace::read_trace_file(path, session->trace);
  std::vector<std::string> problems = session->trace.errors;
  const auto& records = session->trace.records;
  std::optional<std::size_t> last_call;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    std::string problem = problem_of(r);
    if (problem.empty() && r.callback && !last_call) problem = "a callback before any call";
    if (!problem.empty()) problems.push_back("line " + std::to_string(r.line) + ": " + problem);
    if (!r.callback) {
      session->calls[r.name].push_back(i);
      last_call = i;
    } else if (last_call) {
      session->callbacks[*last_call].push_back(i);
    }
  }
  if (!problems.empty()) refuse(path, problems);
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

// A value for a divergence line, cut short when long; null for a member that is not there.
std::string shown(const Value* v) {
  if (v == nullptr) return "nothing";
  std::string text = v->dump();
  if (text.size() > 60) text.replace(57, std::string::npos, "...");
  return printable(text);
}

const Value* member(const Value& object, const std::string& key) {
  return object.has(key) ? &object[key] : nullptr;
}

// Each field where the host's arguments differ from the recorded ones, as "args.a.b: ...".
void differences(const Value* recorded, const Value* made, const std::string& path,
                 std::vector<std::string>& out) {
  using Kind = Value::Kind;
  const auto is = [](const Value* v, Kind kind) { return v != nullptr && v->kind() == kind; };
  if (is(recorded, Kind::kObject) && is(made, Kind::kObject)) {
    for (const auto& [key, v] : recorded->members()) {
      differences(&v, member(*made, key), path + "." + key, out);
    }
    for (const auto& [key, v] : made->members()) {
      if (!recorded->has(key)) differences(nullptr, &v, path + "." + key, out);
    }
    return;
  }
  if (is(recorded, Kind::kArray) && is(made, Kind::kArray) &&
      recorded->items().size() == made->items().size()) {
    for (std::size_t i = 0; i < recorded->items().size(); ++i) {
      differences(&recorded->items()[i], &made->items()[i], path + "[" + std::to_string(i) + "]",
                  out);
    }
    return;
  }
  if (recorded != nullptr && made != nullptr && *recorded == *made) return;
  out.push_back(printable(path) + ": recorded " + shown(recorded) + ", made " + shown(made));
}

// The next recorded call of `name`, or null: a divergence, reported. A call whose arguments
// differ is matched all the same, and its differences reported as one divergence.
const Record* match(Replay::Session& s, const std::string& name, const CallArgs& args) {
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
  Value recorded = r->args();
  if (recorded.is_null()) recorded = Value::object();  // a call without arguments
  const Value host = corvane::trace::parse_json(args.json()).value_or(Value());
  std::vector<std::string> diffs;
  differences(&recorded, &host, "args", diffs);
  if (!diffs.empty()) {
    ++s.divergences;
    std::string line;
    for (const std::string& d : diffs) line += (line.empty() ? "" : "; ") + d;
    std::fprintf(stderr, "replay divergence: %s call %d (line %zu) has other arguments: %s\n",
                 name.c_str(), made, r->line, line.c_str());
  }
  return r;
}

void play(Replay::Session& s, const Record& cb) {
  HostFunctions hosts;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    hosts = s.hosts;
  }
  play_callback(cb, cb.args(), &hosts);
}

// Plays a posted callback, unless the release has given up on it.
void play_posted(Replay::Session& s, std::uint64_t id) {
  std::size_t index = 0;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    const auto it = s.posted.find(id);
    if (it == s.posted.end()) return;
    index = it->second.record;
  }
  play(s, s.trace.records[index]);
  std::lock_guard<std::mutex> hold(s.mutex);
  s.posted.erase(id);
  s.played.notify_all();
}

// Plays the callbacks that follow `call`, `start` being when the host made it in this run.
void play_after(Replay::Session& s, const Record& call, Clock::time_point start) {
  const std::size_t index = static_cast<std::size_t>(&call - s.trace.records.data());
  const auto it = s.callbacks.find(index);
  if (it == s.callbacks.end()) return;
  for (std::size_t i : it->second) {
    const Record& cb = s.trace.records[i];
    // The reader has checked that times are not negative and that their sums do not overflow.
    if (cb.thread == call.thread && cb.ts_ns < call.ts_ns + call.dur_ns) {
      play(s, cb);
      continue;
    }
    const std::chrono::nanoseconds delay(std::max<std::int64_t>(0, cb.ts_ns - call.ts_ns));
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.scheduler) s.scheduler = std::make_shared<Scheduler>(4);
    auto due = start + std::min<Clock::duration>(delay, kLongestDelay);
    auto& strand_due = s.strand_due[cb.thread];
    if (due < strand_due) due = strand_due;
    strand_due = due;
    const std::uint64_t id = ++s.next_post;
    s.posted[id] = {due, i};
    Replay::Session* session = &s;
    if (!s.scheduler->post_at(cb.thread, due, [session, id] { play_posted(*session, id); })) {
      s.posted.erase(id);
    }
  }
}

// Gives up on the posted callbacks due after `cutoff`: each is a divergence.
void drop_late(Replay::Session& s, Clock::time_point cutoff) {
  for (auto it = s.posted.begin(); it != s.posted.end();) {
    if (it->second.due <= cutoff) {
      ++it;
      continue;
    }
    const Record& cb = s.trace.records[it->second.record];
    ++s.divergences;
    std::fprintf(stderr,
                 "replay divergence: %s (line %zu) is not played: it is due more than %lld s "
                 "after device_uninit was called\n",
                 printable(cb.name).c_str(), cb.line,
                 static_cast<long long>(std::chrono::seconds(kReleaseWait).count()));
    it = s.posted.erase(it);
  }
}

// Matches a call, plays what follows it, and gives its record (null for a divergence).
const Record* replayed(Replay::Session& s, const std::string& name, const CallArgs& args) {
  const auto start = Clock::now();
  const Record* r = match(s, name, args);
  if (r != nullptr) play_after(s, *r, start);
  return r;
}

// The record's out-values, checked when the trace was read.
Answer answer(const Record& r) {
  Rebuild b;
  return answer_of(r, r.json(), b);
}

}  // namespace

std::optional<std::int32_t> Replay::set_log_func(sdk::device_log_func func, const CallArgs& args) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.log = func;
  }
  const Record* r = replayed(*session_, "device_set_log_func", args);
  if (r == nullptr) return std::nullopt;
  return answer(*r).code;
}

std::optional<std::int32_t> Replay::init(const sdk::_device_notify* notify, const CallArgs& args) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.notify = notify != nullptr ? *notify : sdk::_device_notify{};
  }
  const Record* r = replayed(*session_, "device_init", args);
  if (r == nullptr) return std::nullopt;
  return answer(*r).code;
}

std::optional<std::int32_t> Replay::uninit() {
  const Record* r = replayed(*session_, "device_uninit", {});
  if (r == nullptr) return std::nullopt;
  if (!Scheduler::on_worker()) {
    // Everything recorded before the release ended is played before it returns, but for a
    // callback that would keep the release waiting beyond kReleaseWait.
    std::shared_ptr<Scheduler> scheduler;
    {
      std::unique_lock<std::mutex> hold(session_->mutex);
      const auto cutoff = Clock::now() + kReleaseWait;
      session_->played.wait(hold, [&] {
        drop_late(*session_, cutoff);
        return session_->posted.empty();
      });
      scheduler = std::move(session_->scheduler);
      session_->strand_due.clear();
    }
    if (scheduler) scheduler->close();
  }
  return answer(*r).code;
}

std::optional<std::int32_t> Replay::sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                                std::uint32_t* patch, std::uint32_t* build) {
  const Record* r = replayed(*session_, "device_get_sdk_version", {});
  if (r == nullptr) return std::nullopt;
  const Answer a = answer(*r);
  std::uint32_t* out[4] = {major, minor, patch, build};
  for (int i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = a.version[i];
  }
  return a.code;
}

std::optional<std::uint64_t> Replay::uin() {
  const Record* r = replayed(*session_, "device_get_uin", {});
  if (r == nullptr) return std::nullopt;
  return answer(*r).uin;
}

std::optional<std::int32_t> Replay::profile(sdk::_device_profile* out, const CallArgs& args) {
  const Record* r = replayed(*session_, "device_get_device_profile", args);
  if (r == nullptr) return std::nullopt;
  const Answer a = answer(*r);
  if (out != nullptr && a.profile) *out = *a.profile;
  return a.code;
}

std::optional<std::int32_t> Replay::binder_list(sdk::_device_binder_info* out, std::int32_t* count,
                                                const CallArgs& args) {
  const Record* r = replayed(*session_, "device_get_binder_list", args);
  if (r == nullptr) return std::nullopt;
  const Answer a = answer(*r);
  const std::int32_t capacity = count != nullptr ? *count : 0;
  if (count != nullptr && a.count) *count = *a.count;
  if (out != nullptr) {
    // Never beyond the host's own array, whatever the trace's.
    for (std::size_t i = 0; i < a.binders.size() && std::cmp_less(i, capacity); ++i) {
      out[i] = a.binders[i];
    }
  }
  return a.code;
}

std::optional<std::int32_t> Replay::service_start(const sdk::_quorin_callback* callback,
                                                  const CallArgs& args) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    if (callback != nullptr) session_->hosts.service = *callback;
  }
  const Record* r = replayed(*session_, "quorin_service_start", args);
  if (r == nullptr) return std::nullopt;
  return answer(*r).code;
}

std::optional<std::int32_t> Replay::request(const char* name, char* voice_id,
                                            const CallArgs& args) {
  const Record* r = match(*session_, name, args);
  if (r == nullptr) return std::nullopt;
  const Answer a = answer(*r);
  // The id is in the host's buffer before any callback that carries it.
  if (voice_id != nullptr) write_id(voice_id, a.voice_id);
  play_after(*session_, *r, Clock::now());
  return a.code;
}

std::optional<std::int32_t> Replay::request_cmd(char* voice_id,
                                                sdk::quorin_cmd_result_func callback,
                                                const CallArgs& args) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.cmd = callback;
  }
  return request("quorin_request_cmd", voice_id, args);
}

std::optional<std::int32_t> Replay::upload_data(char* voice_id,
                                                sdk::quorin_upload_result_func callback,
                                                const CallArgs& args) {
  {
    std::lock_guard<std::mutex> hold(session_->mutex);
    session_->hosts.upload = callback;
  }
  return request("quorin_upload_data", voice_id, args);
}

std::optional<std::int32_t> Replay::plain(const char* name, const CallArgs& args) {
  const Record* r = replayed(*session_, name, args);
  if (r == nullptr) return std::nullopt;
  return answer(*r).code;
}

void Replay::decoder(const char* name, const CallArgs& args) { replayed(*session_, name, args); }

std::uint32_t Replay::add_handle(const void* handle) {
  if (handle == nullptr) return 0;
  std::lock_guard<std::mutex> hold(session_->mutex);
  return session_->handles[handle] = ++session_->next_handle;
}

std::uint32_t Replay::handle(const void* handle) {
  std::lock_guard<std::mutex> hold(session_->mutex);
  const auto it = session_->handles.find(handle);
  return it != session_->handles.end() ? it->second : 0;
}

void Replay::remove_handle(const void* handle) {
  std::lock_guard<std::mutex> hold(session_->mutex);
  session_->handles.erase(handle);
}

}  // namespace corvane::sim
