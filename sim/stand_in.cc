// The stand-in's session and service: every public member takes mutex_ only to read or change
// the session, posts callbacks to the scheduler, and writes its log line after the lock is
// released. Worker tasks check that their session is still the live one before each callback.
#include "sim/stand_in.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "sim/bmp.h"
#include "sim/decoder.h"
#include "sim/qr_code.h"
#include "sim/result_codes.h"
#include "sim/settings.h"
#include "sim/text.h"

namespace corvane::sim {

using corvane::sdk::_device_binder_info;
using corvane::sdk::_device_notify;

namespace {

// Size of the worker pool that init gives to each session's scheduler.
constexpr int kWorkers = 4;
// Device, QR and binder callbacks share this strand, while each request, command and upload is
// posted on the strand of its own serial.
constexpr Scheduler::Strand kDeviceStrand = 0;
// A simulated user scans a new QR code this many steps after it was reported.
constexpr int kScanSteps = 6;
// Sent to the host both as the lifetime and, added to the current time, as the expiry, so the two
// figures agree.
constexpr std::uint32_t kQrLifetimeSeconds = 300;
// Major, minor, patch and build, in the order of the out array in sdk_version.
constexpr std::uint32_t kVersion[4] = {2, 1, 0, 517};

// True on a thread that a release waits for while it calls the host: the device_uninit
// caller's own (its log lines) and the thread that reports the logout.
thread_local bool t_releasing = false;

// Fills the digits from the right, so small values keep their leading zeros: 0x2f becomes
// "000000000000002f".
std::string hex16(std::uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHex[value & 15];
  return out;
}

// Works byte by byte, so "a b" becomes "a%20b" and a multi-byte character becomes one escape for
// each of its bytes. The shifts use the unsigned value because a plain char may be negative and
// would index kHex out of range.
std::string percent_encoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// The caller must have ruled out a negative count and a null list with a positive count. With a
// count of 0 the list is not touched, so it may be null.
std::vector<std::string> copy_list(const char* const* items, std::int32_t count) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < count; ++i) out.push_back(text_of(items[i]));
  return out;
}

// Seconds since the Unix epoch, cut to 32 bits, which holds until the year 2106.
std::uint32_t unix_seconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

// One request on its way through its answer.
struct StandIn::Run {
  std::string id;
  Scheduler::Strand strand;
  // Compared with the live session's number before a step runs, so a run left over from a released
  // session stops instead of calling the next session's host table.
  std::uint32_t session;
  // Copied from the session so that run_step can work out the next delay after it has dropped the
  // lock.
  std::chrono::milliseconds step;
  Context context;
  Answer answer;  // its steps grow, under mutex_, when a voice stream ends
  // Atomic because run_step sets it without holding mutex_, while cancel sets it and voice_chunk
  // reads it under the lock.
  std::atomic<bool> stopped{false};
  // A voice stream whose end has not come yet: after its last step so far it waits (parked)
  // for the steps its end brings.
  bool open = false;
  // While this is true no task of the run is queued, so whoever clears it must also post the next
  // step, or the answer would stall. Guarded by mutex_, like open.
  bool parked = false;
};

// What the stand-in keeps from device_init to device_uninit.
struct StandIn::Session {
  // Members are initialised in the order of their declaration, and logged_in asks device for its
  // credentials. Keep device declared before logged_in, and read the member there, since the
  // parameter d has been moved from.
  Session(std::uint32_t n, const _device_notify& table, std::string local_folder, Device d,
          std::chrono::milliseconds step_time)
      : number(n),
        notify(table),
        folder(std::move(local_folder)),
        device(std::move(d)),
        logged_in(device.credentials_valid()),
        step(step_time) {}

  std::uint32_t number;
  // A copy of the host's table, so the record passed to device_init need not outlive that call.
  _device_notify notify;
  std::string folder;
  Device device;
  // Settled when the session is built, before the host hears of it through on_login_complete.
  bool logged_in;
  std::chrono::milliseconds step;

  bool service_started = false;
  // Zeroed until service_start copies the host's table here; run_step tests each pointer before it
  // calls.
  corvane::sdk::_quorin_callback service{};
  // The skill of the latest planned answer, handed to plan_answer as context for the next request.
  // An open voice stream updates it at its end.
  Skill last_skill;
  // Unfinished requests by id. Finish and cancel remove entries; a queued step holds its own
  // shared_ptr, so erasing one here does not free a run that a worker is still using.
  std::map<std::string, std::shared_ptr<Run>> runs;
  // The voice request that is being streamed in chunks, if any, and its bytes so far.
  std::shared_ptr<Run> voice_stream;
  // May still hold bytes of a cancelled stream; the first chunk of the next one overwrites them.
  std::string voice_data;
  // Counts from 1 within the session and goes into both the file name and the ticket of each code.
  int qr_codes = 0;

  // What the settings functions were last given; kept as a real service would keep them.
  std::map<std::int32_t, std::vector<std::string>> words;
  std::map<std::int32_t, std::vector<std::string>> uploads;
  // The summary line of the last state report that was accepted, not the record itself.
  std::string play_state;
  std::uint32_t availability = 0;
  bool v2a = false;
};

