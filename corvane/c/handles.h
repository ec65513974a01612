// The handles of the C interface and the boundary every corvane_ function runs behind.
//
// A handle is never a pointer to an object: it is a number that names one slot of a
// process-wide table, which holds the kind, the reference count and the shared object. So
// corvane never dereferences what a host hands it, and it tells apart a null handle, a number
// it never gave out, a handle of another kind and one whose last reference was released
// (numbers are never reused in a process). Lookups take the table's lock shared and hand back
// a shared_ptr, so an object stays alive for the call that uses it even when another thread
// releases its handle meanwhile. Any thread.
//
// guard() runs a function body and turns every failure into a result code: the table's own
// (a bad handle), the host model's errors (std::out_of_range) and allocation failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "corvane/c/corvane.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/result.h"

namespace corvane::c {

static_assert(CORVANE_MISSING_ARGUMENT == result::kMissingArgument);
static_assert(CORVANE_NO_MEMORY == result::kNoMemory);
static_assert(CORVANE_OUT_OF_RANGE == result::kOutOfRange);
static_assert(CORVANE_BAD_LENGTH == result::kBadLength);
static_assert(CORVANE_BAD_HANDLE == result::kBadHandle);
static_assert(CORVANE_WRONG_HANDLE == result::kWrongHandle);
static_assert(CORVANE_RELEASED_HANDLE == result::kReleasedHandle);
static_assert(CORVANE_INTERNAL_FAILURE == result::kInternalFailure);

// A result the C interface gives of its own accord, thrown inside a guarded body.
struct Refusal {
  int32_t code;
};

// Throws kMissingArgument when `p` is null.
template <class P>
void require(const P* p) {
  if (p == nullptr) throw Refusal{result::kMissingArgument};
}
template <class R, class... A>
void require(R (*f)(A...)) {
  if (f == nullptr) throw Refusal{result::kMissingArgument};
}

// The failure being handled as a result code; call only inside a catch handler.
int32_t current_failure_code() noexcept;

template <class Body>
int32_t guard(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return current_failure_code();
  }
}

// One present host string behind a corvane_string, with its UTF-8 form made on first use.
class StringBox final {
 public:
  explicit StringBox(String text) : text_(std::move(text)) {}
  const String& text() const { return text_; }
  const std::string& utf8() const;

 private:
  String text_;
  mutable std::once_flag utf8_once_;
  mutable std::string utf8_;
};

enum class Kind : uint8_t {
  kSdk,
  kString,
  kSubscription,
  kVoiceId,
  kSkill,
  kContext,
  kState,
  kResource,
  kResGroup,
  kResponse,
  kBinder,
  kProfile,
  kBinderList,
  kStringList,
  kResourceList,
  kResGroupList,
};

// Ends a subscription: stops its calls, then takes its handler off the event.
class SubscriptionEnd {
 public:
  virtual ~SubscriptionEnd() = default;
  virtual void end() = 0;
};

// Which kind and which object stand behind each handle type.
template <class Handle>
struct HandleOf;
#define CORVANE_C_HANDLE(handle, kind_name, object_type) \
  template <>                                            \
  struct HandleOf<handle> {                              \
    static constexpr Kind kind = Kind::kind_name;        \
    using Object = object_type;                          \
  }
CORVANE_C_HANDLE(corvane_sdk, kSdk, ClassDeviceSDK);
CORVANE_C_HANDLE(corvane_string, kString, StringBox);
CORVANE_C_HANDLE(corvane_subscription, kSubscription, SubscriptionEnd);
CORVANE_C_HANDLE(corvane_voice_id, kVoiceId, VOICE_ID_CS);
CORVANE_C_HANDLE(corvane_skill, kSkill, QZCA_PARAM_SKILL_CS);
CORVANE_C_HANDLE(corvane_context, kContext, QZCA_PARAM_CONTEXT_CS);
CORVANE_C_HANDLE(corvane_state, kState, QZCA_PARAM_STATE_CS);
CORVANE_C_HANDLE(corvane_resource, kResource, QZCA_PARAM_RESOURCE_CS);
CORVANE_C_HANDLE(corvane_res_group, kResGroup, QZCA_PARAM_RES_GROUP_CS);
CORVANE_C_HANDLE(corvane_response, kResponse, QZCA_PARAM_RESPONSE_CS);
CORVANE_C_HANDLE(corvane_binder, kBinder, QZ_BINDER_INFO_CS);
CORVANE_C_HANDLE(corvane_profile, kProfile, QZ_DEVICE_PROFILE_CS);
CORVANE_C_HANDLE(corvane_binder_list, kBinderList, List<Ref<QZ_BINDER_INFO_CS>>);
CORVANE_C_HANDLE(corvane_string_list, kStringList, List<String>);
CORVANE_C_HANDLE(corvane_resource_list, kResourceList, List<Ref<QZCA_PARAM_RESOURCE_CS>>);
CORVANE_C_HANDLE(corvane_res_group_list, kResGroupList, List<Ref<QZCA_PARAM_RES_GROUP_CS>>);
#undef CORVANE_C_HANDLE

