// The host records to and from the C interface's record handles: one converter per record,
// its two directions side by side where both are needed. A record goes to native code for one
// call, as a new handle that the caller disposes (null gives the invalid handle, which passes
// as the absent record); a record that comes back is a new managed record holding copies of
// every field, so it stays valid after the native handle is gone and belongs to the host
// alone. Lists and the records in them are converted whole, in order.
using System;
using System.Collections.Generic;

namespace Corvane {
  internal static class NativeRecords {
    // Field getters of the C interface, by the type they write.
    internal delegate int TextGetter<H>(out StringHandle value, H record);
    internal delegate int Int32Getter<H>(out int value, H record);
    internal delegate int UInt32Getter<H>(out uint value, H record);
    internal delegate int UInt64Getter<H>(out ulong value, H record);
    internal delegate int SkillGetter<H>(out SkillHandle value, H record);
    internal delegate int TextSetter<H>(H record, string value, UIntPtr length);

    internal static string Text<H>(TextGetter<H> get, H record) {
      StringHandle value;
      Native.Ok(get(out value, record));
      return Native.Take(value);
    }
    internal static int Int32<H>(Int32Getter<H> get, H record) {
      int value;
      Native.Ok(get(out value, record));
      return value;
    }
    internal static uint UInt32<H>(UInt32Getter<H> get, H record) {
      uint value;
      Native.Ok(get(out value, record));
      return value;
    }
    internal static ulong UInt64<H>(UInt64Getter<H> get, H record) {
      ulong value;
      Native.Ok(get(out value, record));
      return value;
    }
    // Booleans cross as int32: 0 is false.
    internal static bool Flag<H>(Int32Getter<H> get, H record) {
      return Int32(get, record) != 0;
    }
    internal static int Flag(bool value) {
      return value ? 1 : 0;
    }
    internal static void SetText<H>(TextSetter<H> set, H record, string value) {
      Native.Ok(set(record, value, Native.Length(value)));
    }

    // A new native record made by `create` and filled by `fill`; disposed if filling fails.
    internal delegate int Create<H>(out H handle);
    internal static H Make<H>(Create<H> create, Action<H> fill)
        where H : NativeHandle {
      H handle;
      Native.Ok(create(out handle));
      try {
        fill(handle);
      } catch {
        handle.Dispose();
        throw;
      }
      return handle;
    }

    // The items of a native list, each converted by `convert` from a handle released after.
    internal delegate int Count<L>(out int count, L list);
    internal delegate int Item<L, H>(out H item, L list, int index);
    internal static List<T> Items<L, H, T>(L list, Count<L> count, Item<L, H> item,
                                           Func<H, T> convert)
        where H : NativeHandle {
      int n;
      Native.Ok(count(out n, list));
      var items = new List<T>(n);
      for (int i = 0; i < n; i++) {
        H handle;
        Native.Ok(item(out handle, list, i));
        using (handle) items.Add(convert(handle));
      }
      return items;
    }

    // QZCA_PARAM_SKILL_CS, a value: the handle is a copy either way.
    internal static SkillHandle Skill(QZCA_PARAM_SKILL_CS skill) {
      return Make<SkillHandle>(Native.corvane_skill_create, h => {
        SetText(Native.corvane_skill_set_name, h, skill.name);
        SetText(Native.corvane_skill_set_id, h, skill.id);
        Native.Ok(Native.corvane_skill_set_type(h, skill.type));
      });
    }
    internal static QZCA_PARAM_SKILL_CS Skill<H>(SkillGetter<H> get, H record) {
      SkillHandle h;
      Native.Ok(get(out h, record));
      using (h) {
        return new QZCA_PARAM_SKILL_CS { name = Text(Native.corvane_skill_get_name, h),
                                         id = Text(Native.corvane_skill_get_id, h),
                                         type = Int32(Native.corvane_skill_get_type, h) };
      }
    }

