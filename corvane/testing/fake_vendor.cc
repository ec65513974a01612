// The fake's vendor side: the 25 C functions. Each copies what it was given into a Call
// while the caller's memory is still alive, records it with the scripted outcome under the
// fake's mutex, runs the test's hook without the mutex, and only then writes its out-values
// and returns, as the vendor library would.
#include <algorithm>

#include "corvane/testing/fake_sdk.h"

namespace corvane::testing {

// One vendor call being recorded.
class VendorCall {
 public:
  // The name does double duty: it labels the record, and `finish` uses it to look up the script
  // for this function.
  explicit VendorCall(const char* function) { call_.function = function; }

  // Scalars of all types share one 64-bit slot, so a single list can hold enums, flags, counts and
  // offsets; the reader chooses the type to get back.
  template <class T>
  void arg(const char* name, T value) {
    call_.args.push_back({name, widen(value)});
  }
  // Keeps the address alone and never reads through it, so it suits handles, callbacks and
  // out-pointers whose target may be uninitialised.
  void pointer(const char* name, const void* p) { call_.pointers.push_back({name, p}); }
  // A null pointer leaves its address on record but no byte copy; a non-null one with size 0
  // leaves an empty copy. Otherwise `size` bytes must be readable at `p`.
  void bytes(const char* name, const void* p, std::size_t size) {
    pointer(name, p);
    if (p == nullptr) return;
    const auto* first = static_cast<const std::uint8_t*>(p);
    call_.byte_copies.push_back({name, Bytes(first, first + size)});
  }
  // A flat copy: `char*` members inside the record still point into the caller's memory. Callers
  // of this method therefore copy such strings separately, under dotted names like "info.sn".
  template <class T>
  void record(const char* name, const T* p) {
    bytes(name, p, sizeof(T));
  }
  // Unlike `bytes`, a null string still gets an entry, holding `nullopt`, so a test can tell
  // "passed null" from "no such argument".
  void string(const char* name, const char* s) {
    pointer(name, s);
    call_.strings.push_back({name, copy(s)});
  }
  void list(const char* name, const char* const* items, std::int32_t count) {
    pointer(name, items);
    if (items == nullptr) return;
    std::vector<std::optional<std::string>> copies;
    // Null items become `nullopt` so that later entries keep their index. A count of zero or less
    // gives an empty list.
    for (std::int32_t i = 0; i < count; ++i) copies.push_back(copy(items[i]));
    call_.lists.push_back({name, std::move(copies)});
  }

  // Records the call with its scripted outcome, then runs the hook. `under_lock` registers
  // the callbacks the call hands over, or notes in the call what its outcome returns.
  using UnderLock = std::function<void(FakeSdk::Handed&, Call&, const FakeSdk::Outcome&)>;
  // Call it once, after every argument has been added, since it moves the record away. The
  // returned outcome is a copy of its own, so the caller can write out-values from it without the
  // lock.
  FakeSdk::Outcome finish(const UnderLock& under_lock = {}) {
    FakeSdk& f = fake();
    FakeSdk::Outcome o;
    // The hook gets its own copy because the stored record is shared: calls made by the hook or by
    // other threads may change the list while the hook is running.
    std::optional<Call> for_hook;
    {
      std::lock_guard<std::mutex> hold(f.mutex_);
      // Taking the outcome and appending the record happen under one lock, so with several threads
      // the order of records is also the order in which scripted outcomes were handed out.
      o = f.take_outcome(call_.function);
      call_.result = o.result;
      // Runs after the result is set, so it can replace it, as `device_get_uin` does, and before
      // the copy and the append, so that both the hook and the stored record see what it adds.
      if (under_lock) under_lock(f.handed_, call_, o);
      if (o.hook) for_hook = call_;
      f.calls_.push_back(std::move(call_));
    }
    // Outside the lock because the hook may make vendor calls or query the fake, each of which
    // would block on a mutex this thread already held.
    if (o.hook) o.hook(*for_hook);
    return o;
  }

