// The containment rule of every entry point the vendor library calls: a failure that a
// host handler lets escape must never unwind into the vendor library's C frames (that ends
// the process). It stops the raise in progress, and the vendor gets the neutral answer.
#pragma once

#include <type_traits>

namespace corvane {

// Runs `body`; gives its result, or `neutral` when it raised a failure.
template <class R, class Body>
R contain(R neutral, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return neutral;
  }
}

// Runs `body`, which answers nothing; a failure it raises ends there.
template <class Body>
void contain(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace corvane
