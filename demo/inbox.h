// What the demo's event handlers have seen: recorded on the vendor library's threads, read
// and waited for on the host thread. One mutex guards everything; a wait ends as soon as
// what it waits for has been recorded, or after the timeout, so a step never sleeps and
// hopes. Host values are kept as the events delivered them (the handlers own them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/facade/class_device_sdk.h"

namespace corvane::demo {

// One request's events, in the order they came.
struct RequestTrace {
  std::vector<QZCA_EVENT_CS> events;
  std::vector<Ref<QZCA_PARAM_RESPONSE_CS>> responses;  // those of the response events
  std::optional<uint64_t> net_delay_ms;

  bool ended() const {
    return !events.empty() && events.back() == QZCA_EVENT_CS::qzca_event_on_idle;
  }
};

struct QrCodeEvent {
  int32_t error_code = 0;
  String path;
  uint32_t expire_time = 0;
  uint32_t expire_in = 0;
};

struct Seen {
  std::vector<int32_t> net_status;
  std::vector<int32_t> logins;
  std::vector<int32_t> logouts;
  size_t log_lines = 0;
  std::vector<std::pair<int32_t, String>> avatars;
  std::vector<std::pair<int32_t, String>> nicknames;
  std::vector<BinderList> binder_lists;
  std::vector<Ref<QZ_BINDER_INFO_CS>> bind_requests;
  std::vector<QrCodeEvent> qr_codes;
  std::map<std::u16string, RequestTrace> requests;
  std::vector<std::pair<String, int32_t>> uploads;
  size_t command_results = 0;
};

class Inbox {
 public:
  explicit Inbox(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  // Applies `change` to what has been seen and wakes the waiting host thread.
  template <class Change>
  void record(Change&& change) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      change(seen_);
    }
    changed_.notify_all();
  }

  // Waits until `ready(seen)` holds; false when the timeout passed first.
  template <class Ready>
  bool wait_for(Ready&& ready) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, timeout_,
                             [&] { return ready(static_cast<const Seen&>(seen_)); });
  }

  template <class Read>
  auto read(Read&& read_seen) {
    std::lock_guard<std::mutex> hold(mutex_);
    return read_seen(static_cast<const Seen&>(seen_));
  }

  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Seen seen_;
};

}  // namespace corvane::demo
