// The stand-in's settings from the environment, read where a session starts.
#pragma once

#include <cstdlib>

namespace corvane::sim {

// The integer in variable `name`, or `fallback` when it is unset, not a number or out of range.
inline int env_int(const char* name, int fallback, int lowest, int highest) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (*end != '\0' || n < lowest || n > highest) return fallback;
  return static_cast<int>(n);
}

}  // namespace corvane::sim
