/*
 * Checks handlers and events by raising an event and comparing what its handlers recorded. The
 * fixture tests cover equality, adding, removing and changes made during a raise; their handlers
 * write through a thread-local pointer to the fixture's log, which is cleared before each raise.
 * The result tests use value-returning handlers that append to a string or vector passed as an
 * argument, so order, result and failures can be compared together. The last test raises on
 * several threads while another thread changes the list.
 */
#include "corvane/host/event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Log = std::vector<std::string>;
// Free functions and member handlers have no parameter for the log, so they reach it here. It is
// null outside a fixture test, and calling them then would dereference null.
thread_local Log* t_log = nullptr;

void first(int) { t_log->push_back("first"); }
void second(int) { t_log->push_back("second"); }

// Gives member-function handlers an object to bind to. Equality goes by the object's address, not
// by name, so two recorders with the same name would still make different handlers.
struct Recorder {
  std::string name;
  void on(int) { t_log->push_back(name); }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { t_log = &log_; }
  void TearDown() override { t_log = nullptr; }
  // Clearing first means the returned copy holds the calls of this one raise, not those of earlier
  // ones.
  Log raise() {
    log_.clear();
    event_.raise(0);
    return log_;
  }

  // Declared before event_, which is constructed with it, so it also outlives the event on
  // destruction.
  std::mutex lock_;
  Event<void(int)> event_{lock_};
  Log log_;
};

TEST_F(EventTest, HandlerEquality) {
  using H = Handler<void(int)>;
  Recorder a{"a"}, b{"b"};
  auto lambda = [](int) {};
  // Each conversion from a lambda makes a target of its own, and a copy of the handler shares that
  // target. So the copy below is equal, while a second conversion of the same lambda is not.
  H from_lambda(lambda);
  EXPECT_EQ(H(first), H(&first));
  EXPECT_FALSE(H(first) == H(second));
  EXPECT_EQ(H(&a, &Recorder::on), H(&a, &Recorder::on));
  EXPECT_FALSE(H(&a, &Recorder::on) == H(&b, &Recorder::on));
  EXPECT_EQ(from_lambda, H(from_lambda));
  EXPECT_FALSE(from_lambda == H(lambda));  // made separately: different handlers
  EXPECT_EQ(H::combine(first, second), H::combine(H(first), H(second)));
  EXPECT_FALSE(H::combine(first, second) == H::combine(second, first));
  // The cast picks the function-pointer constructor and its null check; a bare nullptr would pick
  // the nullptr_t constructor instead.
  EXPECT_TRUE(H(static_cast<void (*)(int)>(nullptr)).is_absent());
}

TEST_F(EventTest, AddedTwiceIsCalledTwiceAndRemovedOneAtATime) {
  event_.add(first);
  event_.add(first);
  EXPECT_EQ(raise(), (Log{"first", "first"}));
  event_.remove(first);
  EXPECT_EQ(raise(), (Log{"first"}));
  event_.remove(first);
  EXPECT_EQ(raise(), Log{});
}

TEST_F(EventTest, RemoveTakesTheLastOccurrence) {
  Recorder a{"a"};
  event_.add(first);
  event_.add(Handler<void(int)>(&a, &Recorder::on));
  event_.add(first);
  event_.add(second);
  // The list is first, a, first, second. Taking the earlier match would leave a, first, second, so
  // the expected order tells the two choices apart.
  event_.remove(first);
  EXPECT_EQ(raise(), (Log{"first", "a", "second"}));
}

TEST_F(EventTest, CombinedHandlersAddInOrderAndRemoveAsTheLastRun) {
  using H = Handler<void(int)>;
  event_.add(H::combine(first, second));
  event_.add(first);
  event_.add(H::combine(first, second));
  EXPECT_EQ(raise(), (Log{"first", "second", "first", "first", "second"}));
  // Of the five entries, the pair occurs at positions 0-1 and 3-4. The later pair goes, leaving
  // first, second, first.
  event_.remove(H::combine(first, second));
  EXPECT_EQ(raise(), (Log{"first", "second", "first"}));
  event_.remove(H::combine(second, first));  // a run that matches ends the list
  EXPECT_EQ(raise(), (Log{"first"}));
  event_.remove(H::combine(first, first));  // no such run: unchanged
  EXPECT_EQ(raise(), (Log{"first"}));
}