template <class Handle>
using ObjectOf = typename HandleOf<Handle>::Object;

// The untyped table; the typed functions below are the way to it.
namespace table {
// Handle numbers start well above the addresses a stray small integer would name and step by
// 16, so that a number corvane never gave out is told apart from one it gave and took back.
inline constexpr uintptr_t kFirstHandle = 0x10000;
inline constexpr uintptr_t kHandleStep = 16;
uintptr_t add(Kind kind, std::shared_ptr<void> object);
// The object of a live handle of `kind`; throws a Refusal otherwise (null included).
std::shared_ptr<void> find(uintptr_t handle, Kind kind);
void retain(uintptr_t handle, Kind kind);
// Drops one reference; the object is let go once the last is gone.
void release(uintptr_t handle, Kind kind);
// Ends the handle whatever its references, giving its object.
std::shared_ptr<void> take(uintptr_t handle, Kind kind);
// The number of handles alive in the process, lent ones included: what the tests balance.
size_t live();
}  // namespace table

// A new handle with one reference on `object`, which must not be null.
template <class Handle>
Handle* new_handle(std::shared_ptr<ObjectOf<Handle>> object) {
  return reinterpret_cast<Handle*>(table::add(HandleOf<Handle>::kind, std::move(object)));
}

// The object behind a required handle.
template <class Handle>
std::shared_ptr<ObjectOf<Handle>> object_of(const Handle* handle) {
  return std::static_pointer_cast<ObjectOf<Handle>>(
      table::find(reinterpret_cast<uintptr_t>(handle), HandleOf<Handle>::kind));
}

// The object behind an optional handle: null for the null handle.
template <class Handle>
std::shared_ptr<ObjectOf<Handle>> optional_object_of(const Handle* handle) {
  return handle == nullptr ? nullptr : object_of(handle);
}

template <class Handle>
int32_t retain_handle(Handle* handle) {
  return guard([&] {
    table::retain(reinterpret_cast<uintptr_t>(handle), HandleOf<Handle>::kind);
    return result::kOk;
  });
}

template <class Handle>
int32_t release_handle(Handle* handle) {
  return guard([&] {
    table::release(reinterpret_cast<uintptr_t>(handle), HandleOf<Handle>::kind);
    return result::kOk;
  });
}

template <class Handle>
std::shared_ptr<ObjectOf<Handle>> take_handle(Handle* handle) {
  return std::static_pointer_cast<ObjectOf<Handle>>(
      table::take(reinterpret_cast<uintptr_t>(handle), HandleOf<Handle>::kind));
}

// A handle lent to a callback: made for the call and released when it returns, so that a
// host that retained it keeps it.
template <class Handle>
class Lent final {
 public:
  explicit Lent(std::shared_ptr<ObjectOf<Handle>> object)
      : handle_(new_handle<Handle>(std::move(object))) {}
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;
  ~Lent() { release_handle(handle_); }
  Handle* get() const { return handle_; }

 private:
  Handle* handle_;
};

// Host strings in: null `units` is the absent string (with length 0 or
// CORVANE_NUL_TERMINATED); a length with a null pointer is kBadLength.
String text_in(const uint16_t* units, size_t length);
String text_in(const char* utf8, size_t length);

// Host strings out, to a callback: null for the absent string, else the units.
const uint16_t* units_of(const String& text);
inline size_t length_of(const String& text) { return text.length(); }

// A caller-owned corvane_string for `text`, or null when it is absent.
corvane_string* string_out(const String& text);

}  // namespace corvane::c
