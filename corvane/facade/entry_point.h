// The containment rule of every entry point the vendor library calls: a failure that a
// host handler lets escape must never unwind into the vendor library's C frames (that ends
// the process). It stops the raise in progress, the vendor gets the neutral answer, and the
// failure is reported with the event's name (see contained_failure.h).
#pragma once

#include <type_traits>

namespace corvane {

// Reports the failure being handled as one contained while raising `event`. Call it only
// from inside a catch handler.
void report_contained_failure(const char* event) noexcept;

// Runs `body`, which raises `event`; gives its result, or `neutral` when it raised a failure.
template <class R, class Body>
R contain_handlers(const char* event, R neutral, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    report_contained_failure(event);
    return neutral;
  }
}

// Runs `body`, which raises `event` and answers nothing; a failure it raises ends there.
template <class Body>
void contain_handlers(const char* event, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    report_contained_failure(event);
  }
}

// Runs `body`; gives its result, or `neutral` when it raised a failure, which ends there
// unreported. For operations that must answer with a result code whatever happens.
template <class R, class Body>
R contain(R neutral, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return neutral;
  }
}

}  // namespace corvane
