// Tests: adds a handler to one of ClassDeviceSDK's events for the lifetime of the object and
// removes it again on destruction. The events are process-wide, so a test that leaves a
// handler behind would run it in every later test.
#pragma once

#include <utility>

namespace corvane::testing {

template <class H>
class Scoped {
 public:
  Scoped(void (*add)(H), void (*remove)(H), H handler)
      : remove_(remove), handler_(std::move(handler)) {
    add(handler_);
  }
  ~Scoped() { remove_(handler_); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  void (*remove_)(H);
  H handler_;
};

}  // namespace corvane::testing
