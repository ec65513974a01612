// Terminal text for host values; one helper per kind of value, all UTF-8.
#include "demo/describe.h"

#include <cstdint>

#include "corvane/host/utf8.h"

namespace corvane::demo {

namespace {

// Prints an enum by its underlying number, so a value without a name still shows up: the name_of
// functions fall back to it, and an event value of 12 reads "event 12".
template <class E>
std::string number_of(E value) {
  return std::to_string(static_cast<int32_t>(value));
}

std::string flag(bool value) { return value ? "true" : "false"; }

// A code outside the two cases keeps its number in the text instead of being folded into a guess:
// 0 gives "gender 0".
std::string gender_of(int32_t gender) {
  switch (gender) {
    case 1:
      return "male";
    case 2:
      return "female";
    default:
      return "gender " + std::to_string(gender);
  }
}

std::string binder_type_of(int32_t type) {
  switch (type) {
    case 1:
      return "bound";
    case 2:
      return "asks to bind";
    default:
      return "type " + std::to_string(type);
  }
}

std::string describe(const QZCA_PARAM_CONTEXT_CS& context) {
  return "id=" + quoted(context.Getid()) + " wakeup_word=" + quoted(context.Getwakeup_word()) +
         " speak_timeout=" + std::to_string(context.Getspeak_timeout()) +
         " silent_timeout=" + std::to_string(context.Getsilent_timeout()) +
         " request_param=" + std::to_string(context.Getrequest_param());
}

// One line per resource, with no newline of its own; describe_groups adds the branch in front and
// the line end.
std::string describe(const QZCA_PARAM_RESOURCE_CS& resource) {
  std::string line = name_of(resource.Getformat()) + " " + quoted(resource.Getid()) + " " +
                     quoted(resource.Getcontent());
  const std::string extend = to_utf8(resource.Getextend_buffer());
  // An extend buffer that is empty or just "{}" adds nothing to the line. Any other goes in as it
  // stands, without quoted()'s escapes, so a newline in it would break the tree's layout.
  if (!extend.empty() && extend != "{}") line += " " + extend;
  return line;
}

// The groups as a tree: one branch per group, one leaf per resource.
std::string describe_groups(const QZCA_PARAM_RESPONSE_CS& response, const std::string& indent) {
  const auto groups = response.Getresource_groups();
  // The reported size is printed even when the group list is null, and the loop below follows the
  // list's own count, so a difference between the two stays visible.
  std::string out =
      indent + "resource_groups_size=" + std::to_string(response.Getresource_groups_size()) + "\n";
  for (int32_t g = 0; groups && g < groups->count(); ++g) {
    const bool last_group = g + 1 == groups->count();
    const auto& group = groups->item(g);
    const auto resources = group->GetResource();
    // This size goes only into the group's heading. The leaves are walked by resources->count(),
    // and a null resource list leaves a heading with no leaves.
    const uint32_t size = group->GetResourceSize();
    out += indent + (last_group ? "└─ " : "├─ ") + "group " + std::to_string(g + 1) + " (" +
           std::to_string(size) + (size == 1 ? " resource)\n" : " resources)\n");
    // Both forms are three columns wide, like the branch marks, so leaves line up under their
    // group. After the last group the bar is left out, since no further branch hangs from it.
    const std::string stem = indent + (last_group ? "   " : "│  ");
    for (int32_t r = 0; resources && r < resources->count(); ++r) {
      const bool last = r + 1 == resources->count();
      out += stem + (last ? "└─ " : "├─ ") + describe(*resources->item(r)) + "\n";
    }
  }
  return out;
}

}  // namespace

// An absent string gives the bare word null, while a string holding that word gives "null" in
// quotes, so the two can be told apart.
std::string quoted(const String& text) {
  if (text.is_absent()) return "null";
  std::string out = "\"";
  // Working byte by byte is sound in UTF-8: every byte of a multi-byte character is 0x80 or above
  // and cannot match the ASCII characters tested here. Only quotes, backslashes and newlines are
  // escaped; other control characters pass through.
  for (char c : to_utf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Replaces each occurrence of the secret while the text is still UTF-16, the form the secret is
// given in, and converts afterwards. The match is exact, so a secret written in another case or
// escaped form is not found.
std::string hidden(const String& text, std::u16string_view secret) {
  std::u16string out(text.view());
  static constexpr std::u16string_view kHidden = u"<license hidden>";
  // An empty secret matches at every position, so without this test the loop would insert
  // placeholders until memory ran out.
  if (!secret.empty()) {
    for (size_t at = out.find(secret); at != std::u16string::npos;
         at = out.find(secret, at + kHidden.size())) {
      out.replace(at, secret.size(), kHidden);
    }
  }
  return to_utf8(out);
}

std::string name_of(QZCA_EVENT_CS event) {
  // Indexed by the event's numeric value: the order must follow the enum, and the bound 9 below
  // must grow with the table.
  static const char* const kNames[] = {
      "qzca_event_on_idle",      "qzca_event_on_request_start",
      "qzca_event_on_speak",     "qzca_event_on_silent",
      "qzca_event_on_recognize", "qzca_event_on_response",
      "qzca_event_on_tts",       "qzca_event_on_response_intermediate",
      "qzca_event_on_iot_info"};
  const auto n = static_cast<int32_t>(event);
  if (n >= 0 && n < 9) return kNames[n];
  return "event " + number_of(event);
}

std::string name_of(QZCA_RESOURCE_FORMAT_CS format) {
  using F = QZCA_RESOURCE_FORMAT_CS;
  // There is no default case, which lets a compiler warn when a new enumerator is not handled;
  // values outside the enum reach the numeric fallback after the switch.
  switch (format) {
    case F::qzca_resource_url:
      return "url";
    case F::qzca_resource_text:
      return "text";
    case F::qzca_resource_tts_id:
      return "tts_id";
    case F::qzca_resource_tts_url:
      return "tts_url";
    case F::qzca_resource_location:
      return "location";
    case F::qzca_resource_command:
      return "command";
    case F::qzca_resource_intent:
      return "intent";
    case F::qzca_resource_remind:
      return "remind";
    case F::qzca_resource_local:
      return "local";
    case F::qzca_resource_unknown:
      return "unknown";
  }
  return "format " + number_of(format);
}

std::string name_of(QZCA_PLAYLIST_ACTION_CS action) {
  using A = QZCA_PLAYLIST_ACTION_CS;
  switch (action) {
    case A::qzca_playlist_replace_all:
      return "qzca_playlist_replace_all";
    case A::qzca_playlist_enqueue_front:
      return "qzca_playlist_enqueue_front";
    case A::qzca_playlist_enqueue_back:
      return "qzca_playlist_enqueue_back";
    case A::qzca_playlist_replace_enqueue:
      return "qzca_playlist_replace_enqueue";
    case A::qzca_playlist_update_enqueue:
      return "qzca_playlist_update_enqueue";
    case A::qzca_playlist_remove:
      return "qzca_playlist_remove";
  }
  return "action " + number_of(action);
}

std::string describe(const QZCA_PARAM_SKILL_CS& skill) {
  return quoted(skill.id) + " " + quoted(skill.name) + " (type " + std::to_string(skill.type) + ")";
}

std::string describe(const QZ_BINDER_INFO_CS& binder) {
  return quoted(binder.Getuser_name()) + " " + quoted(binder.Getnick_name()) + ", " +
         gender_of(binder.Getgender()) + ", " + binder_type_of(binder.Gettype()) + ", " +
         to_utf8(binder.Gethead_url());
}

// A null list and an empty one read the same. Newlines go between binders only, so the result ends
// without one, unlike the response text below.
std::string describe(const BinderList& binders, const std::string& indent) {
  if (!binders || binders->count() == 0) return indent + "(none)";
  std::string out;
  for (int32_t i = 0; i < binders->count(); ++i) {
    if (i > 0) out += "\n";
    out += indent + describe(*binders->item(i));
  }
  return out;
}

std::string describe(const QZ_DEVICE_PROFILE_CS& profile) {
  return "device_name=" + quoted(profile.Getdevice_name()) +
         " default_device_name=" + quoted(profile.Getdefault_device_name()) +
         " head_url=" + quoted(profile.Gethead_url()) +
         " default_head_url=" + quoted(profile.Getdefault_head_url());
}

// Builds a block in which each line, the last included, ends in a newline; Console::print drops
// one final newline, so such a block gets no empty labelled line at its end.
std::string describe(const QZCA_PARAM_RESPONSE_CS& response, const std::string& indent) {
  std::string out = indent + "error_code=" + std::to_string(response.GetErrorCode()) +
                    " voice_id=" + quoted(response.GetVoiceId()) +
                    " response_type=" + std::to_string(response.Getresponse_type()) + "\n";
  out += indent + "skill " + describe(response.GetSkillInfo()) + ", last skill " +
         describe(response.GetLastSkillInfo()) + "\n";
  out += indent + "request_text=" + quoted(response.Getrequest_text()) +
         " rsp_text=" + quoted(response.Getrsp_text()) + "\n";
  out += indent + "play_behavior=" + name_of(response.Getplay_behavior()) +
         " has_more_playlist=" + flag(response.Gethas_more_playlist()) +
         " has_history_playlist=" + flag(response.Gethas_history_playlist()) +
         " control_id=" + std::to_string(response.Getcontrol_id()) +
         " control_value=" + quoted(response.Getcontrol_value()) + "\n";
  // The context is optional: when it is null its line is left out altogether.
  if (const auto context = response.Getcontext()) {
    out += indent + "context " + describe(*context) + "\n";
  }
  return out + describe_groups(response, indent);
}

}  // namespace corvane::demo
