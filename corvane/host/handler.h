/// \file
/// Host handlers: callables with identity, possibly combined into a list (multicast).
///
/// Two single handlers are equal when they name the same free function, or the same member
/// function bound to the same object, or are copies of one handler made from a lambda (two
/// handlers made separately from equal lambdas are different). A combined handler is an
/// ordered list of single ones; two handlers are equal when their lists are equal entry by
/// entry. Handlers are immutable values: copies share their targets and may be called from
/// any thread.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace corvane {

/// The unit in which cores share memory on the machines we run on (x86-64 and arm64): data
/// that one thread writes often and others read is kept on lines of its own.
inline constexpr std::size_t kCacheLine = 64;

/// An event calls the first kCallSites entries of a list each from a call site of its own, and
/// any later ones from one loop (see event.h).
inline constexpr std::size_t kCallSites = 8;

/// A handler of the given signature, such as Handler<void(int32_t status)>.
template <class Signature>
class Handler;

/// A handler with result R and parameters Args: absent, one target, or a list of targets.
///
/// Thread safety: distinct objects: safe; shared objects: safe (immutable).
template <class R, class... Args>
class Handler<R(Args...)> final {
 public:
  class Call;
  /// One callable target and the rule that says which other targets are the same one.
  /// Raising threads read a target on every raise, while every change of a list bumps its
  /// shared count: aligned to a cache line, a target made by std::make_shared keeps that
  /// count on a line of its own.
  class alignas(kCacheLine) Target {
   public:
    virtual ~Target() = default;
    /// Calls the target.
    virtual R invoke(Args... args) const = 0;
    /// True when `other` is the same target (see the rules of equality above).
    virtual bool same_as(const Target& other) const = 0;
    /// The same call as invoke, for an event that keeps it at `position` of a list and calls
    /// it for as long as this target lives.
    virtual Call call(std::size_t position) const = 0;
  };
  static_assert(alignof(Target) == kCacheLine);

  /// One target's call as a function pointer and its data, so that an event keeps the calls of
  /// its list side by side and makes one indirect call per entry, with no branch on the kind
  /// of target.
  class Call final {
   public:
    /// The function, called with the data it was made with.
    using Function = R (*)(const void* data, Args...);

    /// `function`, to be called with `data`.
    Call(Function function, const void* data) : function_(function), data_(data) {}
    /// Calls the function with its data and `args`.
    R operator()(Args... args) const { return function_(data_, args...); }

   private:
    Function function_;
    const void* data_;  // what function_ is called with
  };
  /// One entry of a handler's list: a shared target.
  using Entry = std::shared_ptr<const Target>;
  /// The handler's signature, R(Args...).
  using Signature = R(Args...);

  /// The absent handler.
  Handler() = default;
  /// The absent handler.
  Handler(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  /// A free function; a null pointer gives the absent handler.
  Handler(R (*function)(Args...)) {  // NOLINT(google-explicit-constructor)
    if (function != nullptr) entries_.push_back(std::make_shared<FreeFunction>(function));
  }

  /// A lambda or other function object, kept as one shared copy: copies of this handler are
  /// equal to it, a handler made separately from an equal lambda is not.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Handler> &&
                                              !std::is_pointer_v<std::decay_t<F>> &&
                                              std::is_invocable_r_v<R, const F&, Args...>>>
  Handler(F callable)  // NOLINT(google-explicit-constructor)
      : entries_{std::make_shared<Callable<F>>(std::move(callable))} {}

  /// The member function `member` bound to `object`; a null object gives the absent handler.
  template <class T, class M>
  Handler(T* object, M member) {
    if (object != nullptr) entries_.push_back(std::make_shared<Member<T, M>>(object, member));
  }

  /// The entries of a followed by those of b.
  static Handler combine(const Handler& a, const Handler& b) {
    Handler both = a;
    both.entries_.insert(both.entries_.end(), b.entries_.begin(), b.entries_.end());
    return both;
  }

  /// True for the absent handler: one with no entries.
  bool is_absent() const { return entries_.empty(); }
  /// The entries, in the order they are called.
  const std::vector<Entry>& entries() const { return entries_; }

  /// Calls every entry in order; the result is the last one's (a value-initialised R when
  /// the handler is absent). A failure raised by an entry passes to the caller.
  R operator()(Args... args) const {
    if constexpr (std::is_void_v<R>) {
      for (const Entry& e : entries_) e->invoke(args...);
    } else {
      R result{};
      for (const Entry& e : entries_) result = e->invoke(args...);
      return result;
    }
  }

  /// True when the two lists are equal entry by entry.
  friend bool operator==(const Handler& a, const Handler& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (size_t i = 0; i < a.entries_.size(); ++i) {
      if (!a.entries_[i]->same_as(*b.entries_[i])) return false;
    }
    return true;
  }

 private:
  // The calls of a target whose invoke goes on through a pointer it holds (a free function, a
  // member function): a function of its own for each of an event's call sites, and one for
  // every later position. A CPU predicts an indirect jump by where it is: one jump shared by
  // every free function of a signature would be predicted from the recent path as soon as
  // two functions pass through it anywhere in the program, which costs every raise; a jump
  // for each position stays with the one function its position holds.
  template <class Self>
  class PerPosition final {
   public:
    static Call at(const Self* self, std::size_t position) {
      return Call(kFunctions[position < kCallSites ? position : kCallSites], self);
    }

   private:
    template <std::size_t Position>
    static R called(const void* self, Args... args) {
      return static_cast<const Self*>(self)->invoke(args...);
    }
    template <std::size_t... Position>
    static constexpr std::array<typename Call::Function, sizeof...(Position)> functions(
        std::index_sequence<Position...>) {
      return {&called<Position>...};
    }
    static constexpr auto kFunctions = functions(std::make_index_sequence<kCallSites + 1>{});
  };

  class FreeFunction final : public Target {
   public:
    explicit FreeFunction(R (*function)(Args...)) : function_(function) {}
    R invoke(Args... args) const override { return function_(args...); }
    Call call(std::size_t position) const override {
      return PerPosition<FreeFunction>::at(this, position);
    }
    bool same_as(const Target& other) const override {
      auto* f = dynamic_cast<const FreeFunction*>(&other);
      return f != nullptr && f->function_ == function_;
    }

   private:
    R (*function_)(Args...);
  };

  template <class T, class M>
  class Member final : public Target {
   public:
    Member(T* object, M member) : object_(object), member_(member) {}
    R invoke(Args... args) const override { return (object_->*member_)(args...); }
    Call call(std::size_t position) const override {
      return PerPosition<Member>::at(this, position);
    }
    bool same_as(const Target& other) const override {
      auto* m = dynamic_cast<const Member*>(&other);
      return m != nullptr && m->object_ == object_ && m->member_ == member_;
    }

   private:
    T* object_;
    M member_;
  };

  // A lambda or other function object: its identity is the one shared copy of it.
  template <class F>
  class Callable final : public Target {
   public:
    explicit Callable(F f) : f_(std::move(f)) {}
    R invoke(Args... args) const override { return f_(args...); }
    // One function for every position: it calls f_ itself, with no jump through a pointer.
    Call call(std::size_t) const override { return Call(&called, this); }
    bool same_as(const Target& other) const override { return &other == this; }

   private:
    static R called(const void* self, Args... args) {
      return static_cast<const Callable*>(self)->invoke(args...);
    }
    F f_;
  };

  std::vector<Entry> entries_;
};

}  // namespace corvane
