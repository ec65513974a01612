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
#include <mutex>
#include <type_traits>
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
  ~Event() { delete list_.load(std::memory_order_relaxed); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Appends the handler's entries in order. An absent handler changes nothing.
  void add(const HandlerType& handler) {
    if (handler.is_absent()) return;
    change([&](const Entries* current) -> const Entries* {
      auto* next = current ? new Entries(*current) : new Entries;
      next->insert(next->end(), handler.entries().begin(), handler.entries().end());
      return next;
    });
  }

  // Removes the last run of entries equal to the handler's. An absent handler, or one that
  // is not in the list, changes nothing.
  void remove(const HandlerType& handler) {
    if (handler.is_absent()) return;
    change([&](const Entries* current) -> const Entries* {
      const Entries& run = handler.entries();
      if (current == nullptr || current->size() < run.size()) return current;
      for (size_t start = current->size() - run.size() + 1; start-- > 0;) {
        if (!matches_at(*current, start, run)) continue;
        if (current->size() == run.size()) return nullptr;
        auto* next = new Entries(current->begin(), current->begin() + start);
        next->insert(next->end(), current->begin() + start + run.size(), current->end());
        return next;
      }
      return current;
    });
  }

  // Calls the handlers of the list as it is now, in order; the result is the last
  // handler's, or a value-initialised R (false for bool) when there are none. A failure
  // raised by a handler stops the raise and passes to the caller.
  R raise(Args... args) const {
    const reclaim::ReadGuard<Entries> reading(list_);
    const Entries* list = reading.get();
    if constexpr (std::is_void_v<R>) {
      if (list == nullptr) return;
      for (const auto& entry : *list) entry->invoke(args...);
    } else {
      R result{};
      if (list == nullptr) return result;
      for (const auto& entry : *list) result = entry->invoke(args...);
      return result;
    }
  }

 private:
  using Entries = std::vector<typename HandlerType::Entry>;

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
    const Entries* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const Entries* current = list_.load(std::memory_order_relaxed);
      const Entries* next = make(current);
      if (next == current) return;
      old = list_.exchange(next, std::memory_order_seq_cst);
    }
    if (old != nullptr) {
      reclaim::retire(old, [](const void* p) { delete static_cast<const Entries*>(p); });
    }
  }

  std::mutex& lock_;
  // A line of its own, so that raising threads reading it do not share one with what
  // changes write (the registry lock, another slot).
  alignas(64) std::atomic<const Entries*> list_{nullptr};  // null while empty
};

}  // namespace corvane
