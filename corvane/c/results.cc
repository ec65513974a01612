// The C interface's version and result texts. The texts are corvane::result_text's and
// result_name's, kept in zero-terminated copies that C can hold: one per code of the table,
// made on first use and kept for the process, and one per thread for a code nobody knows.
#include <map>
#include <mutex>
#include <string>

#include "corvane/c/corvane.h"
#include "corvane/facade/result.h"
#include "corvane/version.h"

namespace {

// The copy of one known code's text or name, made on first use; null when the code is unknown.
template <class Text>
const char* kept(std::map<int32_t, std::string>& kept_texts, int32_t code, Text text) noexcept {
  if (corvane::result_name(code) == "unknown") return nullptr;
  static std::mutex mutex;
  try {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = kept_texts.find(code);
    if (it == kept_texts.end()) it = kept_texts.emplace(code, std::string(text(code))).first;
    return it->second.c_str();
  } catch (...) {
    return "(no memory for the result's text)";
  }
}

}  // namespace

extern "C" {

int32_t corvane_c_version(void) { return CORVANE_C_VERSION; }

const char* corvane_library_version(void) { return CORVANE_VERSION_STRING; }

const char* corvane_result_text(int32_t code) {
  static auto* const texts = new std::map<int32_t, std::string>;
  if (const char* text = kept(*texts, code, corvane::result_text)) return text;
  thread_local std::string unknown;
  try {
    unknown = corvane::result_text(code);
    return unknown.c_str();
  } catch (...) {
    return "unknown result code";
  }
}

const char* corvane_result_name(int32_t code) {
  static auto* const names = new std::map<int32_t, std::string>;
  const char* name = kept(*names, code, corvane::result_name);
  return name != nullptr ? name : "unknown";
}

}  // extern "C"
