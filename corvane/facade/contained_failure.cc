#include "corvane/facade/contained_failure.h"

#include <atomic>
#include <exception>
#include <string>

#include "corvane/facade/entry_point.h"
#include "corvane/platform/platform.h"

namespace corvane {

namespace {

std::atomic<ContainedFailureObserver> g_observer{nullptr};

void report(const char* event, const char* message) noexcept {
  try {
    std::string line = "corvane: contained a failure raising ";
    line += event;
    line +=
        message != nullptr ? std::string(": ") + message : std::string(" (not a std::exception)");
    line += '\n';
    platform::output_debug_string(line.c_str());
  } catch (...) {
    // No memory for the line: the observer still hears of the failure.
  }
  if (ContainedFailureObserver observer = g_observer.load(std::memory_order_acquire)) {
    try {
      observer(ContainedFailure{event, message});
    } catch (...) {
    }
  }
}

}  // namespace

ContainedFailureObserver set_contained_failure_observer(ContainedFailureObserver observer) {
  return g_observer.exchange(observer, std::memory_order_acq_rel);
}

void report_contained_failure(const char* event) noexcept {
  // Rethrown to read its message; the failure stays alive while it is reported.
  try {
    throw;
  } catch (const std::exception& failure) {
    report(event, failure.what());
  } catch (...) {
    report(event, nullptr);
  }
}

}  // namespace corvane