// The language runs the static's initialisation once even if several threads make the first call
// together.
StandIn& StandIn::instance() {
  // Never destroyed: workers of a session the host did not release may still run at exit.
  static StandIn* const stand_in = new StandIn();
  return *stand_in;
}

// ---- Session plumbing (mutex_ held unless said otherwise) ----

std::int32_t StandIn::check_session() const { return session_ ? kOk : kNotInitialized; }

// The session is tested first, so a host that skipped device_init is told that, and not that the
// service is missing.
std::int32_t StandIn::check_service() const {
  if (!session_) return kNotInitialized;
  return session_->service_started ? kOk : kServiceNotStarted;
}

// With session 2 and next_serial_ at 7, the prefix "req" gives "req-2-8". All prefixes draw on the
// same counter. Callers reuse next_serial_ as a strand right afterwards, so the lock must be held
// across both uses.
std::string StandIn::next_id(const char* prefix) {
  return std::string(prefix) + "-" + std::to_string(session_->number) + "-" +
         std::to_string(++next_serial_);
}

// Takes mutex_.
bool StandIn::live(std::uint32_t session) {
  // The answer can be out of date as soon as the lock is dropped. A callback that has already
  // passed this test is covered by uninit, which closes the scheduler before it reports the
  // logout.
  std::lock_guard<std::mutex> hold(mutex_);
  return session_ && session_->number == session;
}

// Needs a session and its scheduler. The task carries copies of the number and the table, so it
// does not touch session_ outside live, and the host is called with mutex_ free and may call back
// in. With a step of 5 ms, steps = 2 means a delay of 10 ms.
void StandIn::post_device(int steps, std::function<void(const _device_notify&)> call) {
  const std::uint32_t number = session_->number;
  const _device_notify notify = session_->notify;
  scheduler_->post(kDeviceStrand, session_->step * steps,
                   [this, number, notify, call = std::move(call)] {
                     if (live(number)) call(notify);
                   });
}

void StandIn::post_binder_list() {
  // The list is taken now, under the caller's lock, so each change is reported as it stood then,
  // even if another follows before the callback runs. The pointer the host gets leads into the
  // task's own copy and ends with the task.
  post_device(1, [list = session_->device.list()](const _device_notify& n) {
    if (n.on_binder_list_change != nullptr) {
      n.on_binder_list_change(kOk, list.data(), static_cast<std::int32_t>(list.size()));
    }
  });
}

std::string StandIn::qr_path(int number) const {
#if defined(_WIN32)
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  std::string path = session_->folder;
  // A separator is added only where one is missing, and '/' counts as one on Windows too. Folder
  // "out" in session 1 gives "out/quorin_qr_1_2.bmp" for the second code elsewhere; an empty
  // folder leaves a path relative to the working directory.
  if (!path.empty() && path.back() != '/' && path.back() != kSeparator) path += kSeparator;
  return path + "quorin_qr_" + std::to_string(session_->number) + "_" + std::to_string(number) +
         ".bmp";
}

// ---- Device ----

std::int32_t StandIn::set_log_func(corvane::sdk::device_log_func func, std::int32_t level,
                                   bool flag1, bool flag2) {
  // Set before the write, so the line that follows already goes through the new function and
  // level. No session is needed, which lets the host see the log of device_init.
  log_.set(func, level);
  log_.write(kLogInfo, "device",
             "log function set, level " + std::to_string(level) + ", flags " +
                 std::to_string(flag1) + " " + std::to_string(flag2));
  return kOk;
}

// Creates the session and queues its opening callbacks. The return value says whether a session
// was made, not whether the login worked: with failing credentials it is still kOk, and the host
// learns of the failure from on_login_complete.
std::int32_t StandIn::init(const corvane::sdk::_device_info* info, const _device_notify* notify,
                           const corvane::sdk::_device_init_path* path) {
  if (info == nullptr || notify == nullptr || path == nullptr) {
    log_.write(kLogError, "device", "device_init: a record is missing");
    return kInvalidArgument;
  }
  Identity identity{text_of(info->platform_name), text_of(info->sn), text_of(info->license),
                    text_of(info->appid),         info->product_id,  info->key_version,
                    info->hardware_version,       info->run_mode};
  // Built before the session because identity is moved into the Device below and its strings
  // cannot be relied on after that.
  const std::string summary =
      "platform " + printable(identity.platform_name) + ", sn " + printable(identity.sn) +
      ", product " + std::to_string(identity.product_id) + ", run mode " +
      std::to_string(identity.run_mode) + ", folder " + printable(text_of(path->localfolder));
  const int binders = env_int("QUORIN_SIM_BINDERS", 3, 0, 500);
  const auto step = std::chrono::milliseconds(env_int("QUORIN_SIM_STEP_MS", 5, 0, 10000));
  // Stays 0 if no session is created, which is how the code after the lock recognises a refusal.
  std::uint32_t number = 0;
  bool logged_in = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Testing session_ alone would not do: uninit empties it at once while old callbacks may still
    // be running. The closing_ flag keeps a new session out until that release is over.
    if (!session_ && !closing_) {
      number = ++sessions_;
      session_ = std::make_unique<Session>(number, *notify, text_of(path->localfolder),
                                           Device(std::move(identity), binders), step);
      logged_in = session_->logged_in;
      // Must come after session_ and before the first post_device, which uses both. Each session
      // gets a scheduler of its own, which uninit closes for good.
      scheduler_ = std::make_shared<Scheduler>(kWorkers);
      // The opening callbacks are spaced one step apart: at 5 ms a step, network status comes
      // after 5 ms, the login result after 10 and, if the login works, the avatar after 15.
      post_device(1, [](const _device_notify& n) {
        if (n.on_net_status_changed != nullptr) n.on_net_status_changed(1);
      });
      post_device(2, [logged_in](const _device_notify& n) {
        if (n.on_login_complete != nullptr) n.on_login_complete(logged_in ? kOk : kLoginFailed);
      });
      if (logged_in) {
        const std::string avatar = session_->device.profile().head_url;
        post_device(3, [avatar](const _device_notify& n) {
          if (n.on_avatar_update != nullptr) {
            n.on_avatar_update(kOk, avatar.c_str(), static_cast<std::int32_t>(avatar.size()));
          }
        });
      }
    }
  }
  if (number == 0) {
    log_.write(kLogWarning, "device", "device_init: already initialised");
    return kAlreadyInitialized;
  }
  log_.write(kLogInfo, "device",
             "device_init: session " + std::to_string(number) + ", " + summary + ", " +
                 std::to_string(binders) + " binders; login " +
                 (logged_in ? "succeeds" : "fails: empty sn or license"));
  return kOk;
}

