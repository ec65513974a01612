#include "corvane/host/reclaim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/host/event.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif
#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

// The raise's marks are plain stores exactly where the system gives the sweeps a process-wide
// barrier and nothing refuses it; ctest runs these tests a second time with
// CORVANE_NO_PROCESS_BARRIER=1, so that both ways are proven.
TEST(Reclaim, MarksArePlainStoresOnlyWithTheProcessBarrier) {
  const char* refusal = std::getenv("CORVANE_NO_PROCESS_BARRIER");
  const bool refused = refusal != nullptr && refusal[0] != '\0' && std::strcmp(refusal, "0") != 0;
#if defined(__SANITIZE_THREAD__)
  const bool offered = false;  // ThreadSanitizer knows no such barrier
#elif defined(__linux__)
  const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0u, 0);
  const bool offered = commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0;
#elif defined(_WIN32)
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool offered = ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
#else
  const bool offered = false;
#endif
  std::printf("raises here mark with %s\n", reclaim::uses_process_barrier()
                                                ? "plain stores (process barrier)"
                                                : "sequentially consistent stores");
  EXPECT_EQ(reclaim::uses_process_barrier(), offered && !refused);
}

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

// The ways code runs on a thread after the thread's own function has returned, each arming
// `late` to run then. Armed before the thread's first raise, so that whatever the library
// sets up for the thread at that raise is set up after it, and torn down before it.
using RunAtThreadEnd = void (*)(std::function<void()> late);

// What each thread runs from its thread_local destructor, by thread: with MinGW the destructor
// may run after the thread's emulated TLS was freed, so it must not read its own object.
std::mutex g_thread_end_lock;
std::map<std::thread::id, std::function<void()>> g_thread_end_runs;

struct ThreadEndDestructor {
  ~ThreadEndDestructor() {
    std::function<void()> run;
    {
      std::lock_guard<std::mutex> hold(g_thread_end_lock);
      run = std::move(g_thread_end_runs.at(std::this_thread::get_id()));
      g_thread_end_runs.erase(std::this_thread::get_id());
    }
    run();
  }
};

void in_thread_local_destructor(std::function<void()> late) {
  {
    std::lock_guard<std::mutex> hold(g_thread_end_lock);
    g_thread_end_runs[std::this_thread::get_id()] = std::move(late);
  }
  thread_local ThreadEndDestructor at_end;
  (void)at_end;
}

void run_and_delete(void* late) {
  auto* run = static_cast<std::function<void()>*>(late);
  (*run)();
  delete run;
}

#if defined(_WIN32)
void WINAPI run_at_fiber_end(void* late) {
  if (late != nullptr) run_and_delete(late);
}

void in_fiber_local_callback(std::function<void()> late) {
  static const DWORD slot = FlsAlloc(&run_at_fiber_end);
  ASSERT_NE(slot, FLS_OUT_OF_INDEXES);
  FlsSetValue(slot, new std::function<void()>(std::move(late)));
}
#else
void in_key_destructor(std::function<void()> late) {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, &run_and_delete);
    return made;
  }();
  pthread_setspecific(key, new std::function<void()>(std::move(late)));
}
#endif

struct ThreadEnd {
  const char* name;
  RunAtThreadEnd arm;
};
constexpr ThreadEnd kThreadEnds[] = {
    {"thread_local destructor", &in_thread_local_destructor},
#if defined(_WIN32)
    {"fiber-local slot callback", &in_fiber_local_callback},
#else
    {"pthread key destructor", &in_key_destructor},
#endif
};

// Sets a flag when destroyed, that is when the last list holding its handler is freed.
struct Canary {
  std::atomic<bool>* freed;
  ~Canary() { freed->store(true); }
};

