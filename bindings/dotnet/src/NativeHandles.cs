// One SafeHandle class per kind of native handle, so a handle of one kind cannot be passed
// where another belongs. A handle the library writes through an out-parameter holds one
// reference, which the SafeHandle releases when it is disposed (or, failing that, finalized).
// A handle lent to a callback is wrapped without owning it: valid for that call only,
// never released by us. An invalid handle (zero) passes as the null pointer: the absent record or
// list.
using System;
using System.Runtime.InteropServices;

namespace Corvane {
  internal abstract class NativeHandle : SafeHandle {
    protected NativeHandle() : base(IntPtr.Zero, true) {}

    // A handle lent to a callback: valid for that call, and not ours to release.
    protected NativeHandle(IntPtr lent) : base(IntPtr.Zero, false) {
      SetHandle(lent);
    }

    public override bool IsInvalid => handle == IntPtr.Zero;
  }

  // A ClassDeviceSDK.
  internal sealed class SdkHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_sdk_release(handle) == 0;
  }

  // A present host string.
  internal sealed class StringHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_string_release(handle) == 0;
  }

  // A VOICE_ID_CS.
  internal sealed class VoiceIdHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_voice_id_release(handle) == 0;
  }

  // A QZCA_PARAM_SKILL_CS, its own copy.
  internal sealed class SkillHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_skill_release(handle) == 0;
  }

  // A QZCA_PARAM_CONTEXT_CS.
  internal sealed class ContextHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_context_release(handle) == 0;
  }

  // A QZCA_PARAM_STATE_CS.
  internal sealed class StateHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_state_release(handle) == 0;
  }

  // A QZCA_PARAM_RESOURCE_CS.
  internal sealed class ResourceHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_resource_release(handle) == 0;
  }

  // A QZCA_PARAM_RES_GROUP_CS.
  internal sealed class ResGroupHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_res_group_release(handle) == 0;
  }

  // A QZCA_PARAM_RESPONSE_CS.
  internal sealed class ResponseHandle : NativeHandle {
    public ResponseHandle() {}
    internal ResponseHandle(IntPtr lent) : base(lent) {}

    protected override bool ReleaseHandle() => Native.corvane_response_release(handle) == 0;
  }

  // A QZ_BINDER_INFO_CS.
  internal sealed class BinderHandle : NativeHandle {
    public BinderHandle() {}
    internal BinderHandle(IntPtr lent) : base(lent) {}

    protected override bool ReleaseHandle() => Native.corvane_binder_release(handle) == 0;
  }

  // A QZ_DEVICE_PROFILE_CS.
  internal sealed class ProfileHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_profile_release(handle) == 0;
  }

  // A list of binders.
  internal sealed class BinderListHandle : NativeHandle {
    public BinderListHandle() {}
    internal BinderListHandle(IntPtr lent) : base(lent) {}

    protected override bool ReleaseHandle() => Native.corvane_binder_list_release(handle) == 0;
  }

  // A list of host strings.
  internal sealed class StringListHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_string_list_release(handle) == 0;
  }

  // A list of resources.
  internal sealed class ResourceListHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_resource_list_release(handle) == 0;
  }

  // A list of resource groups.
  internal sealed class ResGroupListHandle : NativeHandle {
    protected override bool ReleaseHandle() => Native.corvane_res_group_list_release(handle) == 0;
  }
}