// Works in three stages: take the session and scheduler out of the object under the lock, close
// the scheduler without it, then report the logout. Of several threads calling at once, one does
// the release and the others wait for it.
std::int32_t StandIn::uninit() {
  std::unique_ptr<Session> session;
  std::shared_ptr<Scheduler> scheduler;
  std::int32_t refused = kOk;
  {
    std::unique_lock<std::mutex> hold(mutex_);
    bool said_waiting = false;
    for (;;) {
      if (!session_ && !closing_) {
        refused = kNotInitialized;
      } else if (Scheduler::on_worker() || t_releasing) {
        // The release under way waits for this very callback: waiting for it would never end.
        refused = kCalledFromCallback;
      } else if (closing_) {
        // Another thread is releasing the session and a callback may still be running: the
        // host must not take this call's return as the end of them. Wait for that release,
        // then answer as a call made after it.
        if (!said_waiting) {
          said_waiting = true;
          // The log function is the host's code and may call back in, so the lock is let go around
          // the write. The release may end meanwhile; the wait below then returns at once because
          // it tests closing_ first.
          hold.unlock();
          log_.write(kLogInfo, "device", "device_uninit: waiting for the release under way");
          hold.lock();
        }
        released_.wait(hold, [this] { return !closing_; });
        // Judges the state afresh. Usually the session is gone and the answer is kNotInitialized,
        // but if another thread has called device_init in between, this call goes on to release
        // that new session.
        continue;
      } else {
        // Set in the same locked section that empties session_, so other threads cannot see a
        // moment with neither a session nor a release under way.
        closing_ = true;
        session = std::move(session_);
        scheduler = std::move(scheduler_);
      }
      break;
    }
  }
  if (refused != kOk) {
    log_.write(kLogWarning, "device",
               refused == kNotInitialized ? "device_uninit: not initialised"
                                          : "device_uninit: refused on a callback thread");
    return refused;
  }
  // The release ends here or, should a step below fail, on the way out: a device_uninit
  // waiting for it must not wait forever.
  struct Release {
    StandIn& self;
    bool over = false;
    void end() {
      // Reached twice on the normal path, once by the explicit call and once by the destructor;
      // the second must not clear closing_ again, as another release may have begun by then.
      if (over) return;
      over = true;
      t_releasing = false;
      {
        // Cleared under the lock so that a waiter cannot test the flag, miss the change and then
        // sleep through the notification.
        std::lock_guard<std::mutex> hold(self.mutex_);
        self.closing_ = false;
      }
      self.released_.notify_all();
    }
    ~Release() { end(); }
  } release{*this};
  t_releasing = true;
  // The session has been moved out of the object, so workers can no longer reach it and its run
  // map can be read here without the lock.
  log_.write(kLogInfo, "device",
             "device_uninit: session " + std::to_string(session->number) + ", dropping " +
                 std::to_string(session->runs.size()) + " unfinished requests");
  // Called with mutex_ free because a running task may need the lock to finish. Tasks that still
  // start find no session and return without calling the host.
  scheduler->close();
  // The logout is the session's last callback, on a thread of the stand-in that is joined
  // before the call returns.
  if (const auto logout = session->notify.on_logout_complete) {
    std::thread([logout] {
      // The flag is per thread and starts out false here, so it must be set again for a
      // device_uninit made from the logout callback to be refused.
      t_releasing = true;
      logout(kOk);
    }).join();
  }
  // Ended before the last log line, so a host whose log function reacts to it can already call
  // device_init or device_uninit and get an ordinary answer.
  release.end();
  log_.write(kLogInfo, "device", "device_uninit: released");
  return kOk;
}

