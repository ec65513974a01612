// The state report: the 112 bytes the vendor receives, field by field, with the gaps and the
// host's availability left out, and every text as a UTF-8 string, never a null pointer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"

namespace corvane {
namespace {

using sdk::_quorin_param_state;
using testing::fake;

// Where the record's eight text pointers lie.
constexpr size_t kPointerOffsets[] = {
    offsetof(_quorin_param_state, skill_info) + offsetof(sdk::_quorin_param_skill, name),
    offsetof(_quorin_param_state, skill_info) + offsetof(sdk::_quorin_param_skill, id),
    offsetof(_quorin_param_state, play_id),
    offsetof(_quorin_param_state, play_content),
    offsetof(_quorin_param_state, resource_name),
    offsetof(_quorin_param_state, performer),
    offsetof(_quorin_param_state, collection),
    offsetof(_quorin_param_state, cover_url),
};
// The same eight texts, under the names by which the fake records them. This list and the offsets
// are looped over separately, so neither depends on the other's order.
constexpr const char* kTextNames[] = {
    "state.skill_info.name", "state.skill_info.id", "state.play_id",    "state.play_content",
    "state.resource_name",   "state.performer",     "state.collection", "state.cover_url",
};

// The bytes sent with the pointers blanked: pointer values differ from call to call.
testing::Bytes sent_without_pointers() {
  // Blanks a copy, so the recorded call keeps its pointers.
  testing::Bytes bytes = fake().last("quorin_report_state").bytes("state");
  for (size_t offset : kPointerOffsets) std::memset(bytes.data() + offset, 0, sizeof(void*));
  return bytes;
}

// The strings behind the record die when the operation returns, so a text is read from what the
// fake recorded, not through the pointer. A missing text gives nullopt, which does not compare
// equal to "".
std::optional<std::string> sent_text(const char* name) {
  return fake().last("quorin_report_state").str(name);
}

// A state with every field set to a value whose bytes show where it lands.
Ref<QZCA_PARAM_STATE_CS> full_state() {
  auto state = std::make_shared<QZCA_PARAM_STATE_CS>();
  state->Setskill_info({.name = u"m\u00fcsic", .id = u"skill-\u4e2d", .type = -7});
  state->Setplay_state(0xA1B2C3D4u);
  // This value has no place in the vendor record; set to all ones, it would show as FF bytes if it
  // were written into a gap.
  state->Setavailability(0xFFFFFFFFu);
  state->Setplay_id(u"id-1");
  state->Setplay_content(u"\u4e2d");
  // Eight different bytes, so a cut to 32 bits or a swap of the two halves would show.
  state->Setplay_offset(0x123456789ABCDEF0u);
  state->Setplay_mode(0x01020304u);
  state->Setresource_type(0xF0E0D0C0u);
  state->Setresource_name(u"caf\u00e9");
  state->Setperformer(u"performer");
  state->Setcollection(u"collection");
  state->Setcover_url(u"https://example.invalid/c.jpg");
  state->Setvolume(-1);
  state->Setbrightness(std::numeric_limits<int32_t>::min());
  return state;
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override { fake().reset(); }
  ClassDeviceSDK sdk_;
};

TEST_F(StateTest, AbsentStateIsRefusedWithoutACall) {
  EXPECT_EQ(sdk_._quorin_report_state(nullptr), 5005);
  EXPECT_EQ(fake().count("quorin_report_state"), 0u);
}

TEST_F(StateTest, FreshStateSendsEmptyTextsAndZeroEverywhereElse) {
  fake().set_result("quorin_report_state", 42);
  EXPECT_EQ(sdk_._quorin_report_state(std::make_shared<QZCA_PARAM_STATE_CS>()), 42);
  for (const char* name : kTextNames) EXPECT_EQ(sent_text(name), "") << name;
  // Compares the whole record, gaps included, not just its named fields.
  EXPECT_EQ(sent_without_pointers(), testing::Bytes(sizeof(_quorin_param_state), 0));
}

TEST_F(StateTest, EveryFieldLandsAtItsOffsetUnchanged) {
  ASSERT_EQ(sdk_._quorin_report_state(full_state()), 0);
  // Just the numbers are read from this copy: its pointers refer to strings that the operation has
  // already released.
  const auto r = fake().last("quorin_report_state").record<_quorin_param_state>("state");
  EXPECT_EQ(r.skill_info.type, -7);
  EXPECT_EQ(r.play_state, 0xA1B2C3D4u);
  EXPECT_EQ(r.play_offset, 0x123456789ABCDEF0u);
  EXPECT_EQ(r.play_mode, 0x01020304u);
  EXPECT_EQ(r.resource_type, 0xF0E0D0C0u);
  EXPECT_EQ(r.volume, -1);
  EXPECT_EQ(r.brightness, std::numeric_limits<int32_t>::min());

  // The gaps stay zero, also with availability all ones.
  struct Gap {
    // With 8-byte pointers the skill's type ends at byte 20 and play_state starts at 24;
    // play_state ends at 28 and play_id starts at 32. Volume and brightness fill bytes 96 to 103,
    // which leaves the last 8 of the 112.
    size_t offset, width;
  } gaps[] = {{20, 4}, {28, 4}, {104, 8}};
  const testing::Bytes bytes = sent_without_pointers();
  for (const Gap& g : gaps) {
    for (size_t i = g.offset; i < g.offset + g.width; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  }
}

// The two-byte and three-byte forms both occur: U+00FC becomes C3 BC and U+4E2D becomes E4 B8 AD.
TEST_F(StateTest, TextsAreSentAsUtf8) {
  struct Case {
    const char* field;
    std::string expected;
  } cases[] = {
      {"state.skill_info.name", "m\xC3\xBCsic"},
      {"state.skill_info.id", "skill-\xE4\xB8\xAD"},
      {"state.play_id", "id-1"},
      {"state.play_content", "\xE4\xB8\xAD"},
      {"state.resource_name", "caf\xC3\xA9"},
      {"state.performer", "performer"},
      {"state.collection", "collection"},
      {"state.cover_url", "https://example.invalid/c.jpg"},
  };
  // One call serves the whole table; ASSERT stops the test here, since the rows mean nothing if
  // the report failed.
  ASSERT_EQ(sdk_._quorin_report_state(full_state()), 0);
  for (const Case& c : cases) EXPECT_EQ(sent_text(c.field), c.expected) << c.field;
}

TEST_F(StateTest, AvailabilityNeverChangesTheRecord) {
  struct Case {
    const char* name;
    uint32_t availability;
  } cases[] = {{"zero", 0}, {"one", 1}, {"all ones", 0xFFFFFFFFu}};
  // The same object is sent each time, so availability is the one input that changes. The
  // comparison leaves the pointers out because each report converts its texts into new strings.
  auto state = full_state();
  state->Setavailability(0);
  ASSERT_EQ(sdk_._quorin_report_state(state), 0);
  const testing::Bytes reference = sent_without_pointers();
  for (const Case& c : cases) {
    state->Setavailability(c.availability);
    ASSERT_EQ(sdk_._quorin_report_state(state), 0) << c.name;
    EXPECT_EQ(sent_without_pointers(), reference) << c.name;
  }
}

}  // namespace
}  // namespace corvane
