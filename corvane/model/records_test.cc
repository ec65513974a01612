/*
 * Checks the host records in two rounds and then their sharing rules. Compile-time assertions fix
 * that records cannot be copied and that their inner list properties stay private. The FreshRecord
 * tests read each field of a new record built over nonzero memory. The RecordAccessors tests write
 * distinct values through the setters and read them back through the getters. The remaining tests
 * show which setters copy their argument (skills, audio bytes) and which keep the caller's handle
 * (lists, context), and that the size fields do not follow the data beside them.
 */
#include "corvane/model/records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace corvane {
namespace {

// Records are reference records: final, and never copied, so every holder shares one object.
template <class R>
constexpr bool is_reference_record =
    std::is_final_v<R> && !std::is_copy_constructible_v<R> && !std::is_copy_assignable_v<R>;
// A record type added to the header needs its own term here, since nothing collects the types by
// itself. Dropping `final` or a deleted copy operation from any of these ten stops the build.
static_assert(is_reference_record<VOICE_ID_CS> && is_reference_record<QZCA_PARAM_STATE_CS> &&
              is_reference_record<QZCA_PARAM_CONTEXT_CS> &&
              is_reference_record<QZCA_PARAM_RESOURCE_CS> &&
              is_reference_record<QZCA_PARAM_RES_GROUP_CS> &&
              is_reference_record<QZCA_PARAM_AUDIO_DATA_CS> &&
              is_reference_record<QZCA_PARAM_RESPONSE_CS> &&
              is_reference_record<QZ_BINDER_INFO_CS> && is_reference_record<QZ_LOG_REPORT_CS> &&
              is_reference_record<QZ_DEVICE_PROFILE_CS>);

// The list properties behind the public pairs stay out of the host's reach.
template <class G>
concept reaches_resources = requires(G& g) {
  // Access counts as part of validity here: naming a private member of a dependent type makes the
  // requires-expression false instead of stopping the build. A name that does not exist gives
  // false as well, so these names have to be kept in step with the private members of the record.
  g.get_resources();
}
|| requires(G& g) { g.set_resources(nullptr); };
// The same probe for the response's group list. The two halves are joined with `||`, so making
// either the getter or the setter public is enough to turn the concept true.
template <class R>
concept reaches_resource_groups = requires(R& r) {
  r.get_resource_groups();
}
|| requires(R& r) { r.set_resource_groups(nullptr); };
// Evaluated at namespace scope, outside the class and without friendship, so the answer is the one
// any outside caller would get.
static_assert(!reaches_resources<QZCA_PARAM_RES_GROUP_CS>);
static_assert(!reaches_resource_groups<QZCA_PARAM_RESPONSE_CS>);

using ResourceList = ListRef<Ref<QZCA_PARAM_RESOURCE_CS>>;
using GroupList = ListRef<Ref<QZCA_PARAM_RES_GROUP_CS>>;

// Builds a record in memory filled with 0x01 bytes and without value-initialisation, so a
// field that its record leaves uninitialised reads as nonzero (a bool as true) instead of a
// lucky zero.
template <class R>
class InDirtyMemory {
 public:
  // The order matters: the bytes must be filled before the record is constructed on top of them,
  // or the fill would overwrite live strings and handles.
  InDirtyMemory() {
    // A uint32_t left without an initialiser would show up as 0x01010101 rather than 0. The byte 1
    // is also what a true bool holds, so a forgotten flag reads as true.
    std::memset(storage_, 0x01, sizeof(storage_));
    // There are no parentheses after R on purpose. For a record whose constructor is defaulted in
    // the class, `R()` would zero the whole object first and hide a missing initialiser, while
    // plain `R` runs only the initialisers that the record declares.
    record_ = new (storage_) R;
  }
  // The record lives inside storage_, so it must not be passed to delete. Calling the destructor
  // by hand releases its strings, lists and references, which the byte array would not do when it
  // goes away.
  ~InDirtyMemory() { record_->~R(); }
  // A copy would carry a record_ pointing into the other object's storage, and both destructors
  // would then destroy the same record.
  InDirtyMemory(const InDirtyMemory&) = delete;
  InDirtyMemory& operator=(const InDirtyMemory&) = delete;

  // Both operators give access to the record inside the buffer, so a reference taken here is valid
  // only while this holder lives.
  R& operator*() { return *record_; }
  R* operator->() { return record_; }