// Needs no session. Each part that has a place to go is written even if others are missing: with a
// null minor the host gets 2, 0 and 517 in the remaining three, and kInvalidArgument.
std::int32_t StandIn::sdk_version(std::uint32_t* major, std::uint32_t* minor, std::uint32_t* patch,
                                  std::uint32_t* build) {
  std::uint32_t* out[4] = {major, minor, patch, build};
  bool complete = true;
  for (int i = 0; i < 4; ++i) {
    if (out[i] != nullptr) {
      *out[i] = kVersion[i];
    } else {
      complete = false;
    }
  }
  return complete ? kOk : kInvalidArgument;
}

// Returns 0 both without a session and after a failed login; the caller cannot tell the two apart.
std::uint64_t StandIn::uin() {
  std::lock_guard<std::mutex> hold(mutex_);
  return session_ && session_->logged_in ? session_->device.uin() : 0;
}

// Answers before the image exists; the path or the failure comes later through on_qr_code_refresh.
std::int32_t StandIn::refresh_qr_code() {
  std::int32_t code;
  int number = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk && !session_->logged_in) code = kNotLoggedIn;
    if (code == kOk) {
      number = ++session_->qr_codes;
      const std::uint32_t session = session_->number;
      // The task needs a scheduler for its follow-up post, and scheduler_ may have been emptied by
      // uninit when it runs. A raw pointer will do, since uninit holds on to the scheduler while
      // it closes it; a shared_ptr in a queued task would make the scheduler own itself.
      Scheduler* scheduler = scheduler_.get();
      scheduler_->post(kDeviceStrand, session_->step, [this, session, number, scheduler] {
        deliver_qr(session, number, scheduler);
      });
    }
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "qr",
             "device_refresh_dynamic_qr_code: " +
                 (code == kOk ? "code " + std::to_string(number) + " on its way"
                              : "refused, " + std::to_string(code)));
  return code;
}

// Writes the QR image, reports it, and has a simulated user scan it a little later.
void StandIn::deliver_qr(std::uint32_t session, int number, Scheduler* scheduler) {
  std::string content;
  std::string path;
  _device_notify notify{};
  std::chrono::milliseconds step{};
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!session_ || session_->number != session) return;
    const Identity& id = session_->device.identity();
    // A hash of serial number, session and code number: "A1" with session 1 and code 2 hashes
    // "A1#1#2". The same three values give the same ticket again, and the '#' marks keep session
    // 1, code 12 apart from session 11, code 2.
    const std::string ticket =
        hex16(fnv1a(id.sn + "#" + std::to_string(session) + "#" + std::to_string(number)));
    // The serial number is cut to 32 bytes before encoding, so it adds at most 96 characters to
    // the content.
    content = "https://bind.quorin-sim.invalid/device?sn=" +
              percent_encoded(std::string_view(id.sn).substr(0, 32)) +
              "&pid=" + std::to_string(id.product_id) + "&ticket=" + ticket;
    path = qr_path(number);
    notify = session_->notify;
    step = session_->step;
  }
  // Encoding and writing the file are done outside the lock, so host calls on other threads need
  // not wait for them. If encode gives nothing, the && skips rendering, and the host hears
  // kFileError just as it does for a failed write.
  const auto qr = QrCode::encode(content);
  const bool written = qr && write_file(path, encode_bmp(render(*qr)));
  log_.write(written ? kLogInfo : kLogError, "qr",
             (written ? "QR code written to " : "QR code could not be written to ") +
                 printable(path) + ": " + content);
  if (notify.on_qr_code_refresh != nullptr) {
    if (written) {
      notify.on_qr_code_refresh(kOk, path.c_str(), unix_seconds() + kQrLifetimeSeconds,
                                kQrLifetimeSeconds);
    } else {
      notify.on_qr_code_refresh(kFileError, nullptr, 0, 0);
    }
  }
  // Without an image there is nothing to scan, so no bind request follows a failed code.
  if (!written) return;
  scheduler->post(kDeviceStrand, step * kScanSteps, [this, session] {
    _device_binder_info request{};
    std::vector<_device_binder_info> list;
    _device_notify n{};
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!session_ || session_->number != session) return;
      // The list is read after the request is added and under the same lock, so the two callbacks
      // below describe the same state.
      request = session_->device.add_request();
      list = session_->device.list();
      n = session_->notify;
    }
    log_.write(
        kLogInfo, "binder",
        "bind request from " + std::string(request.user_name) + " (" + request.nick_name + ")");
    if (n.on_binder_verify != nullptr) n.on_binder_verify(request);
    if (n.on_binder_list_change != nullptr) {
      n.on_binder_list_change(kOk, list.data(), static_cast<std::int32_t>(list.size()));
    }
  });
}

// The pointer is tested before the session, so a null out gives kInvalidArgument even when nothing
// is initialised. On any failure the record is left untouched.
std::int32_t StandIn::profile(corvane::sdk::_device_profile* out) {
  std::int32_t code = kInvalidArgument;
  if (out != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) *out = session_->device.profile();
  }
  log_.write(kLogDebug, "device", "device_get_device_profile: " + std::to_string(code));
  return code;
}

