// The recording fake vendor library that unit tests link instead of quorinSDK.
//
// It defines all 25 vendor functions of corvane/sdk/quorin_sdk.h. Each call is recorded as a
// `Call` holding copies of everything it was given, taken during the call: the bytes of every
// record, every C string reachable from the arguments (null kept apart from empty), string
// arrays, data buffers, scalar arguments and the raw pointer values. Tests script what the
// calls return and write, read the calls back, fetch the callbacks they were handed, and may
// run a hook inside a call. One process-wide instance, `fake()`, serves every test; call
// `fake().reset()` in the fixture's SetUp. Every member is thread-safe (one mutex inside);
// hooks and decode transforms run without that mutex held, so they may call the fake, the
// vendor functions or the callbacks they were given.
//
// What each function records, by the names that Call's accessors take
// (bytes: byte copies; str: C strings; list: string arrays; arg: scalars; ptr: pointers).
// Every recorded record, string, list or buffer also has its pointer under the same name.
//
//   device_set_log_func     ptr func; arg level, flag1, flag2
//   device_init             bytes info (64), notify (72), path (16); str info.platform_name,
//                           info.sn, info.license, info.appid, path.localfolder
//   device_get_sdk_version  ptr major, minor, patch, build
//   device_get_device_profile  bytes profile (2560, as given, before the fake writes it)
//   device_update_device_nickname  str nickname
//   device_get_binder_list  arg count (the capacity on entry); bytes binders (capacity
//                           records, as given); ptr binders, count
//   device_erase_binders    str user_name
//   device_handle_binder_verify_request  str user_name; arg is_accept
//   device_update_binder_alias  str user_name, alias
//   quorin_service_start    bytes callback (16), notify (16)
//   quorin_request          bytes voice_id (the 100-byte buffer as given), data (len bytes),
//                           context (80); arg type, len; str context.id, context.wakeup_word,
//                           context.skill_info.name, context.skill_info.id
//   quorin_request_cancel   str voice_id
//   quorin_report_state     bytes state (112); str state.skill_info.name,
//                           state.skill_info.id, state.play_id, state.play_content,
//                           state.resource_name, state.performer, state.collection,
//                           state.cover_url
//   quorin_request_cmd      bytes voice_id (100); str cmd, sub_cmd, param; ptr callback
//   quorin_set_wordslist    arg type, count; list words (count entries)
//   quorin_upload_data      bytes voice_id (100); arg type, count; list data (count
//                           entries); ptr callback
//   quorin_set_device_availability  arg availability
//   quorin_enable_v2a       arg enable
//   quorin_decoder_create   str key; arg key_len; ptr handle (the handle returned)
//   quorin_decoder_decode   ptr handle; arg len, offset; bytes buffer (len bytes, before
//                           the transform)
//   quorin_decoder_destroy  ptr handle
//   device_uninit, device_get_uin, device_refresh_dynamic_qr_code, device_erase_all_binders
//                           nothing but the call itself
//
// A null record, string, list or buffer is recorded as its null pointer only (`str` gives
// nullopt); a record's copied bytes still hold the pointers it carried, which dangle once the
// call returns: read texts through `str`, not through the pointers inside `record<T>`. The
// callback pointers inside records stay valid, being the library's entry points.
//
// Example:
//   fake().push_voice_id("v-1");
//   ... code under test calls quorin_request ...
//   const auto& c = fake().last("quorin_request");
//   EXPECT_EQ(c.bytes("context").size(), 80u);
//   EXPECT_EQ(c.str("context.id"), "");
//   EXPECT_EQ(c.str("context.wakeup_word"), std::nullopt);
//   EXPECT_EQ(c.record<sdk::_quorin_param_context>("context").voice_request_begin, 1);
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::testing {

using Bytes = std::vector<std::uint8_t>;

// One recorded vendor call. Every accessor throws std::out_of_range, naming the call and
// the key, when the call recorded nothing under that name.
struct Call {
  template <class T>
  struct Named {
    std::string name;
    T value;
  };

  std::string function;
  // The value the call returned: the result code, the uin of device_get_uin, 0 otherwise.
  std::int64_t result = 0;
  std::vector<Named<Bytes>> byte_copies;
  std::vector<Named<std::optional<std::string>>> strings;
  std::vector<Named<std::vector<std::optional<std::string>>>> lists;
  std::vector<Named<std::uint64_t>> args;  // signed values sign-extended, bool as 0 or 1
  std::vector<Named<const void*>> pointers;

  const Bytes& bytes(std::string_view name) const { return find(byte_copies, name, "bytes"); }
  // The copied bytes as a record of type T; throws std::length_error on a size mismatch.
  template <class T>
  T record(std::string_view name) const {
    static_assert(std::is_trivially_copyable_v<T>);
    const Bytes& b = bytes(name);
    if (b.size() != sizeof(T)) {
      throw std::length_error(function + ": " + std::string(name) + " holds " +
                              std::to_string(b.size()) + " bytes, not " +
                              std::to_string(sizeof(T)));
    }
    T value;
    std::memcpy(&value, b.data(), sizeof(T));
    return value;
  }
  // The text the pointer pointed to, up to its zero byte; nullopt for a null pointer.
  const std::optional<std::string>& str(std::string_view name) const {
    return find(strings, name, "str");
  }
  const std::vector<std::optional<std::string>>& list(std::string_view name) const {
    return find(lists, name, "list");
  }
  template <class T = std::int64_t>
  T arg(std::string_view name) const {
    return static_cast<T>(find(args, name, "arg"));
  }
  const void* ptr(std::string_view name) const { return find(pointers, name, "ptr"); }

 private:
  template <class T>
  const T& find(const std::vector<Named<T>>& items, std::string_view name, const char* kind) const {
    for (const auto& item : items) {
      if (item.name == name) return item.value;
    }
    throw std::out_of_range(function + " recorded no " + kind + " \"" + std::string(name) + "\"");
  }
};

// One scripted answer of device_get_binder_list. The fake writes the first
// min(binders.size(), capacity) records into the caller's array and then `count` into the
// caller's count, or the number of records written when `count` is unset. For example
// {.result = 5007, .count = 12} asks for room for 12; {.binders = {a, b}} delivers two.
struct BinderListAnswer {
  std::int32_t result = 0;
  std::vector<sdk::_device_binder_info> binders{};
  std::optional<std::int32_t> count{};
};

class FakeSdk {
 public:
  // Runs inside a vendor call, after the call is recorded and its callbacks are registered
  // and before its out-values are written; receives a copy of the recorded call, whose
  // pointers are still alive.
  using Hook = std::function<void(const Call&)>;
  // Applied by quorin_decoder_decode to the chunk in place; `offset` as the caller gave it.
  using DecodeTransform = std::function<void(std::span<std::uint8_t> chunk, std::uint64_t offset)>;

  // Forgets every call, script, hook and registered callback.
  void reset();

  // Results of the functions returning a result code: queued results are returned in order,
  // then the default (0 until set). An unknown name, or one that returns no result code,
  // throws std::invalid_argument. device_get_binder_list takes its result from a queued
  // BinderListAnswer when there is one.
  void push_result(std::string_view function, std::int32_t result);
  void set_result(std::string_view function, std::int32_t result);

  // The id written into the voice-id buffer by quorin_request, quorin_request_cmd and
  // quorin_upload_data: queued ids in order, then the default. The id's bytes are written
  // followed by a zero byte, at most 100 bytes in all, so an id of 100 bytes or more fills
  // the buffer with no terminator. The default is nullopt: the buffer is left as given.
  void push_voice_id(std::string id);
  void set_voice_id(std::optional<std::string> id);

  // device_get_binder_list takes queued answers in order; with none queued it writes
  // nothing into the array, writes 0 into the count and returns its push_result/set_result.
  void push_binder_list(BinderListAnswer answer);
  // Written by device_get_device_profile whatever its result; nullopt (default) writes nothing.
  void set_profile(std::optional<sdk::_device_profile> profile);
  // Written by device_get_sdk_version through its non-null pointers, as
  // set_sdk_version({{1, 0, 12, 345}}); nullopt (default) writes nothing.
  void set_sdk_version(std::optional<std::array<std::uint32_t, 4>> version);
  void set_uin(std::uint64_t uin);  // default 0
  // Returned by quorin_decoder_create; the default is default_decoder_handle(), never null.
  void set_decoder_handle(sdk::quorin_decoder_handle handle);
  // Unset (default): decode leaves the chunk as it is.
  void set_decode_transform(DecodeTransform transform);
  static DecodeTransform xor_with(std::uint8_t key);
  static sdk::quorin_decoder_handle default_decoder_handle();

  // Runs `hook` inside every later call of `function` until replaced; nullptr removes it.
  void on_call(std::string_view function, Hook hook);

  // The calls so far, in the order they were made across all threads.
  std::vector<Call> calls() const;
  std::vector<Call> calls(std::string_view function) const;
  std::vector<std::string> names() const;
  std::size_t count(std::string_view function) const;
  // The most recent call of `function`; the reference stays valid until reset(). Throws
  // std::out_of_range when there is none.
  const Call& last(std::string_view function) const;

  // The callbacks handed over by the most recent call that took each (null or zero-filled
  // when none was made).
  sdk::device_log_func log_func() const;                   // device_set_log_func
  sdk::_device_notify notify() const;                      // device_init
  sdk::_quorin_callback quorin_callback() const;           // quorin_service_start
  sdk::quorin_upload_result_func upload_callback() const;  // quorin_upload_data
  sdk::quorin_cmd_result_func cmd_callback() const;        // quorin_request_cmd

 private:
  friend class VendorCall;

  // What one call returns and writes, decided when it is recorded.
  struct Outcome {
    std::int32_t result = 0;
    std::optional<std::string> voice_id;
    std::optional<BinderListAnswer> binders;
    std::optional<sdk::_device_profile> profile;
    std::optional<std::array<std::uint32_t, 4>> version;
    std::uint64_t uin = 0;
    sdk::quorin_decoder_handle handle = nullptr;
    DecodeTransform transform;
    Hook hook;
  };
  // The callbacks handed over so far.
  struct Handed {
    sdk::device_log_func log_func;
    sdk::_device_notify notify;
    sdk::_quorin_callback quorin_callback;
    sdk::quorin_upload_result_func upload_callback;
    sdk::quorin_cmd_result_func cmd_callback;
  };
  template <class T>
  struct Script {
    std::deque<T> queued;
    T fallback{};
    T next();
  };

  // Takes the scripted outcome of one call of `function`; the caller holds mutex_.
  Outcome take_outcome(const std::string& function);

  mutable std::mutex mutex_;
  std::deque<Call> calls_;
  std::map<std::string, Script<std::int32_t>, std::less<>> results_;
  Script<std::optional<std::string>> voice_ids_;
  std::deque<BinderListAnswer> binder_answers_;
  std::optional<sdk::_device_profile> profile_;
  std::optional<std::array<std::uint32_t, 4>> version_;
  std::uint64_t uin_ = 0;
  sdk::quorin_decoder_handle decoder_handle_ = default_decoder_handle();
  DecodeTransform transform_;
  std::map<std::string, Hook, std::less<>> hooks_;
  Handed handed_{};
};

FakeSdk& fake();

// Records for scripted answers. A text that does not fit its field with its zero byte
// throws std::length_error.
sdk::_device_binder_info binder_record(std::string_view user_name, std::string_view nick_name = {},
                                       std::string_view head_url = {}, std::int32_t gender = 0,
                                       std::int32_t type = 0);
sdk::_device_profile profile_record(std::string_view default_device_name,
                                    std::string_view default_head_url, std::string_view device_name,
                                    std::string_view head_url);

}  // namespace corvane::testing