 private:
  // Placement new needs memory that is large enough and aligned for R; a plain unsigned char array
  // promises only the alignment of a byte.
  alignas(R) unsigned char storage_[sizeof(R)];
  // Set from the result of placement new, after the fill, and used for all access, so storage_
  // itself is never cast to R.
  R* record_;
};

// Uses EXPECT rather than ASSERT, so one run reports each of the three fields that is wrong. It
// also serves the skills held inside the state, context and response records.
void expect_fresh(const QZCA_PARAM_SKILL_CS& s) {
  EXPECT_TRUE(s.name.is_absent());
  EXPECT_TRUE(s.id.is_absent());
  EXPECT_EQ(s.type, 0);
}

// The braces fill the skill in the order name, id, type. Two of the three are texts, so a swapped
// pair would still compile.
QZCA_PARAM_SKILL_CS skill(const char16_t* name, const char16_t* id, int32_t type) {
  return QZCA_PARAM_SKILL_CS{name, id, type};
}

// Builds new Strings from the literals for the comparison, so what has to match is the text and
// not the handle that was stored.
void expect_skill(const QZCA_PARAM_SKILL_CS& s, const char16_t* name, const char16_t* id,
                  int32_t type) {
  EXPECT_EQ(s.name, String(name));
  EXPECT_EQ(s.id, String(id));
  EXPECT_EQ(s.type, type);
}

// The `{}` asks for value-initialisation, so this covers only a skill made that way. Skills that
// are default-initialised as members over nonzero memory are checked by the record tests below.
TEST(FreshRecord, SkillHasAbsentStringsAndTypeZero) { expect_fresh(QZCA_PARAM_SKILL_CS{}); }

TEST(FreshRecord, VoiceIdIsAbsent) {
  InDirtyMemory<VOICE_ID_CS> r;
  EXPECT_TRUE(r->Get().is_absent());
}

TEST(FreshRecord, State) {
  InDirtyMemory<QZCA_PARAM_STATE_CS> r;
  expect_fresh(r->Getskill_info());
  EXPECT_EQ(r->Getplay_state(), 0u);
  EXPECT_EQ(r->Getavailability(), 0u);
  EXPECT_TRUE(r->Getplay_id().is_absent());
  EXPECT_TRUE(r->Getplay_content().is_absent());
  EXPECT_EQ(r->Getplay_offset(), 0u);
  EXPECT_EQ(r->Getplay_mode(), 0u);
  EXPECT_EQ(r->Getresource_type(), 0u);
  EXPECT_TRUE(r->Getresource_name().is_absent());
  EXPECT_TRUE(r->Getperformer().is_absent());
  EXPECT_TRUE(r->Getcollection().is_absent());
  EXPECT_TRUE(r->Getcover_url().is_absent());
  EXPECT_EQ(r->Getvolume(), 0);
  EXPECT_EQ(r->Getbrightness(), 0);
}

TEST(FreshRecord, Context) {
  InDirtyMemory<QZCA_PARAM_CONTEXT_CS> r;
  EXPECT_TRUE(r->Getid().is_absent());
  EXPECT_EQ(r->Getspeak_timeout(), 0u);
  EXPECT_EQ(r->Getsilent_timeout(), 0u);
  EXPECT_FALSE(r->Getvoice_request_begin());
  EXPECT_FALSE(r->Getvoice_request_end());
  // Compares with the value 0 instead of an enumerator, so the test does not depend on whether the
  // enumeration has a name for zero. Initialising from `{0}` is allowed because the enumeration
  // has a fixed underlying type.
  EXPECT_EQ(r->Getwakeup_profile(), QZCA_WAKEUP_PROFILE_CS{0});
  EXPECT_EQ(r->Getwakeup_type(), QZCA_WAKEUP_TYPE_CS{0});
  EXPECT_TRUE(r->Getwakeup_word().is_absent());
  EXPECT_EQ(r->Getrequest_param(), 0u);
  EXPECT_EQ(r->Getlocal_tts_version(), 0);
  expect_fresh(r->Getskill_info());
}

TEST(FreshRecord, Resource) {
  InDirtyMemory<QZCA_PARAM_RESOURCE_CS> r;
  EXPECT_EQ(r->Getformat(), QZCA_RESOURCE_FORMAT_CS{0});
  EXPECT_TRUE(r->Getid().is_absent());
  EXPECT_TRUE(r->Getcontent().is_absent());
  EXPECT_EQ(r->Getplay_count(), 0);
  EXPECT_EQ(r->Getoffset(), 0u);
  EXPECT_TRUE(r->Getextend_buffer().is_absent());
}

TEST(FreshRecord, GroupHasAnEmptyResourceList) {
  InDirtyMemory<QZCA_PARAM_RES_GROUP_CS> r;
  // ASSERT ends the test here if the list is missing; with EXPECT the next line would go on to
  // dereference a null handle.
  ASSERT_NE(r->GetResource(), nullptr);
  EXPECT_EQ(r->GetResource()->count(), 0);
  EXPECT_EQ(r->GetResourceSize(), 0u);
}

// Compares the handles, not the contents, as both lists are empty. If the constructor handed out
// one common list, a resource added to one group would appear in every other.
TEST(FreshRecord, EachGroupHasItsOwnList) {
  QZCA_PARAM_RES_GROUP_CS a;
  QZCA_PARAM_RES_GROUP_CS b;
  EXPECT_NE(a.GetResource(), b.GetResource());
}

TEST(FreshRecord, AudioData) {
  InDirtyMemory<QZCA_PARAM_AUDIO_DATA_CS> r;
  EXPECT_TRUE(r->Getid().is_absent());
  EXPECT_EQ(r->Getseq(), 0u);
  EXPECT_EQ(r->Getis_end(), 0u);
  EXPECT_EQ(r->Getpcm_sample_rate(), 0u);
  EXPECT_EQ(r->Getsample_rate(), 0u);
  EXPECT_EQ(r->Getchannel(), 0u);
  EXPECT_EQ(r->Getformat(), QZCA_AUDIO_DATA_FORMAT_CS{0});
  // Unlike the list fields, which start as empty lists, the audio array starts as null, so a
  // reader has to test it before asking for its length.
  EXPECT_EQ(r->Getraw_data(), nullptr);
  EXPECT_EQ(r->Getraw_data_len(), 0u);
}

TEST(FreshRecord, ResponseHasAnEmptyGroupListAndNoContext) {
  InDirtyMemory<QZCA_PARAM_RESPONSE_CS> r;
  expect_fresh(r->GetSkillInfo());
  expect_fresh(r->GetLastSkillInfo());
  EXPECT_EQ(r->GetErrorCode(), 0);
  EXPECT_TRUE(r->GetVoiceId().is_absent());
  // Null here, while the group list below is present: the constructor creates only the list.
  EXPECT_EQ(r->Getcontext(), nullptr);
  EXPECT_TRUE(r->Getrequest_text().is_absent());
  EXPECT_EQ(r->Getresponse_type(), 0u);
  EXPECT_TRUE(r->Getresponse_data().is_absent());
  EXPECT_TRUE(r->Getintent_info().is_absent());
  EXPECT_EQ(r->Getresource_groups_size(), 0u);
  ASSERT_NE(r->Getresource_groups(), nullptr);
  EXPECT_EQ(r->Getresource_groups()->count(), 0);
  EXPECT_FALSE(r->Gethas_more_playlist());
  EXPECT_FALSE(r->Gethas_history_playlist());
  EXPECT_FALSE(r->Getis_recovery());
  EXPECT_FALSE(r->Getis_notify());
  EXPECT_EQ(r->Getwakeup_flag(), 0u);
  EXPECT_EQ(r->Getplay_behavior(), QZCA_PLAYLIST_ACTION_CS{0});
  EXPECT_EQ(r->Getresource_list_type(), 0);
  EXPECT_TRUE(r->Getrsp_text().is_absent());
  EXPECT_EQ(r->Getcontrol_id(), 0u);
  EXPECT_TRUE(r->Getcontrol_value().is_absent());
  EXPECT_FALSE(r->Gethas_more_playlist_up());
}

TEST(FreshRecord, Binder) {
  InDirtyMemory<QZ_BINDER_INFO_CS> r;
  EXPECT_TRUE(r->Getuser_name().is_absent());
  EXPECT_TRUE(r->Getnick_name().is_absent());
  EXPECT_EQ(r->Getgender(), 0);
  EXPECT_TRUE(r->Gethead_url().is_absent());
  EXPECT_EQ(r->Gettype(), 0);
  EXPECT_TRUE(r->Getremark().is_absent());
}

TEST(FreshRecord, LogReport) {
  InDirtyMemory<QZ_LOG_REPORT_CS> r;
  EXPECT_TRUE(r->Getvoice_id().is_absent());
  EXPECT_TRUE(r->Getlog_data().is_absent());
  EXPECT_TRUE(r->Getevent().is_absent());
  EXPECT_EQ(r->Gettime_stamp_ms(), 0u);
}

TEST(FreshRecord, DeviceProfile) {
  InDirtyMemory<QZ_DEVICE_PROFILE_CS> r;
  EXPECT_TRUE(r->Getdefault_device_name().is_absent());
  EXPECT_TRUE(r->Getdefault_head_url().is_absent());
  EXPECT_TRUE(r->Getdevice_name().is_absent());
  EXPECT_TRUE(r->Gethead_url().is_absent());
}

// Each accessor test sets every field to a value of its own before reading any back, so a
// setter that writes its neighbour's field, or a field too narrow for its value, shows.
// Unsigned fields get values above the signed range, signed ones negative values, 64-bit
// fields values above 32 bits.
constexpr uint64_t kWide = 0x1'2345'6789ull;

// Storing an absent String is a real store: it replaces \"id-1\" rather than leaving the old id in
// place.
TEST(RecordAccessors, VoiceId) {
  VOICE_ID_CS r;
  r.Set(u"id-1");
  EXPECT_EQ(r.Get(), String(u"id-1"));
  r.Set(String());
  EXPECT_TRUE(r.Get().is_absent());
}

TEST(RecordAccessors, State) {
  QZCA_PARAM_STATE_CS r;
  r.Setskill_info(skill(u"sk", u"sk-id", -3));
  // 0x80000001 is 2147483649, one more than a signed 32-bit field can hold as a positive number.
  // The unsigned fields of this record get endings 1 to 4, so a value found in the wrong field
  // also tells which setter put it there.
  r.Setplay_state(0x8000'0001u);
  r.Setavailability(0x8000'0002u);
  r.Setplay_id(u"play-id");
  r.Setplay_content(u"content");
  // Cut to 32 bits, 0x123456789 would come back as 0x23456789, so the comparison fails if the
  // field or either accessor is narrower than 64 bits.
  r.Setplay_offset(kWide);
  r.Setplay_mode(0x8000'0003u);
  r.Setresource_type(0x8000'0004u);
  r.Setresource_name(u"name");
  r.Setperformer(u"performer");
  r.Setcollection(u"collection");
  r.Setcover_url(u"cover");
  r.Setvolume(-5);
  r.Setbrightness(-6);

  // Reading starts only after the last set. Checking each field straight after its own setter
  // would miss a later setter that overwrites it.
  expect_skill(r.Getskill_info(), u"sk", u"sk-id", -3);
  EXPECT_EQ(r.Getplay_state(), 0x8000'0001u);
  EXPECT_EQ(r.Getavailability(), 0x8000'0002u);
  EXPECT_EQ(r.Getplay_id(), String(u"play-id"));
  EXPECT_EQ(r.Getplay_content(), String(u"content"));
  EXPECT_EQ(r.Getplay_offset(), kWide);
  EXPECT_EQ(r.Getplay_mode(), 0x8000'0003u);
  EXPECT_EQ(r.Getresource_type(), 0x8000'0004u);
  EXPECT_EQ(r.Getresource_name(), String(u"name"));
  EXPECT_EQ(r.Getperformer(), String(u"performer"));
  EXPECT_EQ(r.Getcollection(), String(u"collection"));
  EXPECT_EQ(r.Getcover_url(), String(u"cover"));
  EXPECT_EQ(r.Getvolume(), -5);
  EXPECT_EQ(r.Getbrightness(), -6);
}

TEST(RecordAccessors, Context) {
  QZCA_PARAM_CONTEXT_CS r;
  r.Setid(u"ctx");
  r.Setspeak_timeout(0x8000'0001u);
  r.Setsilent_timeout(0x8000'0002u);
  // Two flags cannot both have a value of their own across the record, so they are set to opposite
  // values. If the setter for the end flag wrote the begin flag, begin would turn false and fail
  // its check.
  r.Setvoice_request_begin(true);
  r.Setvoice_request_end(false);
  r.Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  r.Setwakeup_type(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_free);
  r.Setwakeup_word(u"wake");
  r.Setrequest_param(kWide);
  r.Setlocal_tts_version(-7);
  r.Setskill_info(skill(u"sk", u"sk-id", 4));

  EXPECT_EQ(r.Getid(), String(u"ctx"));
  EXPECT_EQ(r.Getspeak_timeout(), 0x8000'0001u);
  EXPECT_EQ(r.Getsilent_timeout(), 0x8000'0002u);
  EXPECT_TRUE(r.Getvoice_request_begin());
  EXPECT_FALSE(r.Getvoice_request_end());
  // Second pass with the values exchanged. The end flag was false from construction, so the first
  // pass could not tell a working setter from one that does nothing.
  r.Setvoice_request_end(true);
  r.Setvoice_request_begin(false);
  EXPECT_FALSE(r.Getvoice_request_begin());
  EXPECT_TRUE(r.Getvoice_request_end());
  EXPECT_EQ(r.Getwakeup_profile(), QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  EXPECT_EQ(r.Getwakeup_type(), QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_free);
  EXPECT_EQ(r.Getwakeup_word(), String(u"wake"));
  EXPECT_EQ(r.Getrequest_param(), kWide);
  EXPECT_EQ(r.Getlocal_tts_version(), -7);
  expect_skill(r.Getskill_info(), u"sk", u"sk-id", 4);
}

TEST(RecordAccessors, Resource) {
  QZCA_PARAM_RESOURCE_CS r;
  r.Setformat(QZCA_RESOURCE_FORMAT_CS::qzca_resource_local);
  r.Setid(u"res");
  r.Setcontent(u"content");
  r.Setplay_count(-2);
  r.Setoffset(0x8000'0001u);
  r.Setextend_buffer(u"extra");

  EXPECT_EQ(r.Getformat(), QZCA_RESOURCE_FORMAT_CS::qzca_resource_local);
  EXPECT_EQ(r.Getid(), String(u"res"));
  EXPECT_EQ(r.Getcontent(), String(u"content"));
  EXPECT_EQ(r.Getplay_count(), -2);
  EXPECT_EQ(r.Getoffset(), 0x8000'0001u);
  EXPECT_EQ(r.Getextend_buffer(), String(u"extra"));
}

// The list is shared with the caller, in contrast to skills and audio bytes, which are copied.
TEST(RecordAccessors, GroupStoresTheListHandleItself) {
  QZCA_PARAM_RES_GROUP_CS r;
  ResourceList list = make_list<Ref<QZCA_PARAM_RESOURCE_CS>>();
  r.SetResource(list);
  r.SetResourceSize(0x8000'0001u);
  EXPECT_EQ(r.GetResource(), list);
  EXPECT_EQ(r.GetResourceSize(), 0x8000'0001u);

  // Added through the caller's own handle after the set; the record's count goes from 0 to 1
  // because both handles name one list.
  list->add(std::make_shared<QZCA_PARAM_RESOURCE_CS>());
  EXPECT_EQ(r.GetResource()->count(), 1);
  // Null is accepted and read back as null, so the list is sure to be present only until someone
  // replaces it. Code that reads a group it did not build has to allow for that.
  r.SetResource(nullptr);
  EXPECT_EQ(r.GetResource(), nullptr);
}

TEST(RecordAccessors, AudioData) {
  QZCA_PARAM_AUDIO_DATA_CS r;
  r.Setid(u"chunk");
  r.Setseq(0x8000'0001u);
  r.Setis_end(0x8000'0002u);
  r.Setpcm_sample_rate(0x8000'0003u);
  r.Setsample_rate(0x8000'0004u);
  r.Setchannel(0x8000'0005u);
  r.Setformat(QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_opus);
  // Two bytes are stored while the length field below gets 0x80000006. The mismatch is deliberate:
  // the record neither derives one from the other nor compares them.
  r.Setraw_data(std::make_shared<ByteArray>(std::vector<uint8_t>{1, 2}));
  r.Setraw_data_len(0x8000'0006u);

  EXPECT_EQ(r.Getid(), String(u"chunk"));
  EXPECT_EQ(r.Getseq(), 0x8000'0001u);
  EXPECT_EQ(r.Getis_end(), 0x8000'0002u);
  EXPECT_EQ(r.Getpcm_sample_rate(), 0x8000'0003u);
  EXPECT_EQ(r.Getsample_rate(), 0x8000'0004u);
  EXPECT_EQ(r.Getchannel(), 0x8000'0005u);
  EXPECT_EQ(r.Getformat(), QZCA_AUDIO_DATA_FORMAT_CS::qzca_audio_data_opus);
  ASSERT_NE(r.Getraw_data(), nullptr);
  EXPECT_EQ(r.Getraw_data()->length(), 2u);
  EXPECT_EQ(r.Getraw_data_len(), 0x8000'0006u);
}

TEST(RecordAccessors, Response) {
  QZCA_PARAM_RESPONSE_CS r;
  // The context and the list are kept in local variables so that the checks below can compare
  // handles and prove that the same objects come back.
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  GroupList groups = make_list<Ref<QZCA_PARAM_RES_GROUP_CS>>();
  r.SetSkillInfo(skill(u"now", u"now-id", 1));
  r.SetLastSkillInfo(skill(u"last", u"last-id", 2));
  r.SetErrorCode(-3);
  r.SetVoiceId(u"voice");
  r.Setcontext(context);
  r.Setrequest_text(u"request");
  r.Setresponse_type(0x8000'0001u);
  r.Setresponse_data(u"data");
  r.Setintent_info(u"intent");
  r.Setresource_groups_size(0x8000'0002u);
  r.Setresource_groups(groups);
  // Neighbouring flags alternate between true and false in the order they are set, so a setter
  // that hits the flag next to its own changes a value that is checked below.
  r.Sethas_more_playlist(true);
  r.Sethas_history_playlist(false);
  r.Setis_recovery(true);
  r.Setis_notify(false);
  r.Setwakeup_flag(0x8000'0003u);
  r.Setplay_behavior(QZCA_PLAYLIST_ACTION_CS::qzca_playlist_remove);
  r.Setresource_list_type(-4);
  r.Setrsp_text(u"rsp");
  r.Setcontrol_id(0x8000'0004u);
  r.Setcontrol_value(u"control");
  r.Sethas_more_playlist_up(true);

  // The two skills differ in name, id and type, so an accessor that reaches the other skill fails
  // on all three.
  expect_skill(r.GetSkillInfo(), u"now", u"now-id", 1);
  expect_skill(r.GetLastSkillInfo(), u"last", u"last-id", 2);
  EXPECT_EQ(r.GetErrorCode(), -3);
  EXPECT_EQ(r.GetVoiceId(), String(u"voice"));
  EXPECT_EQ(r.Getcontext(), context);
  EXPECT_EQ(r.Getrequest_text(), String(u"request"));
  EXPECT_EQ(r.Getresponse_type(), 0x8000'0001u);
  EXPECT_EQ(r.Getresponse_data(), String(u"data"));
  EXPECT_EQ(r.Getintent_info(), String(u"intent"));
  EXPECT_EQ(r.Getresource_groups_size(), 0x8000'0002u);
  EXPECT_EQ(r.Getresource_groups(), groups);
  EXPECT_TRUE(r.Gethas_more_playlist());
  EXPECT_FALSE(r.Gethas_history_playlist());
  EXPECT_TRUE(r.Getis_recovery());
  EXPECT_FALSE(r.Getis_notify());
  EXPECT_EQ(r.Getwakeup_flag(), 0x8000'0003u);
  EXPECT_EQ(r.Getplay_behavior(), QZCA_PLAYLIST_ACTION_CS::qzca_playlist_remove);
  EXPECT_EQ(r.Getresource_list_type(), -4);
  EXPECT_EQ(r.Getrsp_text(), String(u"rsp"));
  EXPECT_EQ(r.Getcontrol_id(), 0x8000'0004u);
  EXPECT_EQ(r.Getcontrol_value(), String(u"control"));
  EXPECT_TRUE(r.Gethas_more_playlist_up());

  // The flags the first pass left false, the other way round.
  r.Sethas_more_playlist(false);
  r.Sethas_history_playlist(true);
  r.Setis_recovery(false);
  r.Setis_notify(true);
  r.Sethas_more_playlist_up(false);
  // With this pass each of the five flags has been read back both as true and as false, which
  // rules out a setter that ignores its argument.
  EXPECT_FALSE(r.Gethas_more_playlist());
  EXPECT_TRUE(r.Gethas_history_playlist());
  EXPECT_FALSE(r.Getis_recovery());
  EXPECT_TRUE(r.Getis_notify());
  EXPECT_FALSE(r.Gethas_more_playlist_up());
}

TEST(RecordAccessors, Binder) {
  QZ_BINDER_INFO_CS r;
  r.Setuser_name(u"user");
  r.Setnick_name(u"nick");
  r.Setgender(-1);
  r.Sethead_url(u"head");
  r.Settype(-2);
  r.Setremark(u"remark");

  EXPECT_EQ(r.Getuser_name(), String(u"user"));
  EXPECT_EQ(r.Getnick_name(), String(u"nick"));
  EXPECT_EQ(r.Getgender(), -1);
  EXPECT_EQ(r.Gethead_url(), String(u"head"));
  EXPECT_EQ(r.Gettype(), -2);
  EXPECT_EQ(r.Getremark(), String(u"remark"));
}

// Calls the setter by its unusual spelling, so renaming it to match the getter breaks the build
// here instead of in host code.
TEST(RecordAccessors, LogReportSetterHasASingleT) {
  QZ_LOG_REPORT_CS r;
  r.Setvoice_id(u"voice");
  r.Setlog_data(u"log");
  r.Setevent(u"event");
  r.Setime_stamp_ms(kWide);

  EXPECT_EQ(r.Getvoice_id(), String(u"voice"));
  EXPECT_EQ(r.Getlog_data(), String(u"log"));
  EXPECT_EQ(r.Getevent(), String(u"event"));
  EXPECT_EQ(r.Gettime_stamp_ms(), kWide);
}

// The default name and picture sit beside fields of the same type for the current ones, and the
// compiler cannot catch a mix-up; the four different texts can.
TEST(RecordAccessors, DeviceProfile) {
  QZ_DEVICE_PROFILE_CS r;
  r.Setdefault_device_name(u"default-name");
  r.Setdefault_head_url(u"default-head");
  r.Setdevice_name(u"name");
  r.Sethead_url(u"head");

  EXPECT_EQ(r.Getdefault_device_name(), String(u"default-name"));
  EXPECT_EQ(r.Getdefault_head_url(), String(u"default-head"));
  EXPECT_EQ(r.Getdevice_name(), String(u"name"));
  EXPECT_EQ(r.Gethead_url(), String(u"head"));
}

// A text of length zero is present, while a default-built String is absent. The record must keep
// the difference, so a setter may not turn one into the other.
TEST(RecordAccessors, EmptyAndAbsentStringsStayApart) {
  QZ_DEVICE_PROFILE_CS r;
  r.Setdevice_name(u"");
  EXPECT_FALSE(r.Getdevice_name().is_absent());
  EXPECT_TRUE(r.Getdevice_name().empty());
  r.Setdevice_name(String());
  EXPECT_TRUE(r.Getdevice_name().is_absent());
}

// Enumeration fields hold any 32-bit value and give it back unchanged.
TEST(RecordAccessors, UnnamedEnumerationValuesPassThrough) {
  // The name is there only to be printed when a check fails, as the loop would otherwise not show
  // which value was being tried.
  struct Case {
    const char* name;
    int32_t value;
  };
  const Case cases[] = {
      {"the gap before remove", 5}, {"between remind and local", 50},
      {"past unknown", 100},        {"negative", -1},
      {"int32 min", INT32_MIN},     {"int32 max", INT32_MAX},
  };
  // New records are built on each round, so a value left over from the round before cannot make a
  // check pass.
  for (const Case& c : cases) {
    QZCA_PARAM_RESPONSE_CS response;
    // A cast to an enumeration with a fixed underlying type is valid even where no enumerator has
    // that value. A setter that clamped or mapped unknown values to a default would fail on the
    // comparison below.
    response.Setplay_behavior(static_cast<QZCA_PLAYLIST_ACTION_CS>(c.value));
    EXPECT_EQ(static_cast<int32_t>(response.Getplay_behavior()), c.value) << c.name;

    QZCA_PARAM_RESOURCE_CS resource;
    resource.Setformat(static_cast<QZCA_RESOURCE_FORMAT_CS>(c.value));
    EXPECT_EQ(static_cast<int32_t>(resource.Getformat()), c.value) << c.name;

    QZCA_PARAM_CONTEXT_CS context;
    context.Setwakeup_profile(static_cast<QZCA_WAKEUP_PROFILE_CS>(c.value));
    context.Setwakeup_type(static_cast<QZCA_WAKEUP_TYPE_CS>(c.value));
    EXPECT_EQ(static_cast<int32_t>(context.Getwakeup_profile()), c.value) << c.name;
    EXPECT_EQ(static_cast<int32_t>(context.Getwakeup_type()), c.value) << c.name;

    QZCA_PARAM_AUDIO_DATA_CS audio;
    audio.Setformat(static_cast<QZCA_AUDIO_DATA_FORMAT_CS>(c.value));
    EXPECT_EQ(static_cast<int32_t>(audio.Getformat()), c.value) << c.name;
  }
}

// Follows the count through three changes: it is set to 3 over an empty list, stays 3 when the
// list grows to two entries, and stays 3 when the list is replaced. Loops over a group should
// therefore take their bound from the list.
TEST(RecordCounts, GroupCountIsNotTiedToItsList) {
  QZCA_PARAM_RES_GROUP_CS group;
  group.SetResourceSize(3);
  EXPECT_EQ(group.GetResource()->count(), 0);

  group.GetResource()->add(std::make_shared<QZCA_PARAM_RESOURCE_CS>());
  group.GetResource()->add(std::make_shared<QZCA_PARAM_RESOURCE_CS>());
  EXPECT_EQ(group.GetResourceSize(), 3u);
  group.SetResource(make_list<Ref<QZCA_PARAM_RESOURCE_CS>>());
  EXPECT_EQ(group.GetResourceSize(), 3u);
}

TEST(RecordCounts, ResponseCountIsNotTiedToItsList) {
  QZCA_PARAM_RESPONSE_CS response;
  response.Setresource_groups_size(3);
  EXPECT_EQ(response.Getresource_groups()->count(), 0);

  response.Getresource_groups()->add(std::make_shared<QZCA_PARAM_RES_GROUP_CS>());
  EXPECT_EQ(response.Getresource_groups_size(), 3u);
  // Even removing the list altogether leaves the count at 3, so a nonzero count does not prove
  // that there is a list to read.
  response.Setresource_groups(nullptr);
  EXPECT_EQ(response.Getresource_groups_size(), 3u);
}

// Every skill-valued pair copies in and copies out.
struct SkillPair {
  // Printed with each failed check, to tell which of the four pairs was being tried.
  const char* name;
  // std::function hides which record the accessor belongs to, so a single loop can run the same
  // checks over three different record types.
  std::function<QZCA_PARAM_SKILL_CS()> get;
  std::function<void(QZCA_PARAM_SKILL_CS)> set;
};

// GoogleTest builds a new fixture for each test, so every test starts with three fresh records.
class SkillCopies : public ::testing::Test {
 protected:
  // The lambdas capture `this` and act on the fixture's own records, so the returned pairs must
  // not outlive the fixture. A new skill-valued accessor pair needs a row here to be covered by
  // both loops below.
  std::vector<SkillPair> pairs() {
    return {
        {"state skill_info", [this] { return state_.Getskill_info(); },
         [this](QZCA_PARAM_SKILL_CS s) { state_.Setskill_info(s); }},
        {"context skill_info", [this] { return context_.Getskill_info(); },
         [this](QZCA_PARAM_SKILL_CS s) { context_.Setskill_info(s); }},
        {"response skill_info", [this] { return response_.GetSkillInfo(); },
         [this](QZCA_PARAM_SKILL_CS s) { response_.SetSkillInfo(s); }},
        {"response last_skill_info", [this] { return response_.GetLastSkillInfo(); },
         [this](QZCA_PARAM_SKILL_CS s) { response_.SetLastSkillInfo(s); }},
    };
  }

  QZCA_PARAM_STATE_CS state_;
  QZCA_PARAM_CONTEXT_CS context_;
  QZCA_PARAM_RESPONSE_CS response_;
};

TEST_F(SkillCopies, ChangingTheReturnedCopyLeavesTheRecord) {
  // The vector is a temporary, but the range-based for keeps it alive for the whole loop, so the
  // reference p stays valid.
  for (const SkillPair& p : pairs()) {
    p.set(skill(u"music", u"m-1", 7));
    // Were the getter to expose the stored skill, the three edits that follow would reach the
    // record, and the fresh read into `now` would show \"changed\", an absent id and 8 instead of
    // \"music\", \"m-1\" and 7.
    QZCA_PARAM_SKILL_CS copy = p.get();
    copy.name = u"changed";
    copy.id = String();
    copy.type = 8;
    const QZCA_PARAM_SKILL_CS now = p.get();
    EXPECT_EQ(now.name, String(u"music")) << p.name;
    EXPECT_EQ(now.id, String(u"m-1")) << p.name;
    EXPECT_EQ(now.type, 7) << p.name;

    // Writing the edited copy back is what changes the record. The absent id must replace \"m-1\"
    // too, so a setter that skipped absent texts would fail here.
    p.set(copy);
    EXPECT_EQ(p.get().name, String(u"changed")) << p.name;
    EXPECT_TRUE(p.get().id.is_absent()) << p.name;
    EXPECT_EQ(p.get().type, 8) << p.name;
  }
}

TEST_F(SkillCopies, ChangingTheArgumentAfterSetLeavesTheRecord) {
  for (const SkillPair& p : pairs()) {
    QZCA_PARAM_SKILL_CS s = skill(u"weather", u"w-1", 3);
    // Passed as a named variable, so the by-value parameter is copied and s keeps its own contents
    // for the edits that follow.
    p.set(s);
    s.name = u"other";
    s.type = 4;
    EXPECT_EQ(p.get().name, String(u"weather")) << p.name;
    EXPECT_EQ(p.get().type, 3) << p.name;
  }
}

TEST_F(SkillCopies, TheTwoResponseSkillsAreSeparate) {
  response_.SetSkillInfo(skill(u"now", u"n", 1));
  response_.SetLastSkillInfo(skill(u"last", u"l", 2));
  // Read after both setters have run: if the two pairs shared one field, this would already give
  // \"last\".
  EXPECT_EQ(response_.GetSkillInfo().name, String(u"now"));
  EXPECT_EQ(response_.GetLastSkillInfo().name, String(u"last"));
}

class RawData : public ::testing::Test {
 protected:
  // Each call makes a new array and hands over the only reference, so a test that wants to change
  // the bytes afterwards has to keep the handle.
  ByteArrayRef bytes(std::vector<uint8_t> b) { return std::make_shared<ByteArray>(std::move(b)); }

  QZCA_PARAM_AUDIO_DATA_CS audio_;
};

TEST_F(RawData, SetCopiesEveryByteInOrder) {
  // The 0 in the middle would end a copy that treated the data as a C string, and 255 is the
  // largest byte value.
  ByteArrayRef a = bytes({1, 2, 3, 0, 255});
  audio_.Setraw_data(a);
  ByteArrayRef stored = audio_.Getraw_data();
  ASSERT_NE(stored, nullptr);
  // Compares addresses: equal contents in the same object would mean that the caller's array had
  // been stored instead of a copy.
  EXPECT_NE(stored, a);
  // Must hold before the loop, which takes its bound from `a` but indexes both arrays.
  ASSERT_EQ(stored->length(), a->length());
  for (size_t i = 0; i < a->length(); ++i) EXPECT_EQ(stored->at(i), a->at(i)) << "byte " << i;
}

TEST_F(RawData, ChangingTheArgumentAfterSetLeavesTheRecord) {
  ByteArrayRef a = bytes({1, 2, 3});
  audio_.Setraw_data(a);
  a->at(0) = 9;
  EXPECT_EQ(audio_.Getraw_data()->at(0), 1);
}

// The copy is made only on the way in. Whoever calls the getter can change the record's bytes
// through the result, so a caller who needs a private copy has to make one.
TEST_F(RawData, GetReturnsTheStoredArrayItself) {
  audio_.Setraw_data(bytes({1, 2, 3}));
  audio_.Getraw_data()->at(1) = 7;
  EXPECT_EQ(audio_.Getraw_data()->at(1), 7);
  EXPECT_EQ(audio_.Getraw_data(), audio_.Getraw_data());
}

// The length stays 42 although three bytes are stored; a caller who fills a chunk has to set both
// fields.
TEST_F(RawData, SetLeavesTheLengthField) {
  audio_.Setraw_data_len(42);
  audio_.Setraw_data(bytes({1, 2, 3}));
  EXPECT_EQ(audio_.Getraw_data_len(), 42u);
}

// An empty array is still a non-null handle, so it takes the copying branch of the setter and
// comes back with length 0 rather than as null.
TEST_F(RawData, EmptyArrayIsStoredAsAnEmptyCopy) {
  audio_.Setraw_data(bytes({}));
  ASSERT_NE(audio_.Getraw_data(), nullptr);
  EXPECT_EQ(audio_.Getraw_data()->length(), 0u);
}

// An absent array has no length to copy; the record stores absent, replacing what it held.
TEST_F(RawData, AbsentArrayIsStoredAbsent) {
  // Gives the record something to lose: without this store the field would be null from
  // construction, and the test would pass even if the setter ignored null.
  audio_.Setraw_data(bytes({1}));
  audio_.Setraw_data(nullptr);
  EXPECT_EQ(audio_.Getraw_data(), nullptr);
}

TEST(ResponseContext, StoresTheContextHandleItself) {
  QZCA_PARAM_RESPONSE_CS response;
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  response.Setcontext(context);
  // The id is changed through the caller's handle after the set and is seen through the response,
  // so a context must not be reused for another response while the first is still being read.
  context->Setid(u"later");
  EXPECT_EQ(response.Getcontext()->Getid(), String(u"later"));
  // Null clears the reference and brings the response back to its state at construction, so
  // readers have to check the context before using it.
  response.Setcontext(nullptr);
  EXPECT_EQ(response.Getcontext(), nullptr);
}

}  // namespace
}  // namespace corvane