std::int32_t StandIn::update_nickname(const char* nickname) {
  std::int32_t code = kInvalidArgument;
  if (nickname != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) code = session_->device.set_nickname(nickname);
    if (code == kOk) {
      // The task owns a copy of the name because the host's pointer need not be valid after this
      // call. A name the device refuses brings no callback, just the return code.
      post_device(1, [name = std::string(nickname)](const _device_notify& n) {
        if (n.on_nickname_update != nullptr) {
          n.on_nickname_update(kOk, name.c_str(), static_cast<std::int32_t>(name.size()));
        }
      });
    }
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "device",
             "device_update_device_nickname " + printable(text_of(nickname)) + ": " +
                 std::to_string(code));
  return code;
}

// ---- Binders ----

std::int32_t StandIn::binder_list(_device_binder_info* out, std::int32_t* count) {
  // Read before the copy, which may overwrite *count, so the log can show both the room offered
  // and the count returned. A null count is logged as -1.
  const std::int32_t capacity = count != nullptr ? *count : -1;
  std::int32_t code;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) code = session_->device.copy_list(out, count);
  }
  log_.write(kLogDebug, "binder",
             "device_get_binder_list, room for " + std::to_string(capacity) + ": " +
                 std::to_string(code) +
                 (count != nullptr ? ", count " + std::to_string(*count) : std::string()));
  return code;
}

// This and the other binder edits share a pattern: change the device and queue the new list under
// one lock, and queue nothing on failure. With a step of 0 the list callback can run before this
// call has returned.
std::int32_t StandIn::erase_binder(const char* user_name) {
  std::int32_t code = kInvalidArgument;
  if (user_name != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) code = session_->device.erase(user_name);
    if (code == kOk) post_binder_list();
  }
  log_.write(kLogInfo, "binder",
             "device_erase_binders " + printable(text_of(user_name)) + ": " + std::to_string(code));
  return code;
}

// The list is reported whenever there is a session, even if there was nothing to erase.
std::int32_t StandIn::erase_all_binders() {
  std::int32_t code;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) {
      session_->device.erase_all();
      post_binder_list();
    }
  }
  log_.write(kLogInfo, "binder", "device_erase_all_binders: " + std::to_string(code));
  return code;
}

std::int32_t StandIn::answer_bind_request(const char* user_name, bool accept) {
  std::int32_t code = kInvalidArgument;
  if (user_name != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    if (code == kOk) code = session_->device.answer_request(user_name, accept);
    // Posted whether the request was accepted or refused, as long as the device recognised the
    // answer.
    if (code == kOk) post_binder_list();
  }
  log_.write(kLogInfo, "binder",
             "device_handle_binder_verify_request " + printable(text_of(user_name)) +
                 (accept ? " accepted: " : " refused: ") + std::to_string(code));
  return code;
}

std::int32_t StandIn::update_alias(const char* user_name, const char* alias) {
  std::int32_t code = kInvalidArgument;
  if (user_name != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    // A null alias is not refused here as a null user name is; it goes through text_of to the
    // device.
    if (code == kOk) code = session_->device.set_alias(user_name, text_of(alias));
    if (code == kOk) post_binder_list();
  }
  log_.write(kLogInfo, "binder",
             "device_update_binder_alias " + printable(text_of(user_name)) + " to " +
                 printable(text_of(alias)) + ": " + std::to_string(code));
  return code;
}

// ---- Conversation ----

std::int32_t StandIn::service_start(const corvane::sdk::_quorin_callback* callback,
                                    const corvane::sdk::_quorin_notify*) {
  std::int32_t code = kInvalidArgument;
  if (callback != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_session();
    // Login is checked here and not again later: logged_in stays as the session's constructor set
    // it, so a started service implies a login. The host need not wait for on_login_complete
    // before calling.
    if (code == kOk && !session_->logged_in) code = kNotLoggedIn;
    if (code == kOk) {
      // Calling again replaces the table. As run_step reads it afresh for each step, requests
      // already under way carry on with the new callbacks.
      session_->service = *callback;
      session_->service_started = true;
    }
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "service",
             "quorin_service_start: " + std::to_string(code));
  return code;
}

