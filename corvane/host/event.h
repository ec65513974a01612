// Event slots: an ordered list of handlers behind an atomic pointer.
//
// Adding and removing build a new list under the registry lock given at construction (one
// lock for all slots of a class) and publish it; a list is never changed in place. Raising
// takes no lock: it reads the slot once and calls that list's handlers in order on the
// calling thread, so a handler may add or remove handlers, or raise, without deadlock, and
// a change made during a raise takes effect with the next raise. A replaced list is freed
// only after every raise that may still read it has finished (see reclaim.h). Slots of
// different registry locks may change at the same time.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/host/handler.h"
#include "corvane/host/reclaim.h"

namespace corvane {

template <class Signature>
class Event;

template <class R, class... Args>
class Event<R(Args...)> final {
 public:
  using HandlerType = Handler<R(Args...)>;

  explicit Event(std::mutex& registry_lock) : lock_(registry_lock) {}
  ~Event() { List::destroy(list_.load(std::memory_order_relaxed)); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Appends the handler's entries in order. An absent handler changes nothing.
  void add(const HandlerType& handler) {
    if (handler.is_absent()) return;
    change([&](const List* current) -> const List* {
      Entries next = current ? current->entries() : Entries{};
      next.insert(next.end(), handler.entries().begin(), handler.entries().end());
      return List::make(std::move(next));
    });
  }

  // Removes the last run of entries equal to the handler's. An absent handler, or one that
  // is not in the list, changes nothing.
  void remove(const HandlerType& handler) {
    if (handler.is_absent()) return;
    change([&](const List* current) -> const List* {
      if (current == nullptr) return current;
      const Entries& list = current->entries();
      const Entries& run = handler.entries();
      if (list.size() < run.size()) return current;
      for (size_t start = list.size() - run.size() + 1; start-- > 0;) {
        if (!matches_at(list, start, run)) continue;
        Entries next(list.begin(), list.begin() + start);
        next.insert(next.end(), list.begin() + start + run.size(), list.end());
        return List::make(std::move(next));
      }
      return current;
    });
  }

  // Calls the handlers of the list as it is now, in order; the result is the last
  // handler's, or a value-initialised R (false for bool) when there are none. A failure
  // raised by a handler stops the raise and passes to the caller.
  R raise(Args... args) const {
    const reclaim::ReadGuard<List> reading(list_);
    const List* list = reading.get();
    if (list == nullptr) return R();
    return call_in_order(*list, std::make_index_sequence<kCallSites>{}, args...);
  }

 private:
  using Call = typename HandlerType::Call;
  using Entries = std::vector<typename HandlerType::Entry>;
  class List;

  // Calls every entry of `list` in order; the result is the last one's. The first kCallSites
  // entries are called each from a call site of its own (each expansion of the fold, which
  // stops at the first position past the end), the rest from one loop. A CPU predicts an
  // indirect call by its site: a site that always calls one function is predicted outright,
  // while a site shared by several functions is predicted from the recent path, which costs
  // every raise while a list mixes functions, and for many raises after its functions or its
  // length change (on the machines we measured, a list swapped once every thousand raises
  // made each raise half as slow again). With a site per position, a list whose entries stay
  // where they are keeps every site predictable, whatever the other positions hold or how
  // often the list is replaced.
  template <size_t... Position>
  static R call_in_order(const List& list, std::index_sequence<Position...>, const Args&... args) {
    const Call* calls = list.begin();
    const size_t count = list.size();
    // A list that another thread has just put in place is on lines this core has not seen.
    // Asked for all at once, the lines past the first few calls arrive in about the time of
    // one; taken as the loop reaches them, one after another, each costs the whole trip
    // (measured with 64 handlers, 8 threads raising and one changing the list 100,000 times
    // a second: 1.36 to 1.41 times the raise without the changes, 1.25 to 1.29 with this;
    // asking for the first lines too, which the first calls need at once, gained nothing).
    if (count > kCallSites) {
      const auto* line = reinterpret_cast<const char*>(calls + kCallSites);
      const auto* end = reinterpret_cast<const char*>(calls + count);
      for (; line < end; line += kCacheLine) __builtin_prefetch(line);
    }
    if constexpr (std::is_void_v<R>) {
      if (((Position < count && (calls[Position](args...), true)) && ...)) {
        for (size_t i = kCallSites; i < count; ++i) calls[i](args...);
      }
    } else {
      R result{};
      if (((Position < count && ((result = calls[Position](args...)), true)) && ...)) {
        for (size_t i = kCallSites; i < count; ++i) result = calls[i](args...);
      }
      return result;
    }
  }

  // One published list in one block laid out for raising: its length and the calls of its
  // targets, in order, on as few cache lines as they fit. The entries that keep the targets
  // alive are beside them in a buffer of their own, which only changes read.
  class List final {
   public:
    // The list of `entries`; null (the empty slot) when there are none.
    static const List* make(Entries entries) {
      if (entries.empty()) return nullptr;
      const size_t count = entries.size();
      void* block = ::operator new(bytes(count), kAlignment);
      auto* list = new (block) List(std::move(entries));
      char* calls = static_cast<char*>(block) + sizeof(List);
      for (size_t i = 0; i < count; ++i) {
        new (calls + i * sizeof(Call)) Call(list->entries_[i]->call(i));
      }
      return list;
    }
    static void destroy(const List* list) {
      if (list == nullptr) return;
      list->~List();
      ::operator delete(const_cast<List*>(list), kAlignment);
    }

    const Entries& entries() const { return entries_; }
    const Call* begin() const {
      return std::launder(
          reinterpret_cast<const Call*>(reinterpret_cast<const char*>(this) + sizeof(List)));
    }
    size_t size() const { return count_; }

   private:
    static constexpr std::align_val_t kAlignment{kCacheLine};
    // Whole cache lines, so that no other allocation shares a line with a list.
    static size_t bytes(size_t count) {
      const size_t used = sizeof(List) + count * sizeof(Call);
      return (used + kCacheLine - 1) / kCacheLine * kCacheLine;
    }
    explicit List(Entries entries) : count_(entries.size()), entries_(std::move(entries)) {}
    ~List() = default;

    const size_t count_;
    const Entries entries_;
  };
  static_assert(sizeof(List) % alignof(Call) == 0);
  static_assert(std::is_trivially_destructible_v<Call>);

  static bool matches_at(const Entries& list, size_t start, const Entries& run) {
    for (size_t i = 0; i < run.size(); ++i) {
      if (!list[start + i]->same_as(*run[i])) return false;
    }
    return true;
  }

  // Publishes the list `make` builds from the current one, under the registry lock; a list
  // it gives back unchanged leaves the slot as it is. The old list is retired after the lock
  // is released, so that freeing lists (and with them host callables) never runs under it.
  template <class Make>
  void change(Make make) {
    const List* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const List* current = list_.load(std::memory_order_relaxed);
      const List* next = make(current);
      if (next == current) return;
      old = list_.exchange(next, std::memory_order_seq_cst);
    }
    if (old != nullptr) {
      reclaim::retire(old, [](const void* p) { List::destroy(static_cast<const List*>(p)); });
    }
  }

  std::mutex& lock_;
  // A line of its own, so that raising threads reading it do not share one with what
  // changes write (the registry lock, another slot).
  alignas(64) std::atomic<const List*> list_{nullptr};  // null while empty
};

}  // namespace corvane