 private:
  template <class T>
  static std::uint64_t widen(T value) {
    // `is_signed_v` is false for every enum, so an enum is first reduced to its underlying type;
    // otherwise negative enumerators would take the unsigned branch.
    if constexpr (std::is_enum_v<T>) {
      return widen(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_signed_v<T>) {
      // Going through `int64_t` extends the sign: an `int32_t` of -5 is stored as 2^64 - 5 and
      // reads back as -5 at either width.
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    } else {
      return static_cast<std::uint64_t>(value);
    }
  }
  static std::optional<std::string> copy(const char* s) {
    // Checked first because constructing a `std::string` from a null pointer is undefined.
    if (s == nullptr) return std::nullopt;
    return std::string(s);
  }

  Call call_;
};

namespace {

// Writes the id's bytes and a terminator, never past the vendor's 100-byte buffer.
void write_voice_id(char* buffer, const std::optional<std::string>& id) {
  // Without a scripted id the buffer stays exactly as the caller left it, with not even a
  // terminator written.
  if (buffer == nullptr || !id) return;
  std::size_t n = std::min(id->size(), sdk::kVoiceIdBufferSize);
  std::memcpy(buffer, id->data(), n);
  // A 99-byte id gets its zero at index 99; at 100 bytes or more the id fills the buffer and there
  // is no terminator.
  if (n < sdk::kVoiceIdBufferSize) buffer[n] = '\0';
}

// `capacity` is the value `*count` had on entry. It is passed separately because `*count` is also
// the output, and a hook may have run in between.
void write_binders(sdk::_device_binder_info* binders, std::int32_t* count, std::int32_t capacity,
                   const std::optional<BinderListAnswer>& answer) {
  std::int32_t written = 0;
  // The test for a positive capacity also protects the cast below: a negative value turned into
  // `size_t` would become huge and lift the limit on the copy.
  if (answer && binders != nullptr && capacity > 0) {
    written = static_cast<std::int32_t>(
        std::min(answer->binders.size(), static_cast<std::size_t>(capacity)));
    std::copy_n(answer->binders.begin(), written, binders);
  }
  // A scripted count wins over the number written, so a test can report 12 entries while writing
  // none. With no answer at all the count becomes 0.
  if (count != nullptr) *count = answer && answer->count ? *answer->count : written;
}

}  // namespace

}  // namespace corvane::testing

namespace sdk = corvane::sdk;
using corvane::testing::Call;
using corvane::testing::VendorCall;

extern "C" {

std::int32_t device_set_log_func(sdk::device_log_func func, std::int32_t level, bool flag1,
                                 bool flag2) {
  VendorCall v("device_set_log_func");
  v.pointer("func", reinterpret_cast<const void*>(func));
  v.arg("level", level);
  v.arg("flag1", flag1);
  v.arg("flag2", flag2);
  // Stored even when null, so passing null takes an earlier log callback out again.
  return v.finish([func](auto& h, auto&, auto&) { h.log_func = func; }).result;
}

std::int32_t device_init(sdk::_device_info* info, sdk::_device_notify* notify,
                         sdk::_device_init_path* path) {
  VendorCall v("device_init");
  v.record("info", info);
  // The strings are reached through `info`, so they can be copied only if it is not null; for a
  // null `info` just the null pointer is recorded.
  if (info != nullptr) {
    v.string("info.platform_name", info->platform_name);
    v.string("info.sn", info->sn);
    v.string("info.license", info->license);
    v.string("info.appid", info->appid);
  }
  v.record("notify", notify);
  v.record("path", path);
  if (path != nullptr) v.string("path.localfolder", path->localfolder);
  return v
      .finish([notify](auto& h, auto&, auto&) {
        // Copied by value, since the caller's struct may be gone by the time a test fires a
        // callback. A null `notify` keeps the callbacks from an earlier call.
        if (notify != nullptr) h.notify = *notify;
      })
      .result;
}

std::int32_t device_uninit() { return VendorCall("device_uninit").finish().result; }

std::int32_t device_get_sdk_version(std::uint32_t* major, std::uint32_t* minor,
                                    std::uint32_t* patch, std::uint32_t* build) {
  VendorCall v("device_get_sdk_version");
  // Pairs each out-pointer with its name and its index in the scripted version, so one loop serves
  // all four and any of them may be null.
  std::uint32_t* parts[] = {major, minor, patch, build};
  const char* names[] = {"major", "minor", "patch", "build"};
  for (int i = 0; i < 4; ++i) v.pointer(names[i], parts[i]);
  auto o = v.finish();
  if (o.version) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (parts[i] != nullptr) *parts[i] = (*o.version)[i];
    }
  }
  return o.result;
}

