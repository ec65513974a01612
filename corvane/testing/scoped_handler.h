// Tests: adds a handler to one of ClassDeviceSDK's events for the lifetime of the object and
// removes it again on destruction. The events are process-wide, so a test that leaves a
// handler behind would run it in every later test. Written Scoped<CallBackOnX> so a test
// names the event it subscribes to; it is the public Subscription.
#pragma once

#include "corvane/facade/subscription.h"

namespace corvane::testing {

template <class H>
using Scoped = Subscription;

}  // namespace corvane::testing