std::int32_t StandIn::request(char* voice_id, std::int32_t type, const char* data,
                              std::uint32_t len,
                              const corvane::sdk::_quorin_param_context* context) {
  // Cleared first, so a refused request leaves an empty id and not an old one.
  if (voice_id != nullptr) voice_id[0] = '\0';
  std::int32_t code = kOk;
  if (voice_id == nullptr || (data == nullptr && len > 0) || type < kChatVoice ||
      type > kChatWakeupCheck) {
    code = kInvalidArgument;
  }
  // The length is dropped when data is null, since the view is built even for a call refused
  // above.
  const std::string_view bytes(data, data != nullptr ? len : 0);
  std::shared_ptr<Run> run;
  std::string chunk_of;  // the voice stream this call was a chunk of
  if (code == kOk) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    const VoiceChunk chunk = voice_chunk(type, context);
    if (code == kOk && chunk != VoiceChunk::kWhole) {
      code = stream_voice(chunk, bytes, context, voice_id, run);
      if (!run && code == kOk) chunk_of = text_of(voice_id);
    } else if (code == kOk) {
      run = start_run(type, bytes, Context::copy_of(context), /*open=*/false);
      // The lock is still held and run_step needs it before it calls the host, so the id is in the
      // caller's buffer before the first callback can arrive.
      write_id(voice_id, run->id);
    }
  }
  if (run) {
    log_.write(kLogInfo, "request",
               "quorin_request " + run->id + ": kind " + std::to_string(type) + ", " +
                   std::to_string(len) + " bytes, answering with " + run->answer.kind + " in " +
                   std::to_string(run->answer.steps.size()) + " callbacks");
  } else if (!chunk_of.empty()) {
    log_.write(
        kLogDebug, "request",
        "quorin_request " + chunk_of + ": a voice chunk of " + std::to_string(len) + " bytes");
  } else {
    log_.write(kLogWarning, "request", "quorin_request refused: " + std::to_string(code));
  }
  return code;
}

// A voice request with voice_request_begin and without voice_request_end opens a stream; a
// voice request without voice_request_begin while one is open is its next chunk, and its
// last with voice_request_end. Everything else is a request of its own.
StandIn::VoiceChunk StandIn::voice_chunk(std::int32_t type,
                                         const corvane::sdk::_quorin_param_context* context) const {
  if (type != kChatVoice || context == nullptr) return VoiceChunk::kWhole;
  const bool begin = context->voice_request_begin != 0;
  const bool end = context->voice_request_end != 0;
  // Chosen even if a stream is already open; stream_voice then refuses the second one.
  if (begin && !end) return VoiceChunk::kFirst;
  const bool streaming = session_->voice_stream && !session_->voice_stream->stopped;
  // A request with both flags set is complete in itself and leaves an open stream alone.
  if (begin || !streaming) return VoiceChunk::kWhole;
  return end ? VoiceChunk::kLast : VoiceChunk::kNext;
}

// Sets started for a first chunk alone; later chunks write the id of the stream they belong to
// into voice_id. The next and last chunks rely on voice_chunk having found a live stream.
std::int32_t StandIn::stream_voice(VoiceChunk chunk, std::string_view bytes,
                                   const corvane::sdk::_quorin_param_context* context,
                                   char* voice_id, std::shared_ptr<Run>& started) {
  Session& s = *session_;
  if (chunk == VoiceChunk::kFirst) {
    if (s.voice_stream && !s.voice_stream->stopped) return kInvalidArgument;  // one at a time
    // Until its end the stream is heard as far as the microphone goes: start, then speech.
    started = start_run(kChatVoice, bytes, Context::copy_of(context), /*open=*/true);
    // Step 0 is already queued, but its task cannot read the steps until this lock is released, so
    // they can still be cut. The plan for a voice request must have at least two steps, here and
    // at the end.
    started->answer.steps.resize(2);
    s.voice_stream = started;
    s.voice_data = std::string(bytes);
    write_id(voice_id, started->id);
    return kOk;
  }
  const std::shared_ptr<Run> run = s.voice_stream;
  s.voice_data += bytes;
  write_id(voice_id, run->id);
  if (chunk == VoiceChunk::kNext) return kOk;
  // The end: what the whole stream said, from the silence on.
  Answer whole = plan_answer(kChatVoice, s.voice_data, run->id, s.last_skill);
  s.last_skill = whole.skill;
  // Taken before the insert: it is the index of the first new step, where a parked run resumes.
  const std::size_t heard = run->answer.steps.size();
  run->answer.kind = whole.kind;
  run->answer.skill = whole.skill;
  // The first two steps of the full plan are left out because the run has them already. A plan of
  // 7 steps adds 5 to the 2, making 7 again.
  run->answer.steps.insert(run->answer.steps.end(), whole.steps.begin() + 2, whole.steps.end());
  // If this stayed true, run_step would park the run after its final step and it would not be
  // finished.
  run->open = false;
  s.voice_stream.reset();
  s.voice_data.clear();
  // A run that is not parked still has a task queued or running, which will find the longer list
  // by itself. Posting here as well would deliver the steps twice.
  if (run->parked) {
    run->parked = false;
    post_step(run, heard);
  }
  return kOk;
}

// Registers the run and queues its first step, so the plan must hold at least one. The caller must
// hold mutex_ and have checked the service.
std::shared_ptr<StandIn::Run> StandIn::start_run(std::int32_t type, std::string_view bytes,
                                                 Context context, bool open) {
  auto run = std::make_shared<Run>();
  run->id = next_id("req");
  run->strand = next_serial_;  // the id's serial: unique, and never the device strand 0
  run->session = session_->number;
  run->step = session_->step;
  run->context = std::move(context);
  run->answer = plan_answer(type, bytes, run->id, session_->last_skill);
  run->open = open;
  // The plan of an open stream rests on its first chunk alone, so its skill is not remembered;
  // stream_voice stores the real one at the end.
  if (!open) session_->last_skill = run->answer.skill;
  session_->runs.emplace(run->id, run);
  post_step(run, 0);
  return run;
}