    // VOICE_ID_CS: an out argument that the operation may leave as it was, so its value goes
    // in and comes back.
    internal static VoiceIdHandle VoiceId(VOICE_ID_CS voice_id) {
      if (voice_id == null)
        return new VoiceIdHandle();
      return Make<VoiceIdHandle>(Native.corvane_voice_id_create,
                                 h => SetText(Native.corvane_voice_id_set, h, voice_id.Get()));
    }
    internal static void CopyBack(VoiceIdHandle h, VOICE_ID_CS voice_id) {
      if (voice_id != null)
        voice_id.Set(Text(Native.corvane_voice_id_get, h));
    }

    // QZCA_PARAM_CONTEXT_CS, sent with a request and rebuilt for each response.
    internal static ContextHandle Context(QZCA_PARAM_CONTEXT_CS c) {
      if (c == null)
        return new ContextHandle();
      return Make<ContextHandle>(Native.corvane_context_create, h => {
        SetText(Native.corvane_context_set_id, h, c.Getid());
        Native.Ok(Native.corvane_context_set_speak_timeout(h, c.Getspeak_timeout()));
        Native.Ok(Native.corvane_context_set_silent_timeout(h, c.Getsilent_timeout()));
        Native.Ok(
            Native.corvane_context_set_voice_request_begin(h, Flag(c.Getvoice_request_begin())));
        Native.Ok(Native.corvane_context_set_voice_request_end(h, Flag(c.Getvoice_request_end())));
        Native.Ok(Native.corvane_context_set_wakeup_profile(h, (int)c.Getwakeup_profile()));
        Native.Ok(Native.corvane_context_set_wakeup_type(h, (int)c.Getwakeup_type()));
        SetText(Native.corvane_context_set_wakeup_word, h, c.Getwakeup_word());
        Native.Ok(Native.corvane_context_set_request_param(h, c.Getrequest_param()));
        Native.Ok(Native.corvane_context_set_local_tts_version(h, c.Getlocal_tts_version()));
        using (var skill = Skill(c.Getskill_info()))
            Native.Ok(Native.corvane_context_set_skill_info(h, skill));
      });
    }
    internal static QZCA_PARAM_CONTEXT_CS Context(ContextHandle h) {
      if (h.IsInvalid)
        return null;
      var c = new QZCA_PARAM_CONTEXT_CS();
      c.Setid(Text(Native.corvane_context_get_id, h));
      c.Setspeak_timeout(UInt32(Native.corvane_context_get_speak_timeout, h));
      c.Setsilent_timeout(UInt32(Native.corvane_context_get_silent_timeout, h));
      c.Setvoice_request_begin(Flag(Native.corvane_context_get_voice_request_begin, h));
      c.Setvoice_request_end(Flag(Native.corvane_context_get_voice_request_end, h));
      c.Setwakeup_profile(
          (QZCA_WAKEUP_PROFILE_CS)Int32(Native.corvane_context_get_wakeup_profile, h));
      c.Setwakeup_type((QZCA_WAKEUP_TYPE_CS)Int32(Native.corvane_context_get_wakeup_type, h));
      c.Setwakeup_word(Text(Native.corvane_context_get_wakeup_word, h));
      c.Setrequest_param(UInt64(Native.corvane_context_get_request_param, h));
      c.Setlocal_tts_version(Int32(Native.corvane_context_get_local_tts_version, h));
      c.Setskill_info(Skill<ContextHandle>(Native.corvane_context_get_skill_info, h));
      return c;
    }

