/// \file
/// Failures contained at the entry points. The vendor library calls the entry points of
/// QuorinCallback on its own threads, and no failure may unwind into it: when a host handler
/// (or the conversion before it) lets a failure escape, the raise in progress ends there, the
/// handlers after it in that list are not called, and the vendor library gets the neutral
/// answer. Each such failure is reported, on the thread it happened on: first as a line on the
/// debug output (OutputDebugStringA on Windows; elsewhere the platform's debug sink) with the
/// event's name and the failure's message, then to the host's observer, if one is installed.
#pragma once

#include "corvane/export.h"

namespace corvane {

/// One contained failure. Both texts live only for the observer's call.
struct ContainedFailure {
  const char* event;    ///< the event being raised, such as "callBackOnLog"
  const char* message;  ///< what() of a std::exception; null for any other failure
};

/// Called on the vendor library's thread, possibly on several at once. A failure the observer
/// lets escape is swallowed.
using ContainedFailureObserver = void (*)(const ContainedFailure& failure);

/// Installs `observer` (null for none) and gives back the one it replaces. Safe from any
/// thread at any time, also while entry points run; a failure reported at that very moment
/// reaches either the observer before or the one after.
CORVANE_API ContainedFailureObserver
set_contained_failure_observer(ContainedFailureObserver observer);

}  // namespace corvane
