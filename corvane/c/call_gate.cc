#include "corvane/c/call_gate.h"

namespace corvane::c {
namespace {

// The innermost call through any gate on this thread; each call links to the one before it,
// so the chain lives on the stack and needs nothing freed when the thread ends.
thread_local const CallGate::Call* t_innermost = nullptr;

}  // namespace

CallGate::Call::Call(CallGate& gate) : gate_(gate), entered_(false), outer_(t_innermost) {
  {
    std::lock_guard<std::mutex> hold(gate_.mutex_);
    if (!gate_.open_) return;
    ++gate_.calls_;
  }
  entered_ = true;
  t_innermost = this;
}

CallGate::Call::~Call() {
  if (!entered_) return;
  t_innermost = outer_;
  std::lock_guard<std::mutex> hold(gate_.mutex_);
  --gate_.calls_;
  // Notified under the lock: close() may destroy the gate as soon as it sees the count drop.
  if (!gate_.open_) gate_.drained_.notify_all();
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
  std::unique_lock<std::mutex> hold(mutex_);
  open_ = false;
  drained_.wait(hold, [&] { return calls_ == own; });
}

}  // namespace corvane::c
