// Tests: sets the C runtime locale's character type for one scope and restores the one
// before. The library itself never changes the locale; a test uses this to show what a host
// that does change it gets.
#pragma once

#include <clocale>
#include <cstddef>
#include <string>

namespace corvane::testing {

// A multi-byte locale every build has, and how many bytes U+4E2D takes in it: code page 936
// on Windows, UTF-8 elsewhere.
#if defined(_WIN32)
inline constexpr char kMultiByteLocale[] = "Chinese_China.936";
inline constexpr size_t kZhongBytes = 2;
#else
inline constexpr char kMultiByteLocale[] = "C.UTF-8";
inline constexpr size_t kZhongBytes = 3;
#endif

class CtypeLocale {
 public:
  explicit CtypeLocale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
  CtypeLocale(const CtypeLocale&) = delete;
  CtypeLocale& operator=(const CtypeLocale&) = delete;
  // False when the locale is not available here.
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_ = false;
};

}  // namespace corvane::testing
