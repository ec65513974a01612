/*
 * Creates the event slots on demand and routes the host's add and remove calls to them. One macro
 * gives each event its three functions, so adding, removing and raising all meet in the same
 * function-local static. Every slot is built on the one mutex from registry_lock, whichever event
 * is used first.
 */
#include "corvane/facade/events.h"

namespace corvane {

// A function-local static is initialised once even when threads arrive together, so no two slots
// can end up with different mutexes.
std::mutex& ClassDeviceSDK::Events::registry_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Each event: its slot, made on first use and never destroyed, and its add and remove
// operations, which take the registry lock inside the slot.
#define CORVANE_DEFINE_EVENT(name)                                         \
  EventOf<CallBackOn##name>& ClassDeviceSDK::Events::callBackOn##name() {  \
    static auto* slot = new EventOf<CallBackOn##name>(registry_lock());    \
    return *slot;                                                          \
  }                                                                        \
  void ClassDeviceSDK::add_callBackOn##name(CallBackOn##name handler) {    \
    Events::callBackOn##name().add(handler);                               \
  }                                                                        \
  void ClassDeviceSDK::remove_callBackOn##name(CallBackOn##name handler) { \
    Events::callBackOn##name().remove(handler);                            \
  }

// The argument is pasted into type and function names alike, so its spelling must match the
// declarations exactly: LogOutComplete, not LogoutComplete.
CORVANE_DEFINE_EVENT(NetStatusChange)
CORVANE_DEFINE_EVENT(LoginComplete)
CORVANE_DEFINE_EVENT(QuorinUploadData)
CORVANE_DEFINE_EVENT(LogOutComplete)
CORVANE_DEFINE_EVENT(NicknameUpdate)
CORVANE_DEFINE_EVENT(AvatarUpdate)
CORVANE_DEFINE_EVENT(BinderListChange)
CORVANE_DEFINE_EVENT(BinderVerify)
CORVANE_DEFINE_EVENT(QrCodeRefresh)
CORVANE_DEFINE_EVENT(Log)
CORVANE_DEFINE_EVENT(Request)
CORVANE_DEFINE_EVENT(NetDelay)
CORVANE_DEFINE_EVENT(RequestCMD)

#undef CORVANE_DEFINE_EVENT

}  // namespace corvane