std::uint64_t device_get_uin() {
  // The id is returned from `uin` at full unsigned width; the record's signed `result` holds the
  // same 64 bits, so an id of 2^63 or more shows there as a negative number.
  return VendorCall("device_get_uin")
      .finish([](auto&, Call& c, auto& o) { c.result = static_cast<std::int64_t>(o.uin); })
      .uin;
}

std::int32_t device_refresh_dynamic_qr_code() {
  return VendorCall("device_refresh_dynamic_qr_code").finish().result;
}

std::int32_t device_get_device_profile(sdk::_device_profile* profile) {
  VendorCall v("device_get_device_profile");
  // Copied before `finish` and the write below, so the record keeps what the caller's struct held
  // on entry.
  v.record("profile", profile);
  auto o = v.finish();
  if (profile != nullptr && o.profile) *profile = *o.profile;
  return o.result;
}

std::int32_t device_update_device_nickname(const char* nickname) {
  VendorCall v("device_update_device_nickname");
  v.string("nickname", nickname);
  return v.finish().result;
}

std::int32_t device_get_binder_list(sdk::_device_binder_info* binders, std::int32_t* count) {
  VendorCall v("device_get_binder_list");
  // Read before anything is written back; a null `count` means no room, so no records are written.
  std::int32_t capacity = count != nullptr ? *count : 0;
  v.pointer("count", count);
  if (count != nullptr) v.arg("count", capacity);
  // Copies the whole offered array, so `capacity` records must be readable. The clamp turns a
  // negative capacity into 0 bytes; converted directly it would become an enormous size.
  v.bytes("binders", binders,
          sizeof(sdk::_device_binder_info) * static_cast<std::size_t>(std::max(capacity, 0)));
  auto o = v.finish();
  corvane::testing::write_binders(binders, count, capacity, o.binders);
  return o.result;
}

std::int32_t device_erase_binders(const char* user_name) {
  VendorCall v("device_erase_binders");
  v.string("user_name", user_name);
  return v.finish().result;
}

std::int32_t device_erase_all_binders() {
  return VendorCall("device_erase_all_binders").finish().result;
}

std::int32_t device_handle_binder_verify_request(const char* user_name, bool is_accept) {
  VendorCall v("device_handle_binder_verify_request");
  v.string("user_name", user_name);
  v.arg("is_accept", is_accept);
  return v.finish().result;
}

std::int32_t device_update_binder_alias(const char* user_name, const char* alias) {
  VendorCall v("device_update_binder_alias");
  v.string("user_name", user_name);
  v.string("alias", alias);
  return v.finish().result;
}

std::int32_t quorin_service_start(sdk::_quorin_callback* callback, sdk::_quorin_notify* notify) {
  VendorCall v("quorin_service_start");
  v.record("callback", callback);
  v.record("notify", notify);
  return v
      .finish([callback](auto& h, auto&, auto&) {
        // Only the callback struct is kept for tests to fire; `notify` is recorded as bytes but
        // not registered.
        if (callback != nullptr) h.quorin_callback = *callback;
      })
      .result;
}

std::int32_t quorin_request(char* voice_id, sdk::_quorin_chat_type type, const char* data,
                            std::uint32_t len, const sdk::_quorin_param_context* context) {
  VendorCall v("quorin_request");
  // All 100 bytes are read even though this is an output buffer, so a non-null `voice_id` must
  // point to at least that many.
  v.bytes("voice_id", voice_id, sdk::kVoiceIdBufferSize);
  v.arg("type", type);
  // Copied by length and not as a string: the data may contain zero bytes and need not end in one.
  v.bytes("data", data, len);
  v.arg("len", len);
  v.record("context", context);
  // `skill_info` is embedded by value, so this one null check covers its strings as well.
  if (context != nullptr) {
    v.string("context.id", context->id);
    v.string("context.wakeup_word", context->wakeup_word);
    v.string("context.skill_info.name", context->skill_info.name);
    v.string("context.skill_info.id", context->skill_info.id);
  }
  auto o = v.finish();
  corvane::testing::write_voice_id(voice_id, o.voice_id);
  return o.result;
}

std::int32_t quorin_request_cancel(const char* voice_id) {
  VendorCall v("quorin_request_cancel");
  v.string("voice_id", voice_id);
  return v.finish().result;
}

