#include "corvane/c/call_gate.h"

namespace corvane::c {
namespace {

// The innermost call through any gate on this thread; each call links to the one before it,
// so the chain lives on the stack and needs nothing freed when the thread ends.
thread_local const CallGate::Call* t_innermost = nullptr;

// Each thread's slot in every gate, handed out in turn.
std::atomic<size_t> g_next_slot{0};
thread_local const size_t t_slot = g_next_slot.fetch_add(1, std::memory_order_relaxed);

}  // namespace

// A call counts itself before it looks at closed_, and close() sets closed_ before it counts
// the calls (all sequentially consistent): so either close() sees the call and waits for it, or
// the call sees the gate closed and does not run.
CallGate::Call::Call(CallGate& gate)
    : gate_(gate), slot_(gate.slots_[t_slot % kSlots].calls), entered_(false), outer_(t_innermost) {
  slot_.fetch_add(1);
  if (gate_.closed_.load()) {
    gate_.leave(slot_);
    return;
  }
  entered_ = true;
  t_innermost = this;
}

CallGate::Call::~Call() {
  if (!entered_) return;
  t_innermost = outer_;
  gate_.leave(slot_);
}

// The count goes down before the lock is taken: close() counts under the lock, so either it
// sees the new count or it is already waiting when the notification comes.
void CallGate::leave(std::atomic<size_t>& slot) {
  slot.fetch_sub(1);
  if (closed_.load()) {
    std::lock_guard<std::mutex> hold(mutex_);
    drained_.notify_all();
  }
}

size_t CallGate::calls_in_progress() const {
  size_t n = 0;
  for (const Slot& slot : slots_) n += slot.calls.load();
  return n;
}

size_t CallGate::calls_on_this_thread() const {
  size_t n = 0;
  for (const Call* call = t_innermost; call != nullptr; call = call->outer_) {
    if (&call->gate_ == this) ++n;
  }
  return n;
}

void CallGate::close() {
  // This thread's own calls cannot end while it waits here, and no new one can start on it.
  const size_t own = calls_on_this_thread();
  closed_.store(true);
  std::unique_lock<std::mutex> hold(mutex_);
  drained_.wait(hold, [&] { return calls_in_progress() == own; });
}

}  // namespace corvane::c