// A thread that is ending raises twice, the first time while another thread raises for the
// first time; the ending thread's raises must leave the other thread's mark alone, so the list
// that the other thread reads survives a sweep until its raise is done.
TEST(Reclaim, AThreadThatIsEndingRaisesWithoutTouchingANewThreadsRaise) {
  for (const ThreadEnd& end : kThreadEnds) {
    std::mutex lock;
    Event<void(int)> warm(lock), hold(lock), late(lock), probe(lock);

    // Every record that an ended thread left is taken first, so that the ending thread's
    // record is made new and is the first one a thread raising later finds.
    constexpr int kHolders = 64;
    std::atomic<int> holding{0};
    Gate let_holders_go;
    hold.add([&](int) {
      holding.fetch_add(1);
      let_holders_go.wait();
    });
    std::vector<std::thread> holders;
    for (int i = 0; i < kHolders; ++i) holders.emplace_back([&] { hold.raise(0); });
    while (holding.load() < kHolders) std::this_thread::yield();

    std::atomic<bool> freed{false};
    bool probe_finished = false;
    Handler<void(int)> last([canary = std::shared_ptr<Canary>(new Canary{&freed}),
                             &probe_finished](int) { probe_finished = true; });
    Gate ending_inside, starting_inside, let_starting_go;
    probe.add([&](int) {
      starting_inside.open();
      let_starting_go.wait();
    });
    probe.add(last);
    late.add([&](int) {
      ending_inside.open();
      starting_inside.wait();
    });
    // Started before the other thread ends: Windows starts no thread while one is ending.
    std::thread starting([&] {
      ending_inside.wait();
      probe.raise(0);
    });
    std::thread ending([&] {
      end.arm([&] {
        late.raise(0);
        late.raise(0);
      });
      warm.raise(0);
    });
    ending.join();

    // The probe's list is now held only by the raise parked in it.
    probe.remove(last);
    last = Handler<void(int)>();
    reclaim::collect();
    EXPECT_FALSE(freed.load()) << end.name << ": a list was freed while a raise read it";
    let_starting_go.open();
    starting.join();
    EXPECT_TRUE(probe_finished) << end.name;

    let_holders_go.open();
    for (auto& t : holders) t.join();
    EXPECT_EQ(reclaim::collect(), 0u) << end.name;
    EXPECT_TRUE(freed.load()) << end.name;
  }
}

// Threads that raise as they end, started and ended many at a time, while another thread
// keeps replacing the lists they raise: every raise at a thread's end calls its whole list.
TEST(Reclaim, ThreadsRaisingAsTheyEndWhileOthersStartAndChange) {
  constexpr int kWaves = 20, kThreadsPerWave = 16;
  std::mutex lock;
  Event<void(int)> event(lock);
  std::atomic<int> first{0}, second{0};
  event.add([&](int) { first.fetch_add(1); });
  event.add([&](int) { second.fetch_add(1); });
  std::atomic<bool> done{false};
  std::thread changer([&] {
    while (!done.load()) {
      event.add(nothing);
      event.remove(nothing);
    }
  });
  int late_raises = 0;
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreadsPerWave; ++i) {
      const ThreadEnd& end = kThreadEnds[i % std::size(kThreadEnds)];
      threads.emplace_back([&event, &end] {
        end.arm([&event] {
          event.raise(0);
          event.raise(0);
        });
        event.raise(0);
      });
      late_raises += 2;
    }
    for (auto& t : threads) t.join();
  }
  done.store(true);
  changer.join();
  const int raises = late_raises + late_raises / 2;
  EXPECT_EQ(first.load(), raises);
  EXPECT_EQ(second.load(), raises);
  EXPECT_EQ(reclaim::collect(), 0u);
}

std::atomic<long> g_swept{0};
void free_and_count(const void* object) {
  delete static_cast<const int*>(object);
  g_swept.fetch_add(1);
}

// How many objects are retired before a sweep runs, counted from an empty reclaimer. It grows
// with the marks of all records, so it tells how many records there are.
long retires_until_a_sweep() {
  EXPECT_EQ(reclaim::collect(), 0u);
  const long before = g_swept.load();
  long retired = 0;
  while (g_swept.load() == before) {
    reclaim::retire(new int(0), &free_and_count);
    ++retired;
  }
  EXPECT_EQ(reclaim::collect(), 0u);
  return retired;
}

// A thread that raises as it ends leaves no record behind, however late it raises: the
// records, and with them the work of every sweep, do not grow with the threads that ended.
TEST(Reclaim, ThreadsThatRaiseAsTheyEndLeaveNoRecordBehind) {
  constexpr int kThreads = 100;
  std::mutex lock;
  Event<void(int)> event(lock);
  event.add(nothing);
  const auto end_threads = [&] {
    for (int i = 0; i < kThreads; ++i) {
      std::thread([&] {
        for (const ThreadEnd& end : kThreadEnds) end.arm([&] { event.raise(0); });
        event.raise(0);
      }).join();
    }
  };
  end_threads();  // the records a thread at a time needs exist now
  const long batch = retires_until_a_sweep();
  end_threads();
  // Two records' marks of slack, for a record that a thread of the test framework takes.
  EXPECT_LE(retires_until_a_sweep(), batch + 2 * 2 * 8);
}

}  // namespace
}  // namespace corvane