std::int32_t quorin_report_state(sdk::_quorin_param_state* state) {
  VendorCall v("quorin_report_state");
  v.record("state", state);
  // The record above holds only these strings' addresses; their text has to be copied now, while
  // the caller still keeps it alive.
  if (state != nullptr) {
    v.string("state.skill_info.name", state->skill_info.name);
    v.string("state.skill_info.id", state->skill_info.id);
    v.string("state.play_id", state->play_id);
    v.string("state.play_content", state->play_content);
    v.string("state.resource_name", state->resource_name);
    v.string("state.performer", state->performer);
    v.string("state.collection", state->collection);
    v.string("state.cover_url", state->cover_url);
  }
  return v.finish().result;
}

std::int32_t quorin_request_cmd(char* voice_id, const char* cmd, const char* sub_cmd,
                                const char* param, sdk::quorin_cmd_result_func callback) {
  VendorCall v("quorin_request_cmd");
  v.bytes("voice_id", voice_id, sdk::kVoiceIdBufferSize);
  v.string("cmd", cmd);
  v.string("sub_cmd", sub_cmd);
  v.string("param", param);
  v.pointer("callback", reinterpret_cast<const void*>(callback));
  // Registered before the hook runs, so a hook can already answer the command through the stored
  // callback. A null callback replaces the earlier one.
  auto o = v.finish([callback](auto& h, auto&, auto&) { h.cmd_callback = callback; });
  corvane::testing::write_voice_id(voice_id, o.voice_id);
  return o.result;
}

std::int32_t quorin_set_wordslist(sdk::enum_quorin_words_type type, const char* const* words,
                                  std::int32_t count) {
  VendorCall v("quorin_set_wordslist");
  v.arg("type", type);
  v.arg("count", count);
  // `count` says how many pointers are read from `words`, so it must not exceed the array's
  // length.
  v.list("words", words, count);
  return v.finish().result;
}

std::int32_t quorin_upload_data(char* voice_id, sdk::enum_quorin_upload_data_type type,
                                const char* const* data, std::int32_t count,
                                sdk::quorin_upload_result_func callback) {
  VendorCall v("quorin_upload_data");
  v.bytes("voice_id", voice_id, sdk::kVoiceIdBufferSize);
  v.arg("type", type);
  v.arg("count", count);
  v.list("data", data, count);
  v.pointer("callback", reinterpret_cast<const void*>(callback));
  // Kept apart from the command callback, so an upload and a command can be pending together
  // without one replacing the other's callback.
  auto o = v.finish([callback](auto& h, auto&, auto&) { h.upload_callback = callback; });
  corvane::testing::write_voice_id(voice_id, o.voice_id);
  return o.result;
}

std::int32_t quorin_set_device_availability(std::uint32_t availability) {
  VendorCall v("quorin_set_device_availability");
  v.arg("availability", availability);
  return v.finish().result;
}

std::int32_t quorin_enable_v2a(bool enable) {
  VendorCall v("quorin_enable_v2a");
  v.arg("enable", enable);
  return v.finish().result;
}

sdk::quorin_decoder_handle quorin_decoder_create(const char* key, std::int32_t key_len) {
  VendorCall v("quorin_decoder_create");
  v.string("key", key);
  v.arg("key_len", key_len);
  // The handle is a return value, known only once the outcome has been taken, so it is added here
  // under the lock. A test can then match it against the handle given to later decode and destroy
  // calls.
  return v.finish([](auto&, Call& c, auto& o) {
            c.pointers.push_back({"handle", o.handle});
          })
      .handle;
}

void quorin_decoder_decode(sdk::quorin_decoder_handle handle, char* buffer, std::uint64_t len,
                           std::uint64_t offset) {
  VendorCall v("quorin_decoder_decode");
  v.pointer("handle", handle);
  v.arg("len", len);
  v.arg("offset", offset);
  // Copies the input before the transform overwrites the same memory; afterwards the original
  // bytes exist only in the record.
  v.bytes("buffer", buffer, len);
  auto o = v.finish();
  if (o.transform && buffer != nullptr) {
    // Works directly on the caller's buffer and gets `offset` too, so a transform can depend on
    // the chunk's position in the stream. With no transform scripted the bytes stay as they were.
    o.transform({reinterpret_cast<std::uint8_t*>(buffer), len}, offset);
  }
}

void quorin_decoder_destroy(sdk::quorin_decoder_handle handle) {
  VendorCall v("quorin_decoder_destroy");
  v.pointer("handle", handle);
  // The function returns void, so the outcome is dropped; the call is still recorded and its hook
  // still runs.
  v.finish();
}

}  // extern "C"
