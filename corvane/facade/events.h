// The thirteen event slots of ClassDeviceSDK and their one class-wide registry lock.
// Internal: the static handlers raise through these; the host reaches them only through
// the add_/remove_ operations. The slots live for the whole process and are never
// destroyed, so a vendor thread that raises while the process exits finds them intact.
#pragma once

#include <mutex>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/host/event.h"

namespace corvane {

template <class H>
using EventOf = Event<typename H::Signature>;

struct ClassDeviceSDK::Events final {
  static std::mutex& registry_lock();

  static EventOf<CallBackOnNetStatusChange>& callBackOnNetStatusChange();
  static EventOf<CallBackOnLoginComplete>& callBackOnLoginComplete();
  static EventOf<CallBackOnQuorinUploadData>& callBackOnQuorinUploadData();
  static EventOf<CallBackOnLogOutComplete>& callBackOnLogOutComplete();
  static EventOf<CallBackOnNicknameUpdate>& callBackOnNicknameUpdate();
  static EventOf<CallBackOnAvatarUpdate>& callBackOnAvatarUpdate();
  static EventOf<CallBackOnBinderListChange>& callBackOnBinderListChange();
  static EventOf<CallBackOnBinderVerify>& callBackOnBinderVerify();
  static EventOf<CallBackOnQrCodeRefresh>& callBackOnQrCodeRefresh();
  static EventOf<CallBackOnLog>& callBackOnLog();
  static EventOf<CallBackOnRequest>& callBackOnRequest();
  static EventOf<CallBackOnNetDelay>& callBackOnNetDelay();
  static EventOf<CallBackOnRequestCMD>& callBackOnRequestCMD();
};

}  // namespace corvane