TEST_F(EventTest, AbsentOrUnknownHandlersChangeNothing) {
  event_.add(first);
  event_.add(nullptr);
  event_.remove(nullptr);
  event_.remove(second);
  // This lambda becomes a new target that equals no entry, so there is nothing to remove.
  event_.remove(Handler<void(int)>([](int) {}));
  EXPECT_EQ(raise(), (Log{"first"}));
}

TEST_F(EventTest, HandlerRemovingItselfStillLetsTheRestOfThatRaiseRun) {
  // Declared before the lambda and captured by reference, because the lambda must name the handler
  // that holds it. A capture by value would copy the handler while it is still absent, and the
  // removal would then do nothing.
  Handler<void(int)> self;
  self = Handler<void(int)>([this, &self](int) {
    t_log->push_back("self");
    event_.remove(self);
  });
  event_.add(self);
  event_.add(second);
  EXPECT_EQ(raise(), (Log{"self", "second"}));
  EXPECT_EQ(raise(), (Log{"second"}));
}

TEST_F(EventTest, HandlerAddedDuringARaiseRunsFromTheNextRaise) {
  event_.add(Handler<void(int)>([this](int) {
    t_log->push_back("adder");
    event_.add(second);
  }));
  EXPECT_EQ(raise(), (Log{"adder"}));
  EXPECT_EQ(raise(), (Log{"adder", "second"}));
}

TEST(EventResult, BoolEventAnswersTheLastHandlerAndFalseWithoutHandlers) {
  std::mutex lock;
  Event<bool(int)> event(lock);
  EXPECT_FALSE(event.raise(1));
  event.add([](int) { return true; });
  EXPECT_TRUE(event.raise(1));
  // Answering false after a handler that answers true shows that results are replaced, not
  // combined with "or".
  event.add([](int) { return false; });
  EXPECT_FALSE(event.raise(1));
}

// Each kind of handler gets the raise's arguments and, when last, gives the raise its result.
int plus_one(int value, std::string* seen) {
  seen->append("free;");
  return value + 1;
}
struct Adder {
  int amount;
  int add(int value, std::string* seen) {
    seen->append("member;");
    return value + amount;
  }
};

TEST(EventResult, EveryKindOfHandlerGetsTheArgumentsAndGivesTheLastResult) {
  using H = Handler<int(int, std::string*)>;
  Adder adder{10};
  const int offset = 100;
  const H lambda([offset](int value, std::string* seen) {
    seen->append("lambda;");
    return value + offset;
  });
  struct Case {
    const char* name;
    H last;
    int expected;
  };
  // Expected results are for a raised value of 5: 5 + 1, 5 + 10 and 5 + 100. They differ, so the
  // result shows which handler came last.
  const Case cases[] = {
      {"free", H(&plus_one), 6},
      {"member", H(&adder, &Adder::add), 15},
      {"lambda", lambda, 105},
  };
  for (const Case& c : cases) {
    std::mutex lock;
    Event<int(int, std::string*)> event(lock);
    for (const Case& other : cases) {
      // Comparing the name pointers is enough here: both loops walk the same array, so only the
      // same element has the same pointer.
      if (other.name != c.name) event.add(other.last);
    }
    event.add(c.last);
    std::string seen;
    EXPECT_EQ(event.raise(5, &seen), c.expected) << c.name;
    // Each handler appends one semicolon, so three mean that all of them ran, not just the last.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ';'), 3) << c.name << ": " << seen;
    EXPECT_TRUE(seen.ends_with(std::string(c.name) + ";")) << c.name << ": " << seen;
  }
}

TEST(EventResult, AFailingHandlerStopsTheRaiseAndPassesToTheCaller) {
  std::mutex lock;
  Event<void(int)> event(lock);
  int later = 0;
  event.add([](int) { throw std::runtime_error("handler failed"); });
  event.add([&later](int) { ++later; });
  EXPECT_THROW(event.raise(0), std::runtime_error);
  EXPECT_EQ(later, 0);
  EXPECT_THROW(event.raise(0), std::runtime_error);  // the slot is unchanged and usable
}

