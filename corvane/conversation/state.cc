// The playback state report: a host QZCA_PARAM_STATE_CS copied into the vendor's 112-byte
// state record for one call of quorin_report_state.
//
// Runs on the caller's thread and keeps nothing. Every text goes out in UTF-8 as a pointer
// into a string owned by the operation's stack, an absent text as a pointer to "". The host
// record's availability is not part of the vendor record; the device's availability is set
// with _quorin_set_device_availability.
#include <string>

#include "corvane/conversation/native_skill.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/result_codes.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

// The eight texts of one report in UTF-8, converted in member order: the skill's id and
// name, then the state's own texts.
struct StateTexts {
  explicit StateTexts(const QZCA_PARAM_STATE_CS& state)
      : skill(state.Getskill_info()),
        play_id(StringUtf8ToAscIIChars(state.Getplay_id())),
        play_content(StringUtf8ToAscIIChars(state.Getplay_content())),
        resource_name(StringUtf8ToAscIIChars(state.Getresource_name())),
        performer(StringUtf8ToAscIIChars(state.Getperformer())),
        collection(StringUtf8ToAscIIChars(state.Getcollection())),
        cover_url(StringUtf8ToAscIIChars(state.Getcover_url())) {}

  NativeSkill skill;
  std::string play_id;
  std::string play_content;
  std::string resource_name;
  std::string performer;
  std::string collection;
  std::string cover_url;
};

// Fills the zero-filled record in layout order; it points into `texts`.
void fill_state(sdk::_quorin_param_state& record, const QZCA_PARAM_STATE_CS& state,
                const StateTexts& texts) {
  texts.skill.fill(record.skill_info);
  record.play_state = state.Getplay_state();
  record.play_id = texts.play_id.c_str();
  record.play_content = texts.play_content.c_str();
  record.play_offset = state.Getplay_offset();
  record.play_mode = state.Getplay_mode();
  record.resource_type = state.Getresource_type();
  record.resource_name = texts.resource_name.c_str();
  record.performer = texts.performer.c_str();
  record.collection = texts.collection.c_str();
  record.cover_url = texts.cover_url.c_str();
  record.volume = state.Getvolume();
  record.brightness = state.Getbrightness();
}

}  // namespace

int32_t ClassDeviceSDK::_quorin_report_state(const Ref<QZCA_PARAM_STATE_CS>& state) {
  if (state == nullptr) return kMissingArgument;
  sdk::_quorin_param_state record{};
  const StateTexts texts(*state);
  fill_state(record, *state, texts);
  return quorin_report_state(&record);
}

}  // namespace corvane