// Index must be a step that exists. The delay is the step's gap times the session's step time: a
// gap of 3 at 5 ms waits 15 ms. The task shares ownership of the run, which cancel may drop from
// the map meanwhile.
void StandIn::post_step(const std::shared_ptr<Run>& run, std::size_t index) {
  Scheduler* scheduler = scheduler_.get();
  scheduler_->post(run->strand, run->step * run->answer.steps[index].gap,
                   [this, run, index, scheduler] { run_step(run, index, scheduler); });
}

// Copies what it needs under the lock, calls the host without it, then locks again to decide how
// to go on. Each step queues its successor after its own callback has returned, so a run has at
// most one step queued or running.
void StandIn::run_step(const std::shared_ptr<Run>& run, std::size_t index, Scheduler* scheduler) {
  corvane::sdk::_quorin_callback service{};
  Step step;  // a copy: a voice stream's steps may grow meanwhile
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (run->stopped || !session_ || session_->number != run->session) return;
    service = session_->service;
    step = run->answer.steps[index];
  }
  bool go_on = true;
  if (step.net_delay) {
    // The host's answer to a delay report changes nothing.
    if (service.on_net_delay_callback != nullptr) {
      service.on_net_delay_callback(run->id.c_str(), step.delay_ms);
    }
  } else if (service.on_request_callback != nullptr) {
    // Owns the record that state points to, so it must stay in scope until the callback returns.
    // The host's pointers are good for that call alone. A step without a response passes a null
    // state.
    std::optional<NativeResponse> native;
    if (step.response) native.emplace(*step.response, run->context, run->id);
    const char* state = native ? reinterpret_cast<const char*>(&native->record()) : nullptr;
    // Points into the local copy of the step. Missing info is passed as null, while an empty
    // string gives a valid pointer with length 0.
    const char* extend = step.extend_info ? step.extend_info->c_str() : nullptr;
    const auto extend_len =
        static_cast<std::uint32_t>(step.extend_info ? step.extend_info->size() : 0);
    // A false answer ends the request, whatever steps remain.
    go_on = service.on_request_callback(run->id.c_str(),
                                        static_cast<corvane::sdk::_quorin_event>(step.event), state,
                                        extend, extend_len);
  }
  log_.write(kLogDebug, "request",
             run->id +
                 (step.net_delay ? ": delay " + std::to_string(step.delay_ms) + " ms"
                                 : ": event " + std::to_string(step.event)) +
                 (go_on ? "" : ", host answered false: stopping"));
  bool last = false;
  int gap = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Decided under the same lock in which a stream's end adds its steps. Either this sees the
    // longer list and goes on, or the end sees parked and posts; the wake-up cannot be lost
    // between them.
    if (go_on && index + 1 == run->answer.steps.size() && run->open) {
      run->parked = true;  // the stream's end posts the next step
      return;
    }
    // The size is read again after the callback because the stream may have ended meanwhile: index
    // 1 of 2 was the last step, but index 1 of 7 is not.
    last = !go_on || index + 1 == run->answer.steps.size();
    if (!last) gap = run->answer.steps[index + 1].gap;
  }
  if (last) {
    run->stopped = true;
    finish(*run);
    return;
  }
  // Posted without asking whether the run was cancelled since; the next run_step sees stopped and
  // returns.
  scheduler->post(run->strand, run->step * gap,
                  [this, run, index, scheduler] { run_step(run, index + 1, scheduler); });
}

// Takes mutex_ itself, so call it without the lock. The caller must hold its own reference to the
// run, since erasing the map entry may drop another one. After a cancel the entry is already gone
// and nothing is erased.
void StandIn::finish(const Run& run) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!session_ || session_->number != run.session) return;
  const auto it = session_->runs.find(run.id);
  if (it != session_->runs.end() && it->second.get() == &run) session_->runs.erase(it);
  if (session_->voice_stream.get() == &run) session_->voice_stream.reset();
}

std::int32_t StandIn::cancel(const char* voice_id) {
  std::int32_t code = kInvalidArgument;
  std::shared_ptr<Run> run;
  std::shared_ptr<Scheduler> scheduler;
  if (voice_id != nullptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) {
      const auto it = session_->runs.find(voice_id);
      // Finished requests have left the map, so cancelling one of them, or cancelling twice, gives
      // kNotFound. So do ids from request_cmd and upload_data, which are not kept there.
      if (it == session_->runs.end()) {
        code = kNotFound;
      } else {
        run = it->second;
        run->stopped = true;
        session_->runs.erase(it);
        if (session_->voice_stream == run) session_->voice_stream.reset();
        // A shared copy keeps the scheduler alive through the wait below, even if another thread
        // releases the session meanwhile.
        scheduler = scheduler_;
      }
    }
  }
  // A callback of the request may be running right now; once it has returned none follows.
  if (run) scheduler->wait_idle(run->strand);
  log_.write(code == kOk ? kLogInfo : kLogWarning, "request",
             "quorin_request_cancel " + printable(text_of(voice_id)) + ": " + std::to_string(code));
  return code;
}