// The handler numbered I of the lists below, in each of the three kinds.
template <int I>
int numbered(std::vector<int>* called) {
  called->push_back(I);
  // One more than the index, so a list of n handlers gives n, and an empty list's zero fits the
  // same rule.
  return I + 1;
}
struct Numbered {
  int i;
  int on(std::vector<int>* called) const {
    called->push_back(i);
    return i + 1;
  }
};

// Lists of every length up to well past the first few positions, with free functions, member
// functions and lambdas at every position: each raise calls every handler once, in order, the
// result is the last one's, and a failure at any position stops the raise there.
TEST(EventResult, ListsOfEveryLengthCallInOrderAndStopAtAFailure) {
  using H = Handler<int(std::vector<int>*)>;
  constexpr int kLongest = 20;
  // The index is a template argument and must be a constant, so the pack expands to numbered<0>
  // through numbered<19>, and the loop below can pick one at run time.
  constexpr auto kFree = []<int... I>(std::integer_sequence<int, I...>) {
    return std::array{&numbered<I>...};
  }(std::make_integer_sequence<int, kLongest>{});
  std::vector<Numbered> objects;
  // Filled completely before any handler binds to an element, since growth of the vector would
  // move the objects and leave the bound pointers dangling.
  for (int i = 0; i < kLongest; ++i) objects.push_back({i});
  std::vector<H> handlers;
  for (int i = 0; i < kLongest; ++i) {
    switch (i % 3) {
      case 0:
        handlers.emplace_back(kFree[i]);
        break;
      case 1:
        handlers.emplace_back(&objects[i], &Numbered::on);
        break;
      default:
        handlers.emplace_back([i](std::vector<int>* called) {
          called->push_back(i);
          return i + 1;
        });
    }
  }
  // Reaching 20 goes past kCallSites (8), so both the separate call sites and the loop for later
  // entries are exercised.
  for (int length = 0; length <= kLongest; ++length) {
    std::mutex lock;
    Event<int(std::vector<int>*)> event(lock);
    for (int i = 0; i < length; ++i) event.add(handlers[i]);
    std::vector<int> called, expected;
    for (int i = 0; i < length; ++i) expected.push_back(i);
    EXPECT_EQ(event.raise(&called), length) << length;
    EXPECT_EQ(called, expected) << length;

    if (length == 0) continue;
    const int failing = length - 1;
    // The last handler gives way to a throwing one. For length 3 the list becomes 0, 1, throw, 0,
    // and the calls must be 0, 1; a further 0 would mean the raise went on after the failure.
    event.remove(handlers[failing]);
    event.add([](std::vector<int>*) -> int { throw std::runtime_error("handler failed"); });
    event.add(handlers[0]);  // after the failure: never called
    called.clear();
    EXPECT_THROW(event.raise(&called), std::runtime_error) << length;
    expected.pop_back();
    EXPECT_EQ(called, expected) << length;
  }
}

// Many threads raise while others add and remove: every raise sees a whole list, lists are
// freed only after their raises end (the sanitizer builds check this), and a handler
// registered for the whole run is called by every raise.
TEST(EventConcurrency, RaisesRunWhileHandlersChange) {
  std::mutex lock;
  Event<void(int)> event(lock);
  std::atomic<long> steady{0};
  std::atomic<long> churn{0};
  // Relaxed counting is enough: the total is read only after the raisers are joined, which makes
  // their additions visible.
  event.add([&steady](int) { steady.fetch_add(1, std::memory_order_relaxed); });
  Handler<void(int)> churner([&churn](int) { churn.fetch_add(1, std::memory_order_relaxed); });

  constexpr int kRaisers = 6, kRaises = 5000;
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    // The flag is tested only between pairs, so each add is followed by its remove before the
    // thread ends.
    while (!stop.load()) {
      event.add(churner);
      event.remove(churner);
    }
  });
  std::vector<std::thread> raisers;
  for (int t = 0; t < kRaisers; ++t) {
    raisers.emplace_back([&] {
      for (int i = 0; i < kRaises; ++i) event.raise(i);
    });
  }
  // The raisers are joined before the flag is set, so the changer keeps going for as long as they
  // raise.
  for (auto& t : raisers) t.join();
  stop = true;
  changer.join();
  EXPECT_EQ(steady.load(), long{kRaisers} * kRaises);
  event.add(nullptr);
  event.remove(churner);
}

}  // namespace
}  // namespace corvane
