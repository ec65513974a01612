// The binder record as the vendor library hands it over, built from the fuzzer's bytes, and
// the host record it must become. Shared by the entry-point and account targets.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "corvane/model/records.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"
#include "fuzz/check.h"
#include "fuzz/input.h"

namespace corvane::fuzzing {

using sdk::_device_binder_info;

// A C string's text: up to its zero byte; a null pointer reads as empty.
inline std::string_view c_text(const char* s) {
  return s ? std::string_view(s) : std::string_view();
}
// An inline array's text: up to its first zero byte or its end.
inline std::string_view bounded(const char* array, size_t size) {
  return std::string_view(array, strnlen(array, size));
}
inline String utf8_host(std::string_view text) {
  return UTF8_To_Managed_Str(std::string(text).c_str());
}
// An inline text array: a fill byte (nonzero leaves the text unterminated) under a run of
// the input.
inline void fill_inline(Input& in, char* array, size_t size) {
  std::memset(array, in.u8(), size);
  const std::string_view run = in.counted();
  std::memcpy(array, run.data(), std::min(run.size(), size));
}

// A binder record: three inline texts, each perhaps without its terminator, and any gender
// and type. The bytes nobody reads hold a fill byte of the input.
inline _device_binder_info binder(Input& in) {
  _device_binder_info b{};
  std::memset(b.reserved_2564, in.u8(), sizeof b.reserved_2564);
  fill_inline(in, b.user_name, sizeof b.user_name);
  fill_inline(in, b.nick_name, sizeof b.nick_name);
  fill_inline(in, b.head_url, sizeof b.head_url);
  b.gender = in.number<int32_t>();
  b.type = in.number<int32_t>();
  return b;
}

inline void check_binder(const Ref<QZ_BINDER_INFO_CS>& got, const _device_binder_info& native) {
  CHECK(got != nullptr, "binder record absent");
  CHECK_STRING(got->Getuser_name(), widened(bounded(native.user_name, sizeof native.user_name)),
               "user_name");
  CHECK_STRING(got->Getnick_name(), utf8_host(bounded(native.nick_name, sizeof native.nick_name)),
               "nick_name");
  CHECK_STRING(got->Gethead_url(), widened(bounded(native.head_url, sizeof native.head_url)),
               "head_url");
  CHECK(got->Getgender() == native.gender && got->Gettype() == native.type, "gender, type");
  CHECK(got->Getremark().is_absent(), "remark is never set");
}

}  // namespace corvane::fuzzing