std::int32_t StandIn::report_state(const corvane::sdk::_quorin_param_state* state) {
  std::int32_t code = kInvalidArgument;
  std::string summary;
  if (state != nullptr) {
    // Built before the lock and logged even if the service refuses the report; a null state leaves
    // it empty.
    summary = "skill " + text_of(state->skill_info.id) + ", state " +
              std::to_string(state->play_state) + ", id " + text_of(state->play_id) + ", offset " +
              std::to_string(state->play_offset) + ", " + text_of(state->resource_name) + " by " +
              text_of(state->performer) + ", volume " + std::to_string(state->volume);
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) session_->play_state = summary;
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "service",
             "quorin_report_state (" + summary + "): " + std::to_string(code));
  return code;
}

std::int32_t StandIn::request_cmd(char* voice_id, const char* cmd, const char* sub_cmd,
                                  const char* param,
                                  corvane::sdk::quorin_cmd_result_func callback) {
  if (voice_id != nullptr) voice_id[0] = '\0';
  std::int32_t code =
      voice_id == nullptr || cmd == nullptr || *cmd == '\0' ? kInvalidArgument : kOk;
  std::string id;
  if (code == kOk) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) {
      id = next_id("cmd");
      write_id(voice_id, id);
      if (callback != nullptr) {
        // The result does not depend on the command: "play", "next" and "1" give
        // {"cmd":"play","sub_cmd":"next","param":"1","result":"done"}.
        const std::string json =
            "{\"cmd\":" + json_string(cmd) + ",\"sub_cmd\":" + json_string(text_of(sub_cmd)) +
            ",\"param\":" + json_string(text_of(param)) + ",\"result\":\"done\"}";
        const std::uint32_t session = session_->number;
        // The strand is the serial next_id has just drawn, so the result does not queue behind
        // another request. Id and JSON are captured by value, as this call will have returned.
        // Without a callback the host still gets an id.
        scheduler_->post(next_serial_, session_->step * 2, [this, session, id, json, callback] {
          if (live(session)) callback(id.c_str(), kOk, json.c_str());
        });
      }
    }
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "service",
             "quorin_request_cmd " + printable(text_of(cmd)) + " " + printable(text_of(sub_cmd)) +
                 (code == kOk ? ": " + id : ": refused, " + std::to_string(code)));
  return code;
}

std::int32_t StandIn::set_wordslist(std::int32_t type, const char* const* words,
                                    std::int32_t count) {
  std::int32_t code = count < 0 || (words == nullptr && count > 0) ? kInvalidArgument : kOk;
  if (code == kOk) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    // Replaces the earlier list of this type and leaves other types alone. A count of 0 stores an
    // empty list, even if words is null.
    if (code == kOk) session_->words[type] = copy_list(words, count);
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "service",
             "quorin_set_wordslist type " + std::to_string(type) + ", " + std::to_string(count) +
                 " words: " + std::to_string(code));
  return code;
}

std::int32_t StandIn::upload_data(char* voice_id, std::int32_t type, const char* const* data,
                                  std::int32_t count,
                                  corvane::sdk::quorin_upload_result_func callback) {
  if (voice_id != nullptr) voice_id[0] = '\0';
  std::int32_t code =
      voice_id == nullptr || count < 0 || (data == nullptr && count > 0) ? kInvalidArgument : kOk;
  std::string id;
  if (code == kOk) {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) {
      id = next_id("upl");
      write_id(voice_id, id);
      // A later upload of the same type replaces this one. The data is copied before the callback
      // can report it, since that task needs the lock held here.
      session_->uploads[type] = copy_list(data, count);
      if (callback != nullptr) {
        const std::uint32_t session = session_->number;
        scheduler_->post(next_serial_, session_->step * 2, [this, session, id, callback] {
          if (live(session)) callback(id.c_str(), kOk);
        });
      }
    }
  }
  log_.write(code == kOk ? kLogInfo : kLogWarning, "service",
             "quorin_upload_data type " + std::to_string(type) + ", " + std::to_string(count) +
                 " items" + (code == kOk ? ": " + id : ": refused, " + std::to_string(code)));
  return code;
}

// The value is kept as given, without a range check, and no callback follows.
std::int32_t StandIn::set_availability(std::uint32_t availability) {
  std::int32_t code;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) session_->availability = availability;
  }
  log_.write(kLogInfo, "service",
             "quorin_set_device_availability " + std::to_string(availability) + ": " +
                 std::to_string(code));
  return code;
}

std::int32_t StandIn::enable_v2a(bool enable) {
  std::int32_t code;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    code = check_service();
    if (code == kOk) session_->v2a = enable;
  }
  log_.write(
      kLogInfo, "service",
      std::string("quorin_enable_v2a ") + (enable ? "on" : "off") + ": " + std::to_string(code));
  return code;
}

// ---- Decoder ----

corvane::sdk::quorin_decoder_handle StandIn::decoder_create(const char* key, std::int32_t key_len) {
  return create_decoder(key, key_len, &log_);
}

void StandIn::decoder_destroy(corvane::sdk::quorin_decoder_handle handle) {
  destroy_decoder(handle, &log_);
}

}  // namespace corvane::sim
