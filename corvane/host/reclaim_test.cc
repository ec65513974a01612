#include "corvane/host/reclaim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/host/event.h"

namespace corvane {
namespace {

void nothing(int) {}

// A one-shot gate between two threads.
class Gate final {
 public:
  void open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait(hold, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Two event families, each behind a registry lock of its own, change and raise at the same
// time: the reclaimer must hold together on its own, whatever lock its callers hold.
TEST(Reclaim, FamiliesWithSeparateLocksChangeAtOnce) {
  constexpr int kFamilies = 2, kChanges = 20000, kRaises = 20000;
  struct Family {
    std::mutex lock;
    Event<void(int)> event{lock};
    std::atomic<long> steady_calls{0};
  };
  std::vector<std::unique_ptr<Family>> families;
  for (int f = 0; f < kFamilies; ++f) {
    families.push_back(std::make_unique<Family>());
    Family& family = *families.back();
    family.event.add([&family](int) { family.steady_calls.fetch_add(1); });
  }
  std::vector<std::thread> threads;
  for (auto& family : families) {
    threads.emplace_back([&event = family->event] {
      for (int i = 0; i < kChanges; ++i) {
        event.add(nothing);
        event.add(nothing);
        event.remove(nothing);
        event.remove(nothing);
      }
    });
    threads.emplace_back([&event = family->event] {
      for (int i = 0; i < kRaises; ++i) event.raise(i);
    });
  }
  for (auto& t : threads) t.join();
  for (int f = 0; f < kFamilies; ++f) EXPECT_EQ(families[f]->steady_calls.load(), kRaises) << f;
  EXPECT_EQ(reclaim::collect(), 0u);
}

// A raise parked in a slow handler keeps only the list it reads: the lists that 100,000
// changes retire meanwhile are freed as they go, and the parked raise, once let go, still
// calls the rest of its own list.
TEST(Reclaim, ParkedRaiseKeepsOnlyItsOwnListWhileChangesGoOn) {
  constexpr int kChanges = 100000;
  constexpr size_t kBound = 1000;  // far above one sweep's batch, far below kChanges
  std::mutex lock;
  Event<void(int)> event(lock);
  Gate parked, release;
  std::atomic<int> after_parker{0};
  event.add([&](int) {
    parked.open();
    release.wait();
  });
  event.add([&](int) { after_parker.fetch_add(1); });

  std::thread raiser([&] { event.raise(0); });
  parked.wait();
  size_t most_pending = 0;
  for (int i = 0; i < kChanges / 2; ++i) {
    event.add(nothing);
    event.remove(nothing);
    most_pending = std::max(most_pending, reclaim::pending());
  }
  EXPECT_LE(most_pending, kBound);
  EXPECT_EQ(after_parker.load(), 0);
  release.open();
  raiser.join();
  EXPECT_EQ(after_parker.load(), 1);
  EXPECT_EQ(reclaim::collect(), 0u);
}

// Raises nested deeper than one line of marks: each level retires the list it is reading
// and sweeps, and every level still finishes its own list.
TEST(Reclaim, NestedRaisesKeepTheirListsAtAnyDepth) {
  constexpr int kDepth = 20;
  std::mutex lock;
  std::vector<std::unique_ptr<Event<void(int)>>> events;
  for (int d = 0; d < kDepth; ++d) events.push_back(std::make_unique<Event<void(int)>>(lock));
  std::vector<int> finished;
  for (int d = 0; d < kDepth; ++d) {
    events[d]->add([&, d](int) {
      events[d]->add(nothing);  // retires the list this level is reading
      reclaim::collect();
      if (d + 1 < kDepth) events[d + 1]->raise(0);
    });
    events[d]->add([&finished, d](int) { finished.push_back(d); });
  }
  events[0]->raise(0);
  std::vector<int> expected;
  for (int d = kDepth; d-- > 0;) expected.push_back(d);
  EXPECT_EQ(finished, expected);
  events.clear();
  EXPECT_EQ(reclaim::collect(), 0u);
}

// A list is freed with no lock held: a host callable whose destruction changes an event of
// the same registry lock does not deadlock, whichever change sweeps it.
TEST(Reclaim, FreeingAListMayChangeEventsOfTheSameLock) {
  std::mutex lock;
  Event<void(int)> event(lock), other(lock);
  struct ChangesOnDestruction {
    Event<void(int)>* other;
    bool* ran;
    ~ChangesOnDestruction() {
      other->add(nothing);
      *ran = true;
    }
  };
  bool ran = false;
  {
    std::shared_ptr<ChangesOnDestruction> owner(new ChangesOnDestruction{&other, &ran});
    Handler<void(int)> handler([owner](int) {});
    owner.reset();
    event.add(handler);
    event.remove(handler);
  }
  for (int i = 0; i < 1000 && !ran; ++i) {  // until some change's sweep frees it
    event.add(nothing);
    event.remove(nothing);
  }
  EXPECT_TRUE(ran);
  int calls = 0;
  other.add([&calls](int) { ++calls; });
  other.raise(0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reclaim::collect(), 0u);
}

}  // namespace
}  // namespace corvane
