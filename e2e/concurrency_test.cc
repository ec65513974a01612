// Many requests from several host threads at once while other threads keep adding and
// removing handlers: every handler that was registered for a request's whole course sees
// each of its events exactly once and in order, and no handler ever sees an event twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

using E = QZCA_EVENT_CS;

constexpr int kHostThreads = 4;
constexpr int kRequestsPerThread = 25;
constexpr int kBurst = 5;  // requests a host thread sends before it waits for their ends
constexpr int kChurnThreads = 2;
const std::vector<E> kTextTurn = {E::qzca_event_on_request_start, E::qzca_event_on_recognize,
                                  E::qzca_event_on_response, E::qzca_event_on_idle};

// What one handler saw, request by request.
class Tally {
 public:
  void add(const String& id, E event) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      events_[std::u16string(id.view())].push_back(event);
      ++total_;
    }
    changed_.notify_all();
  }
  // Waits until `more` further events have come, or `stop` is set.
  void wait_for_more(size_t more, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> hold(mutex_);
    const size_t target = total_ + more;
    changed_.wait_for(hold, kPatience, [&] { return total_ >= target || stop; });
  }
  template <class Ready>
  bool wait(Ready&& ready) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, kPatience, [&] { return ready(events_); });
  }
  // Wakes the waiters after `stop` was set; taking the lock first means that a waiter has
  // either seen `stop` already or is blocked and gets the notification.
  void wake() {
    { std::lock_guard<std::mutex> hold(mutex_); }
    changed_.notify_all();
  }
  std::map<std::u16string, std::vector<E>> events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::u16string, std::vector<E>> events_;
  size_t total_ = 0;
};

CallBackOnRequest counting(const std::shared_ptr<Tally>& tally) {
  return [tally](String id, E event, Ref<QZCA_PARAM_RESPONSE_CS>, String, uint32_t) {
    tally->add(id, event);
    return true;
  };
}

// Where `seen` lies in the whole sequence as one unbroken run, or npos.
size_t run_position(const std::vector<E>& seen, const std::vector<E>& whole) {
  const auto it = std::search(whole.begin(), whole.end(), seen.begin(), seen.end());
  return it == whole.end() ? std::string::npos : static_cast<size_t>(it - whole.begin());
}

struct Transient {
  std::shared_ptr<Tally> tally;
  uint64_t added_at;  // on the shared clock, after the add returned
};

struct Sent {
  std::u16string id;
  uint64_t sent_at;  // on the shared clock, before the request was made
};

// Waits until the tally has seen the idle event of every request sent.
bool wait_for_ends(Tally& tally, const std::vector<Sent>& sent) {
  return tally.wait([&](const std::map<std::u16string, std::vector<E>>& seen) {
    return std::all_of(sent.begin(), sent.end(), [&](const Sent& s) {
      const auto it = seen.find(s.id);
      return it != seen.end() && it->second.back() == E::qzca_event_on_idle;
    });
  });
}

using ConcurrencyTest = StandInSession;

TEST_F(ConcurrencyTest, EveryHandlerRegisteredThroughoutSeesEveryEventOnce) {
  std::atomic<uint64_t> clock{0};
  std::atomic<bool> done{false};
  const auto first = std::make_shared<Tally>();
  const auto second = std::make_shared<Tally>();
  Scoped<CallBackOnRequest> keep_first(&ClassDeviceSDK::add_callBackOnRequest,
                                       &ClassDeviceSDK::remove_callBackOnRequest, counting(first));
  Scoped<CallBackOnRequest> keep_second(&ClassDeviceSDK::add_callBackOnRequest,
                                        &ClassDeviceSDK::remove_callBackOnRequest,
                                        counting(second));

  // Each churn thread keeps one handler registered while 1 to 7 events pass (every fifth one
  // for 60 events, long enough to see whole requests), then adds the next.
  std::vector<std::vector<Transient>> transients(kChurnThreads);
  std::vector<std::thread> churn;
  for (int t = 0; t < kChurnThreads; ++t) {
    churn.emplace_back([&, t] {
      for (size_t n = 0; !done; ++n) {
        auto tally = std::make_shared<Tally>();
        const CallBackOnRequest handler = counting(tally);
        ClassDeviceSDK::add_callBackOnRequest(handler);
        transients[t].push_back({tally, clock.fetch_add(1)});
        first->wait_for_more(n % 5 == 4 ? 60 : 1 + (n * 3 + static_cast<size_t>(t)) % 7, done);
        ClassDeviceSDK::remove_callBackOnRequest(handler);
      }
    });
  }

  std::vector<std::vector<Sent>> sent(kHostThreads);
  std::vector<std::thread> hosts;
  for (int t = 0; t < kHostThreads; ++t) {
    hosts.emplace_back([&, t] {
      for (int i = 0; i < kRequestsPerThread; ++i) {
        const uint64_t at = clock.fetch_add(1);
        const std::string text =
            "hello from host thread " + std::to_string(t) + ", request " + std::to_string(i);
        const auto [result, id] = send_text(sdk_, text);
        EXPECT_EQ(result, 0) << text;
        sent[t].push_back({id, at});
        if (sent[t].size() % kBurst == 0) wait_for_ends(*first, sent[t]);
      }
    });
  }
  for (auto& h : hosts) h.join();
  std::vector<Sent> all;
  for (const auto& s : sent) all.insert(all.end(), s.begin(), s.end());
  ASSERT_EQ(all.size(), static_cast<size_t>(kHostThreads * kRequestsPerThread));

  const bool finished = wait_for_ends(*first, all);
  done = true;
  first->wake();
  for (auto& c : churn) c.join();
  ASSERT_TRUE(finished) << "not every request reached its idle event";
  // One raise calls the handlers one after another: `first` may have seen an idle event that
  // `second` is still to see. Read each tally only once it has seen every end.
  ASSERT_TRUE(wait_for_ends(*second, all)) << "the second handler missed an idle event";

  for (const auto& tally : {first, second}) {
    const auto seen = tally->events();
    EXPECT_EQ(seen.size(), all.size());
    for (const Sent& s : all) {
      EXPECT_EQ(seen.count(s.id) ? seen.at(s.id) : std::vector<E>{}, kTextTurn)
          << std::string(s.id.begin(), s.id.end());
    }
  }

  size_t windows = 0;
  size_t whole_turns = 0;
  for (const auto& list : transients) {
    for (const Transient& tr : list) {
      ++windows;
      for (const auto& [id, events] : tr.tally->events()) {
        const auto s =
            std::find_if(all.begin(), all.end(), [&](const Sent& x) { return x.id == id; });
        ASSERT_NE(s, all.end());
        const std::string name(id.begin(), id.end());
        const size_t at = run_position(events, kTextTurn);
        EXPECT_NE(at, std::string::npos) << name << ": events missing, repeated or out of order";
        // Registered before the request was made: it saw the request from its first event.
        if (tr.added_at < s->sent_at) {
          EXPECT_EQ(at, 0u) << name;
        }
        if (at == 0 && events == kTextTurn) ++whole_turns;
      }
    }
  }
  EXPECT_GT(windows, 20u);
  RecordProperty("handler_windows", static_cast<int>(windows));
  RecordProperty("whole_turns_seen_by_churned_handlers", static_cast<int>(whole_turns));
}

}  // namespace
}  // namespace corvane::e2e
