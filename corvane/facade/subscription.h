/// \file
/// A subscription to one of ClassDeviceSDK's events that ends itself:
///
/// ```
///   corvane::Subscription s = corvane::subscribe(&ClassDeviceSDK::add_callBackOnLog,
///                                                &ClassDeviceSDK::remove_callBackOnLog,
///                                                [](int32_t level, corvane::String tag, ...) {});
/// ```
///
/// subscribe() adds the handler and keeps the one copy it added; destruction or reset()
/// removes exactly that copy, so a host never has to keep its handler to remove it, and a
/// handler that merely looks the same (another lambda with the same code) is never taken
/// away instead. The same handler subscribed twice is two additions and two removals.
///
/// A Subscription is movable, not copyable; the moved-from one is inactive. reset() on an
/// inactive subscription does nothing, so a second reset() is harmless. Ending one follows
/// the event's rules: a handler removed while a raise is under way still runs, once, for
/// that raise. One Subscription object is not for use by two threads at once; different
/// subscriptions may start and end on any threads.
#pragma once

#include <functional>
#include <utility>

namespace corvane {

/// One handler's registration on one event, ended by destruction or reset().
///
/// Thread safety: distinct objects: safe; shared objects: unsafe.
class [[nodiscard]] Subscription {
 public:
  /// Inactive: holds nothing.
  Subscription() = default;

  /// Adds `handler` (converted to the event's handler type H) with `add`; `remove` takes the
  /// same copy away again.
  template <class H, class F>
  Subscription(void (*add)(H), void (*remove)(H), F&& handler) {
    H added(std::forward<F>(handler));
    add(added);
    remove_ = [remove, added = std::move(added)] { remove(added); };
  }

  /// Takes over what `other` holds; `other` is inactive afterwards.
  Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  /// Ends what this one holds, then takes over what `other` holds.
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  /// Ends the subscription, as reset().
  ~Subscription() { reset(); }

  /// Removes the handler this subscription added; afterwards it is inactive.
  void reset() {
    if (std::function<void()> remove = std::exchange(remove_, nullptr)) remove();
  }
  /// True while it holds a handler that it will remove.
  bool active() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

/// subscribe(&ClassDeviceSDK::add_callBackOnX, &ClassDeviceSDK::remove_callBackOnX, handler):
/// the Subscription of `handler` to that event.
template <class H, class F>
[[nodiscard]] Subscription subscribe(void (*add)(H), void (*remove)(H), F&& handler) {
  return Subscription(add, remove, std::forward<F>(handler));
}

}  // namespace corvane
