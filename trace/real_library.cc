// Loading the real vendor library: the one platform-specific unit of the tracing library.
#include "trace/real_library.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvane::trace {
namespace {

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "quorinSDK trace: %s %s\n", what, name != nullptr ? name : "");
  std::fflush(stderr);
  std::abort();
}

class Symbols {
 public:
  Symbols() {
    const char* path = std::getenv("QUORIN_TRACE_LIBRARY");
    const bool named = path != nullptr && *path != '\0';
#if defined(_WIN32)
    if (!named) fail("QUORIN_TRACE_LIBRARY names no vendor library", nullptr);
    module_ = LoadLibraryA(path);
    if (module_ == nullptr) fail("cannot load the vendor library", path);
#else
    if (named) {
      handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (handle_ == nullptr) fail("cannot load the vendor library:", dlerror());
    }
#endif
  }

  template <class F>
  void find(F& out, const char* name) const {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(module_, name);
#else
    void* address = dlsym(handle_ != nullptr ? handle_ : RTLD_NEXT, name);
#endif
    if (address == nullptr) fail("the vendor library lacks", name);
    out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
  }

 private:
#if defined(_WIN32)
  HMODULE module_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
};

RealLibrary load() {
  const Symbols symbols;
  RealLibrary r{};
#define CORVANE_TRACE_FIND(name) symbols.find(r.name, #name)
  CORVANE_TRACE_FIND(device_set_log_func);
  CORVANE_TRACE_FIND(device_init);
  CORVANE_TRACE_FIND(device_uninit);
  CORVANE_TRACE_FIND(device_get_sdk_version);
  CORVANE_TRACE_FIND(device_get_uin);
  CORVANE_TRACE_FIND(device_refresh_dynamic_qr_code);
  CORVANE_TRACE_FIND(device_get_device_profile);
  CORVANE_TRACE_FIND(device_update_device_nickname);
  CORVANE_TRACE_FIND(device_get_binder_list);
  CORVANE_TRACE_FIND(device_erase_binders);
  CORVANE_TRACE_FIND(device_erase_all_binders);
  CORVANE_TRACE_FIND(device_handle_binder_verify_request);
  CORVANE_TRACE_FIND(device_update_binder_alias);
  CORVANE_TRACE_FIND(quorin_service_start);
  CORVANE_TRACE_FIND(quorin_request);
  CORVANE_TRACE_FIND(quorin_request_cancel);
  CORVANE_TRACE_FIND(quorin_report_state);
  CORVANE_TRACE_FIND(quorin_request_cmd);
  CORVANE_TRACE_FIND(quorin_set_wordslist);
  CORVANE_TRACE_FIND(quorin_upload_data);
  CORVANE_TRACE_FIND(quorin_set_device_availability);
  CORVANE_TRACE_FIND(quorin_enable_v2a);
  CORVANE_TRACE_FIND(quorin_decoder_create);
  CORVANE_TRACE_FIND(quorin_decoder_decode);
  CORVANE_TRACE_FIND(quorin_decoder_destroy);
#undef CORVANE_TRACE_FIND
  return r;
}

}  // namespace

const RealLibrary& real() {
  static const RealLibrary library = load();
  return library;
}

}  // namespace corvane::trace