    // QZCA_PARAM_STATE_CS, sent with a state report.
    internal static StateHandle State(QZCA_PARAM_STATE_CS s) {
      if (s == null)
        return new StateHandle();
      return Make<StateHandle>(Native.corvane_state_create, h => {
        using (var skill = Skill(s.Getskill_info()))
            Native.Ok(Native.corvane_state_set_skill_info(h, skill));
        Native.Ok(Native.corvane_state_set_play_state(h, s.Getplay_state()));
        Native.Ok(Native.corvane_state_set_availability(h, s.Getavailability()));
        SetText(Native.corvane_state_set_play_id, h, s.Getplay_id());
        SetText(Native.corvane_state_set_play_content, h, s.Getplay_content());
        Native.Ok(Native.corvane_state_set_play_offset(h, s.Getplay_offset()));
        Native.Ok(Native.corvane_state_set_play_mode(h, s.Getplay_mode()));
        Native.Ok(Native.corvane_state_set_resource_type(h, s.Getresource_type()));
        SetText(Native.corvane_state_set_resource_name, h, s.Getresource_name());
        SetText(Native.corvane_state_set_performer, h, s.Getperformer());
        SetText(Native.corvane_state_set_collection, h, s.Getcollection());
        SetText(Native.corvane_state_set_cover_url, h, s.Getcover_url());
        Native.Ok(Native.corvane_state_set_volume(h, s.Getvolume()));
        Native.Ok(Native.corvane_state_set_brightness(h, s.Getbrightness()));
      });
    }

    // QZ_DEVICE_PROFILE_CS: filled by an operation that may leave it as it was, so its fields
    // go in and come back.
    internal static ProfileHandle Profile(QZ_DEVICE_PROFILE_CS p) {
      if (p == null)
        return new ProfileHandle();
      return Make<ProfileHandle>(Native.corvane_profile_create, h => {
        SetText(Native.corvane_profile_set_default_device_name, h, p.Getdefault_device_name());
        SetText(Native.corvane_profile_set_default_head_url, h, p.Getdefault_head_url());
        SetText(Native.corvane_profile_set_device_name, h, p.Getdevice_name());
        SetText(Native.corvane_profile_set_head_url, h, p.Gethead_url());
      });
    }
    internal static void CopyBack(ProfileHandle h, QZ_DEVICE_PROFILE_CS p) {
      if (p == null)
        return;
      p.Setdefault_device_name(Text(Native.corvane_profile_get_default_device_name, h));
      p.Setdefault_head_url(Text(Native.corvane_profile_get_default_head_url, h));
      p.Setdevice_name(Text(Native.corvane_profile_get_device_name, h));
      p.Sethead_url(Text(Native.corvane_profile_get_head_url, h));
    }

    // QZ_BINDER_INFO_CS and lists of them, which come only from native code.
    internal static QZ_BINDER_INFO_CS Binder(BinderHandle h) {
      if (h.IsInvalid)
        return null;
      var b = new QZ_BINDER_INFO_CS();
      b.Setuser_name(Text(Native.corvane_binder_get_user_name, h));
      b.Setnick_name(Text(Native.corvane_binder_get_nick_name, h));
      b.Setgender(Int32(Native.corvane_binder_get_gender, h));
      b.Sethead_url(Text(Native.corvane_binder_get_head_url, h));
      b.Settype(Int32(Native.corvane_binder_get_type, h));
      b.Setremark(Text(Native.corvane_binder_get_remark, h));
      return b;
    }
    internal static List<QZ_BINDER_INFO_CS> Binders(BinderListHandle list) {
      return Items<BinderListHandle, BinderHandle, QZ_BINDER_INFO_CS>(
          list, Native.corvane_binder_list_count, Native.corvane_binder_list_item, Binder);
    }

    // A list of host strings, which goes only to native code; null gives the absent list.
    internal static StringListHandle Strings(List<string> strings) {
      if (strings == null)
        return new StringListHandle();
      return Make<StringListHandle>(Native.corvane_string_list_create, h => {
        foreach (string s in strings)
          Native.Ok(Native.corvane_string_list_add(h, s, Native.Length(s)));
      });
    }

