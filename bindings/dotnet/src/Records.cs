// The host records: passive reference records through which the host and the library exchange
// request ids, request contexts, state reports, responses with their resource groups and
// resources, binders, the device profile, an audio chunk and a log report. Each is a sealed
// class whose fields are private and reached by one Get/Set pair each; nothing is checked or
// converted. Strings, lists, byte arrays and records are held by reference (null is absent);
// the skill record is a struct, so it is copied in and out by value. A fresh record holds
// null strings and references, zeros, false and fresh skill records, except that a resource
// group and a response start with empty lists. Records carry no locks: one thread at a time
// may change one. The library builds new records for every callback and keeps none of them,
// so a handler may keep what it is given for as long as it likes.
using System.Collections.Generic;

namespace Corvane {
  // The skill record, a value type: every assignment and every accessor copies it whole.
  public struct QZCA_PARAM_SKILL_CS {
    public string name;
    public string id;
    public int type;
  }

  // One request id; an out argument of requests and commands.
  public sealed class VOICE_ID_CS {
    private string val_;

    public string Get() => val_;
    public void Set(string v) => val_ = v;
  }

  // A playback state report.
  public sealed class QZCA_PARAM_STATE_CS {
    private QZCA_PARAM_SKILL_CS skill_info_;
    private uint play_state_;
    private uint availability_;
    private string play_id_;
    private string play_content_;
    private ulong play_offset_;
    private uint play_mode_;
    private uint resource_type_;
    private string resource_name_;
    private string performer_;
    private string collection_;
    private string cover_url_;
    private int volume_;
    private int brightness_;

    public QZCA_PARAM_SKILL_CS Getskill_info() => skill_info_;
    public void Setskill_info(QZCA_PARAM_SKILL_CS val) => skill_info_ = val;
    public uint Getplay_state() => play_state_;
    public void Setplay_state(uint val) => play_state_ = val;
    public uint Getavailability() => availability_;
    public void Setavailability(uint val) => availability_ = val;
    public string Getplay_id() => play_id_;
    public void Setplay_id(string val) => play_id_ = val;
    public string Getplay_content() => play_content_;
    public void Setplay_content(string val) => play_content_ = val;
    public ulong Getplay_offset() => play_offset_;
    public void Setplay_offset(ulong val) => play_offset_ = val;
    public uint Getplay_mode() => play_mode_;
    public void Setplay_mode(uint val) => play_mode_ = val;
    public uint Getresource_type() => resource_type_;
    public void Setresource_type(uint val) => resource_type_ = val;
    public string Getresource_name() => resource_name_;
    public void Setresource_name(string val) => resource_name_ = val;
    public string Getperformer() => performer_;
    public void Setperformer(string val) => performer_ = val;
    public string Getcollection() => collection_;
    public void Setcollection(string val) => collection_ = val;
    public string Getcover_url() => cover_url_;
    public void Setcover_url(string val) => cover_url_ = val;
    public int Getvolume() => volume_;
    public void Setvolume(int val) => volume_ = val;
    public int Getbrightness() => brightness_;
    public void Setbrightness(int val) => brightness_ = val;
  }

  // The context of a request; sent with each request and rebuilt for each response.
  public sealed class QZCA_PARAM_CONTEXT_CS {
    private string id_;
    private uint speak_timeout_;
    private uint silent_timeout_;
    private bool voice_request_begin_;
    private bool voice_request_end_;
    private QZCA_WAKEUP_PROFILE_CS wakeup_profile_;
    private QZCA_WAKEUP_TYPE_CS wakeup_type_;
    private string wakeup_word_;
    private ulong request_param_;
    private int local_tts_version_;
    private QZCA_PARAM_SKILL_CS skill_info_;

