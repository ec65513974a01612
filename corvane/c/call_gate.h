// A gate in front of one host callback, so that ending it can promise more than the C++
// event does: once close() has returned, the callback is not running on any other thread and
// is never called again. A C++ handler removed during a raise still runs for that raise; a
// C callback's user_data, though, is often freed right after the host unsubscribes, so its
// calls pass through a gate that close() shuts and then drains.
//
// close() waits for calls in progress on other threads, but not for those further up its own
// stack (a callback that unsubscribes itself, or a callback whose call led back into code
// that ends it), which would never end. Any thread; enter/leave are paired by Call.
//
// A call through an open gate takes no lock and writes no memory that calls on other threads
// write: each thread counts its calls in a slot of its own (threads share the slots only when
// there are more than kSlots of them), and close() adds the slots up. The lock and the
// condition variable serve close() alone, and a call that leaves a closed gate.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "corvane/host/handler.h"

namespace corvane::c {

class CallGate final {
 public:
  // One call through the gate, if it is open; `entered()` says whether to make the call.
  class Call final {
   public:
    explicit Call(CallGate& gate);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();
    bool entered() const { return entered_; }

   private:
    friend class CallGate;
    CallGate& gate_;
    std::atomic<size_t>& slot_;  // where this thread counts its calls through gate_
    bool entered_;
    const Call* outer_;  // the call this thread made before this one, innermost first
  };

  // Lets no call in from now on and waits for the calls in progress on other threads.
  void close();

 private:
  static constexpr size_t kSlots = 16;
  struct alignas(kCacheLine) Slot {
    std::atomic<size_t> calls{0};
  };

  // Calls through this gate on the current thread, further up its stack.
  size_t calls_on_this_thread() const;
  size_t calls_in_progress() const;
  void leave(std::atomic<size_t>& slot);

  // The calls in progress, each counted in its thread's slot (also one that found the gate
  // closed and is on its way out again).
  Slot slots_[kSlots];
  alignas(kCacheLine) std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::condition_variable drained_;
};

}  // namespace corvane::c
