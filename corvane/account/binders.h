// The one conversion of a native binder record into a host binder record, used by the list
// operations, the list notification and the verification notification alike. It reads each
// inline text within its array, even when the vendor library filled the array without a zero
// byte, and takes nothing from the record after it returns: the host record owns its text.
#pragma once

#include "corvane/host/list.h"
#include "corvane/model/records.h"
#include "corvane/sdk/quorin_sdk.h"

namespace corvane {

// A new record: user_name and head_url widened byte by byte, nick_name decoded from UTF-8,
// gender and type copied unchanged; remark stays absent. Empty texts give empty strings.
Ref<QZ_BINDER_INFO_CS> binder_from_native(const sdk::_device_binder_info& info);

}  // namespace corvane