    // QZCA_PARAM_RESPONSE_CS with its context, groups and resources, which come only from
    // native code (the request event).
    internal static QZCA_PARAM_RESPONSE_CS Response(ResponseHandle h) {
      var r = new QZCA_PARAM_RESPONSE_CS();
      r.SetSkillInfo(Skill<ResponseHandle>(Native.corvane_response_get_skill_info, h));
      r.SetLastSkillInfo(Skill<ResponseHandle>(Native.corvane_response_get_last_skill_info, h));
      r.SetErrorCode(Int32(Native.corvane_response_get_error_code, h));
      r.SetVoiceId(Text(Native.corvane_response_get_voice_id, h));
      ContextHandle context;
      Native.Ok(Native.corvane_response_get_context(out context, h));
      using (context) r.Setcontext(Context(context));
      r.Setrequest_text(Text(Native.corvane_response_get_request_text, h));
      r.Setresponse_type(UInt32(Native.corvane_response_get_response_type, h));
      r.Setresponse_data(Text(Native.corvane_response_get_response_data, h));
      r.Setintent_info(Text(Native.corvane_response_get_intent_info, h));
      r.Setresource_groups_size(UInt32(Native.corvane_response_get_resource_groups_size, h));
      ResGroupListHandle groups;
      Native.Ok(Native.corvane_response_get_resource_groups(out groups, h));
      using (groups) r.Setresource_groups(Groups(groups));
      r.Sethas_more_playlist(Flag(Native.corvane_response_get_has_more_playlist, h));
      r.Sethas_history_playlist(Flag(Native.corvane_response_get_has_history_playlist, h));
      r.Setis_recovery(Flag(Native.corvane_response_get_is_recovery, h));
      r.Setis_notify(Flag(Native.corvane_response_get_is_notify, h));
      r.Setwakeup_flag(UInt32(Native.corvane_response_get_wakeup_flag, h));
      r.Setplay_behavior(
          (QZCA_PLAYLIST_ACTION_CS)Int32(Native.corvane_response_get_play_behavior, h));
      r.Setresource_list_type(Int32(Native.corvane_response_get_resource_list_type, h));
      r.Setrsp_text(Text(Native.corvane_response_get_rsp_text, h));
      r.Setcontrol_id(UInt32(Native.corvane_response_get_control_id, h));
      r.Setcontrol_value(Text(Native.corvane_response_get_control_value, h));
      r.Sethas_more_playlist_up(Flag(Native.corvane_response_get_has_more_playlist_up, h));
      return r;
    }
    private static List<QZCA_PARAM_RES_GROUP_CS> Groups(ResGroupListHandle list) {
      if (list.IsInvalid)
        return null;
      return Items<ResGroupListHandle, ResGroupHandle, QZCA_PARAM_RES_GROUP_CS>(
          list, Native.corvane_res_group_list_count, Native.corvane_res_group_list_item, Group);
    }
    private static QZCA_PARAM_RES_GROUP_CS Group(ResGroupHandle h) {
      if (h.IsInvalid)
        return null;
      var g = new QZCA_PARAM_RES_GROUP_CS();
      ResourceListHandle resources;
      Native.Ok(Native.corvane_res_group_get_resources(out resources, h));
      using (resources) g.SetResource(Resources(resources));
      g.SetResourceSize(UInt32(Native.corvane_res_group_get_resources_size, h));
      return g;
    }
    private static List<QZCA_PARAM_RESOURCE_CS> Resources(ResourceListHandle list) {
      if (list.IsInvalid)
        return null;
      return Items<ResourceListHandle, ResourceHandle, QZCA_PARAM_RESOURCE_CS>(
          list, Native.corvane_resource_list_count, Native.corvane_resource_list_item, Resource);
    }
    private static QZCA_PARAM_RESOURCE_CS Resource(ResourceHandle h) {
      if (h.IsInvalid)
        return null;
      var res = new QZCA_PARAM_RESOURCE_CS();
      res.Setformat((QZCA_RESOURCE_FORMAT_CS)Int32(Native.corvane_resource_get_format, h));
      res.Setid(Text(Native.corvane_resource_get_id, h));
      res.Setcontent(Text(Native.corvane_resource_get_content, h));
      res.Setplay_count(Int32(Native.corvane_resource_get_play_count, h));
      res.Setoffset(UInt32(Native.corvane_resource_get_offset, h));
      res.Setextend_buffer(Text(Native.corvane_resource_get_extend_buffer, h));
      return res;
    }
  }
}