    public string Getid() => id_;
    public void Setid(string val) => id_ = val;
    public uint Getspeak_timeout() => speak_timeout_;
    public void Setspeak_timeout(uint val) => speak_timeout_ = val;
    public uint Getsilent_timeout() => silent_timeout_;
    public void Setsilent_timeout(uint val) => silent_timeout_ = val;
    public bool Getvoice_request_begin() => voice_request_begin_;
    public void Setvoice_request_begin(bool val) => voice_request_begin_ = val;
    public bool Getvoice_request_end() => voice_request_end_;
    public void Setvoice_request_end(bool val) => voice_request_end_ = val;
    public QZCA_WAKEUP_PROFILE_CS Getwakeup_profile() => wakeup_profile_;
    public void Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS val) => wakeup_profile_ = val;
    public QZCA_WAKEUP_TYPE_CS Getwakeup_type() => wakeup_type_;
    public void Setwakeup_type(QZCA_WAKEUP_TYPE_CS val) => wakeup_type_ = val;
    public string Getwakeup_word() => wakeup_word_;
    public void Setwakeup_word(string val) => wakeup_word_ = val;
    public ulong Getrequest_param() => request_param_;
    public void Setrequest_param(ulong val) => request_param_ = val;
    public int Getlocal_tts_version() => local_tts_version_;
    public void Setlocal_tts_version(int val) => local_tts_version_ = val;
    public QZCA_PARAM_SKILL_CS Getskill_info() => skill_info_;
    public void Setskill_info(QZCA_PARAM_SKILL_CS val) => skill_info_ = val;
  }

  // One resource of a response group.
  public sealed class QZCA_PARAM_RESOURCE_CS {
    private QZCA_RESOURCE_FORMAT_CS format_;
    private string id_;
    private string content_;
    private int play_count_;
    private uint offset_;
    private string extend_buffer_;

    public QZCA_RESOURCE_FORMAT_CS Getformat() => format_;
    public void Setformat(QZCA_RESOURCE_FORMAT_CS val) => format_ = val;
    public string Getid() => id_;
    public void Setid(string val) => id_ = val;
    public string Getcontent() => content_;
    public void Setcontent(string val) => content_ = val;
    public int Getplay_count() => play_count_;
    public void Setplay_count(int val) => play_count_ = val;
    public uint Getoffset() => offset_;
    public void Setoffset(uint val) => offset_ = val;
    public string Getextend_buffer() => extend_buffer_;
    public void Setextend_buffer(string val) => extend_buffer_ = val;
  }

  // One resource group of a response. It starts with an empty resource list; the count beside
  // it is a plain field that the list does not update.
  public sealed class QZCA_PARAM_RES_GROUP_CS {
    private List<QZCA_PARAM_RESOURCE_CS> resources_ = new List<QZCA_PARAM_RESOURCE_CS>();
    private uint resources_size_;

    public List<QZCA_PARAM_RESOURCE_CS> GetResource() => resources;
    public void SetResource(List<QZCA_PARAM_RESOURCE_CS> res) => resources = res;
    public uint GetResourceSize() => resources_size_;
    public void SetResourceSize(uint sz) => resources_size_ = sz;

    // The property behind the public pair, out of the host's reach.
    private List<QZCA_PARAM_RESOURCE_CS> resources {
      get { return resources_; }
      set { resources_ = value; }
    }
  }

  // A chunk of audio data; no operation takes or fills it.
  public sealed class QZCA_PARAM_AUDIO_DATA_CS {
    private string id_;
    private uint seq_;
    private uint is_end_;
    private uint pcm_sample_rate_;
    private uint sample_rate_;
    private uint channel_;
    private QZCA_AUDIO_DATA_FORMAT_CS format_;
    private byte[] raw_data_;
    private uint raw_data_len_;

    public string Getid() => id_;
    public void Setid(string val) => id_ = val;
    public uint Getseq() => seq_;
    public void Setseq(uint val) => seq_ = val;
    public uint Getis_end() => is_end_;
    public void Setis_end(uint val) => is_end_ = val;
    public uint Getpcm_sample_rate() => pcm_sample_rate_;
    public void Setpcm_sample_rate(uint val) => pcm_sample_rate_ = val;
    public uint Getsample_rate() => sample_rate_;
    public void Setsample_rate(uint val) => sample_rate_ = val;
    public uint Getchannel() => channel_;
    public void Setchannel(uint val) => channel_ = val;
    public QZCA_AUDIO_DATA_FORMAT_CS Getformat() => format_;
    public void Setformat(QZCA_AUDIO_DATA_FORMAT_CS val) => format_ = val;
    public byte[] Getraw_data() => raw_data_;
    // Stores a copy of the bytes, so later changes to the caller's array do not reach the
    // record; raw_data_len is left alone. A null array has nothing to copy and is stored as
    // null.
    public void Setraw_data(byte[] val) => raw_data_ = val == null ? null : (byte[])val.Clone();
    public uint Getraw_data_len() => raw_data_len_;
    public void Setraw_data_len(uint val) => raw_data_len_ = val;
  }

  // A response delivered to the request handlers. It starts with an empty list of resource
  // groups; the context stays null until set, and the group count is a plain field that the
  // list does not update.
  public sealed class QZCA_PARAM_RESPONSE_CS {
    private QZCA_PARAM_SKILL_CS skill_info_;
    private QZCA_PARAM_SKILL_CS last_skill_info_;
    private int error_code_;
    private string voice_id_;
    private QZCA_PARAM_CONTEXT_CS context_;
    private string request_text_;
    private uint response_type_;
    private string response_data_;
    private string intent_info_;
    private uint resource_groups_size_;
    private List<QZCA_PARAM_RES_GROUP_CS> resource_groups_ = new List<QZCA_PARAM_RES_GROUP_CS>();
    private bool has_more_playlist_;
    private bool has_history_playlist_;
    private bool is_recovery_;
    private bool is_notify_;
    private uint wakeup_flag_;
    private QZCA_PLAYLIST_ACTION_CS play_behavior_;
    private int resource_list_type_;
    private string rsp_text_;
    private uint control_id_;
    private string control_value_;
    private bool has_more_playlist_up_;

    public QZCA_PARAM_SKILL_CS GetSkillInfo() => skill_info_;
    public void SetSkillInfo(QZCA_PARAM_SKILL_CS info) => skill_info_ = info;
    public QZCA_PARAM_SKILL_CS GetLastSkillInfo() => last_skill_info_;
    public void SetLastSkillInfo(QZCA_PARAM_SKILL_CS info) => last_skill_info_ = info;
    public int GetErrorCode() => error_code_;
    public void SetErrorCode(int val) => error_code_ = val;
    public string GetVoiceId() => voice_id_;
    public void SetVoiceId(string val) => voice_id_ = val;
    public QZCA_PARAM_CONTEXT_CS Getcontext() => context_;
    public void Setcontext(QZCA_PARAM_CONTEXT_CS val) => context_ = val;
    public string Getrequest_text() => request_text_;
    public void Setrequest_text(string val) => request_text_ = val;
    public uint Getresponse_type() => response_type_;
    public void Setresponse_type(uint val) => response_type_ = val;
    public string Getresponse_data() => response_data_;
    public void Setresponse_data(string val) => response_data_ = val;
    public string Getintent_info() => intent_info_;
    public void Setintent_info(string val) => intent_info_ = val;
    public uint Getresource_groups_size() => resource_groups_size_;
    public void Setresource_groups_size(uint val) => resource_groups_size_ = val;
    public List<QZCA_PARAM_RES_GROUP_CS> Getresource_groups() => resource_groups;
    public void Setresource_groups(List<QZCA_PARAM_RES_GROUP_CS> val) => resource_groups = val;
    public bool Gethas_more_playlist() => has_more_playlist_;
    public void Sethas_more_playlist(bool val) => has_more_playlist_ = val;
    public bool Gethas_history_playlist() => has_history_playlist_;
    public void Sethas_history_playlist(bool val) => has_history_playlist_ = val;
    public bool Getis_recovery() => is_recovery_;
    public void Setis_recovery(bool val) => is_recovery_ = val;
    public bool Getis_notify() => is_notify_;
    public void Setis_notify(bool val) => is_notify_ = val;
    public uint Getwakeup_flag() => wakeup_flag_;
    public void Setwakeup_flag(uint val) => wakeup_flag_ = val;
    public QZCA_PLAYLIST_ACTION_CS Getplay_behavior() => play_behavior_;
    public void Setplay_behavior(QZCA_PLAYLIST_ACTION_CS val) => play_behavior_ = val;
    public int Getresource_list_type() => resource_list_type_;
    public void Setresource_list_type(int val) => resource_list_type_ = val;
    public string Getrsp_text() => rsp_text_;
    public void Setrsp_text(string val) => rsp_text_ = val;
    public uint Getcontrol_id() => control_id_;
    public void Setcontrol_id(uint val) => control_id_ = val;
    public string Getcontrol_value() => control_value_;
    public void Setcontrol_value(string val) => control_value_ = val;
    public bool Gethas_more_playlist_up() => has_more_playlist_up_;
    public void Sethas_more_playlist_up(bool val) => has_more_playlist_up_ = val;

    // The property behind Getresource_groups and Setresource_groups, out of the host's reach.
    private List<QZCA_PARAM_RES_GROUP_CS> resource_groups {
      get { return resource_groups_; }
      set { resource_groups_ = value; }
    }
  }

  // One user bound to the device.
  public sealed class QZ_BINDER_INFO_CS {
    private string user_name_;
    private string nick_name_;
    private int gender_;
    private string head_url_;
    private int type_;
    private string remark_;

    public string Getuser_name() => user_name_;
    public void Setuser_name(string val) => user_name_ = val;
    public string Getnick_name() => nick_name_;
    public void Setnick_name(string val) => nick_name_ = val;
    public int Getgender() => gender_;
    public void Setgender(int val) => gender_ = val;
    public string Gethead_url() => head_url_;
    public void Sethead_url(string val) => head_url_ = val;
    public int Gettype() => type_;
    public void Settype(int val) => type_ = val;
    public string Getremark() => remark_;
    public void Setremark(string val) => remark_ = val;
  }

  // A log report; no operation takes or fills it. The setter of time_stamp_ms has a single t
  // after Se, unlike its getter: that name is part of the host interface.
  public sealed class QZ_LOG_REPORT_CS {
    private string voice_id_;
    private string log_data_;
    private string event_;
    private ulong time_stamp_ms_;

    public string Getvoice_id() => voice_id_;
    public void Setvoice_id(string val) => voice_id_ = val;
    public string Getlog_data() => log_data_;
    public void Setlog_data(string val) => log_data_ = val;
    public string Getevent() => event_;
    public void Setevent(string val) => event_ = val;
    public ulong Gettime_stamp_ms() => time_stamp_ms_;
    public void Setime_stamp_ms(ulong val) => time_stamp_ms_ = val;
  }

  // The device's profile.
  public sealed class QZ_DEVICE_PROFILE_CS {
    private string default_device_name_;
    private string default_head_url_;
    private string device_name_;
    private string head_url_;

    public string Getdefault_device_name() => default_device_name_;
    public void Setdefault_device_name(string val) => default_device_name_ = val;
    public string Getdefault_head_url() => default_head_url_;
    public void Setdefault_head_url(string val) => default_head_url_ = val;
    public string Getdevice_name() => device_name_;
    public void Setdevice_name(string val) => device_name_ = val;
    public string Gethead_url() => head_url_;
    public void Sethead_url(string val) => head_url_ = val;
  }
}
