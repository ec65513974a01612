// Binders: reading the bound users and pending bind requests into host lists, erasing,
// answering and renaming them, and the two binder notifications. Operations run on the
// caller's thread and share nothing; their record arrays live on their own stack (the one
// enlarged fetch owns its heap array for the call only). Outgoing names are in the C
// runtime's locale encoding; the narrow strings outlive the vendor call as locals.
#include "corvane/account/binders.h"

#include <algorithm>
#include <memory>
#include <string>

#include "corvane/account/results.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/entry_point.h"
#include "corvane/facade/events.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

using sdk::_device_binder_info;

constexpr int32_t kListCapacity = 10;
constexpr int32_t kPendingCapacity = 20;
// The enlarged fetch of the binder list has room for at most 99 records.
constexpr int32_t kEnlargedLimit = 100;

// The records a fetch delivers: the count the vendor library reported, but never more than
// the array holds.
int32_t delivered(int32_t count, int32_t capacity) { return std::min(count, capacity); }

}  // namespace

Ref<QZ_BINDER_INFO_CS> binder_from_native(const _device_binder_info& info) {
  auto binder = std::make_shared<QZ_BINDER_INFO_CS>();
  binder->Setuser_name(StringFromAscIIChars(inline_text(info.user_name)));
  binder->Setnick_name(UTF8_To_Managed_Str(inline_text(info.nick_name)));
  binder->Sethead_url(StringFromAscIIChars(inline_text(info.head_url)));
  binder->Setgender(info.gender);
  binder->Settype(info.type);
  return binder;
}

void ClassDeviceSDK::fill_binder_list(const BinderList& binderList,
                                      const _device_binder_info* pBinderList, int32_t nCount) {
  // A null array beside a count is the vendor library breaking its word; it gives no records
  // rather than a crash on the vendor's thread.
  if (pBinderList == nullptr) return;
  for (int32_t i = 0; i < nCount; ++i) binderList->add(binder_from_native(pBinderList[i]));
}

int32_t ClassDeviceSDK::_device_get_binder_list(const BinderList& binderList) {
  if (!binderList) return kMissingArgument;
  binderList->clear();

  _device_binder_info first[kListCapacity]{};
  int32_t count = kListCapacity;
  const int32_t result = device_get_binder_list(first, &count);
  if (result == 0) {
    fill_binder_list(binderList, first, delivered(count, kListCapacity));
    return 0;
  }
  // Any other failure, and a need the enlarged fetch cannot or will not size, is reported
  // as a failure rather than as an empty list.
  if (result != kBinderArrayTooSmall || count < 0 || count >= kEnlargedLimit) {
    return kVendorFailed;
  }
  // A count of 0 still makes the enlarged fetch, with an array of no records: its answer,
  // not the first one, says whether the list is empty or the fetch failed. new[] gives a
  // valid pointer for 0 records too, so the vendor library never meets a null array.
  const int32_t capacity = count;
  const auto enlarged = std::make_unique<_device_binder_info[]>(static_cast<size_t>(capacity));
  if (device_get_binder_list(enlarged.get(), &count) != 0) return kVendorFailed;
  fill_binder_list(binderList, enlarged.get(), delivered(count, capacity));
  return 0;
}

int32_t ClassDeviceSDK::_device_get_all_unverify_bind_request(const BinderList& binderList) {
  if (!binderList) return kMissingArgument;
  binderList->clear();

  _device_binder_info pending[kPendingCapacity]{};
  int32_t count = kPendingCapacity;
  if (device_get_binder_list(pending, &count) != 0) return kVendorFailed;
  fill_binder_list(binderList, pending, delivered(count, kPendingCapacity));
  return 0;
}

int32_t ClassDeviceSDK::_device_erase_binder(const String& binder_user_name) {
  if (binder_user_name.is_absent()) return kMissingArgument;
  const std::string user_name = StringToAscIIChars(binder_user_name);
  return device_erase_binders(user_name.c_str());
}

int32_t ClassDeviceSDK::_device_erase_all_binders() { return device_erase_all_binders(); }

int32_t ClassDeviceSDK::_device_handle_binder_verify_request(const String& user_name,
                                                             bool is_accept) {
  if (user_name.is_absent()) return kMissingArgument;
  const std::string name = StringToAscIIChars(user_name);
  return device_handle_binder_verify_request(name.c_str(), is_accept);
}

// An absent alias goes out as the empty narrow string, never as a null pointer.
int32_t ClassDeviceSDK::_device_update_binder_alias(const String& user_name, const String& alias) {
  if (user_name.is_absent()) return kMissingArgument;
  const std::string name = StringToAscIIChars(user_name);
  const std::string new_alias = StringToAscIIChars(alias);
  return device_update_binder_alias(name.c_str(), new_alias.c_str());
}

// With no records the pointer is never read, so the vendor library may pass null.
void ClassDeviceSDK::on_binder_list_change(int32_t error_code,
                                           const _device_binder_info* p_binder_list,
                                           int32_t n_count) {
  BinderList binders = make_list<Ref<QZ_BINDER_INFO_CS>>();
  fill_binder_list(binders, p_binder_list, n_count);
  Events::callBackOnBinderListChange().raise(error_code, binders);
}

void ClassDeviceSDK::on_binder_verify(_device_binder_info info) {
  Events::callBackOnBinderVerify().raise(binder_from_native(info));
}

void QuorinCallback::on_binder_list_change(int32_t error_code,
                                           const _device_binder_info* p_binder_list,
                                           int32_t n_count) noexcept {
  contain_handlers("callBackOnBinderListChange", [&] {
    ClassDeviceSDK::on_binder_list_change(error_code, p_binder_list, n_count);
  });
}

void QuorinCallback::on_binder_verify(_device_binder_info info) noexcept {
  contain_handlers("callBackOnBinderVerify", [&] { ClassDeviceSDK::on_binder_verify(info); });
}

}  // namespace corvane
