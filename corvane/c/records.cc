// The host records and lists of the C interface: create, retain and release for each kind,
// and one get/set pair per field that calls the record's own Get/Set pair. Each kind of field
// (a number, a flag or an enumeration; a string; a skill value; a shared record or list) has
// one pair of templates below, and the macros only stamp out the C names.
#include <type_traits>

#include "corvane/c/handles.h"

namespace corvane::c {
namespace {

// Numbers cross as they are; flags as 0 and 1 (any nonzero value is true going in);
// enumerations as their int32_t values.
template <class To, class From>
To convert(From value) {
  // The bool target is tested first, so a flag set to 2 arrives as true, and a true flag is read
  // back as 1, not 2.
  if constexpr (std::is_same_v<To, bool>) {
    return value != 0;
  } else if constexpr (std::is_same_v<From, bool>) {
    return value ? 1 : 0;
  } else {
    // Also covers enumerations in both directions; the number is not checked against the named
    // enumerators.
    return static_cast<To>(value);
  }
}

// Makes a default-constructed object whose handle starts with one reference, the caller's to
// release.
template <class Handle>
int32_t create(Handle** out) {
  return guard([&] {
    // Checked before the handle is made: with nowhere to write its number, the new slot would stay
    // in the table with nobody able to release it.
    require(out);
    *out = new_handle<Handle>(std::make_shared<ObjectOf<Handle>>());
    return result::kOk;
  });
}

// CType comes from the C signature and Field from the getter, so convert() bridges the two without
// the macro rows naming the C++ type. The shared_ptr from object_of() lasts to the end of the
// statement, which keeps the object alive through the getter even if another thread releases the
// handle. On failure *out is left as it was.
template <class CType, class Handle, class Object, class Field>
int32_t get_value(CType* out, const Handle* handle, Field (Object::*getter)() const) {
  return guard([&] {
    require(out);
    *out = convert<CType>(((*object_of(handle)).*getter)());
    return result::kOk;
  });
}

// The type to convert to is deduced from the setter's parameter. A null handle needs no check
// here, since the table lookup refuses it with kMissingArgument.
template <class Handle, class Object, class Field, class CType>
int32_t set_value(Handle* handle, void (Object::*setter)(Field), CType value) {
  return guard([&] {
    ((*object_of(handle)).*setter)(convert<Field>(value));
    return result::kOk;
  });
}

// An absent string gives kOk with *out set to null, so callers must test the handle as well as the
// code. A present one gives a new handle on each call, to be released separately from the
// record's.
template <class Handle, class Object>
int32_t get_text(corvane_string** out, const Handle* handle, String (Object::*getter)() const) {
  return guard([&] {
    require(out);
    *out = string_out(((*object_of(handle)).*getter)());
    return result::kOk;
  });
}

// Unit selects the text_in() overload: uint16_t for UTF-16 units, char for UTF-8 bytes. A null
// text with length 0 or CORVANE_NUL_TERMINATED passes the absent string to the setter.
template <class Handle, class Object, class Unit>
int32_t set_text(Handle* handle, void (Object::*setter)(String), const Unit* text, size_t length) {
  return guard([&] {
    // Looked up before the text is converted, so a bad handle is reported ahead of a bad text: a
    // released handle with null text and length 5 gives kReleasedHandle, not kBadLength.
    const auto object = object_of(handle);
    ((*object).*setter)(text_in(text, length));
    return result::kOk;
  });
}

// The getter returns the skill by value and the new handle owns that copy. Changing its type
// through corvane_skill_set_type therefore leaves the record alone until the skill is passed back
// to the record's setter.
template <class Handle, class Object>
int32_t get_skill(corvane_skill** out, const Handle* handle,
                  QZCA_PARAM_SKILL_CS (Object::*getter)() const) {
  return guard([&] {
    require(out);
    *out = new_handle<corvane_skill>(
        std::make_shared<QZCA_PARAM_SKILL_CS>(((*object_of(handle)).*getter)()));
    return result::kOk;
  });
}

// The skill is required, so a null one gives kMissingArgument instead of clearing the field. The
// setter takes it by value, and later changes through the skill's handle do not reach the record.
template <class Handle, class Object>
int32_t set_skill(Handle* handle, void (Object::*setter)(QZCA_PARAM_SKILL_CS),
                  const corvane_skill* skill) {
  return guard([&] {
    // The record's handle is looked up first, so its failure is the one reported when both handles
    // are bad.
    const auto object = object_of(handle);
    ((*object).*setter)(*object_of(skill));
    return result::kOk;
  });
}

// A field that holds a shared record or list, whose handle kind is Out.
template <class Out, class Handle, class Object, class Field>
int32_t get_shared(Out** out, const Handle* handle, Field (Object::*getter)() const) {
  // Unlike a skill, the object is not copied: the new handle takes the very pointer the getter
  // returned. Each call adds a new handle, so two gets need two releases.
  return guard([&] {
    require(out);
    // Kept in a local so that the null test and the handle work on the result of one getter call.
    Field value = ((*object_of(handle)).*getter)();
    *out = value ? new_handle<Out>(std::move(value)) : nullptr;
    return result::kOk;
  });
}

template <class In, class Handle, class Object, class Field>
int32_t set_shared(Handle* handle, void (Object::*setter)(Field), In* value) {
  // Null is a valid value here and reaches the setter as a null pointer, while a non-null handle
  // of another kind is still refused with kWrongHandle. The setter receives a shared_ptr to the
  // object, so what it stores does not depend on the caller keeping the handle.
  return guard([&] {
    const auto object = object_of(handle);
    ((*object).*setter)(optional_object_of(value));
    return result::kOk;
  });
}

// Lists: Item is the handle kind of a record list's entries.
template <class Handle>
int32_t list_count(int32_t* out, const Handle* list) {
  return guard([&] {
    require(out);
    *out = object_of(list)->count();
    return result::kOk;
  });
}

template <class Handle>
int32_t list_clear(Handle* list) {
  // Handles given out earlier by list_item() hold their own reference on their entries, so they go
  // on working after the list is emptied.
  return guard([&] {
    object_of(list)->clear();
    return result::kOk;
  });
}

template <class Item, class Handle>
int32_t list_item(Item** out, const Handle* list, int32_t index) {
  return guard([&] {
    require(out);
    // An std::out_of_range thrown for a bad index leaves through guard() as kOutOfRange, with *out
    // untouched. A null entry is not a failure: it gives kOk and a null handle.
    const auto entry = object_of(list)->item(index);
    *out = entry ? new_handle<Item>(entry) : nullptr;
    return result::kOk;
  });
}

template <class Handle, class Item>
int32_t list_add(Handle* list, Item* item) {
  return guard([&] {
    const auto object = object_of(list);
    // A null item is added as a null entry, the counterpart of the null handle list_item() gives
    // for one.
    object->add(optional_object_of(item));
    return result::kOk;
  });
}

// Strings, as a handle of their own and as the entries of a string list.
template <class Unit>
int32_t create_text(corvane_string** out, const Unit* text, size_t length) {
  // A null text with length 0 makes the absent string, for which *out is null and the result kOk;
  // a null text with length 3 is refused with kBadLength. No handle is made in either case.
  return guard([&] {
    require(out);
    *out = string_out(text_in(text, length));
    return result::kOk;
  });
}

template <class Unit>
int32_t add_text(corvane_string_list* list, const Unit* text, size_t length) {
  return guard([&] {
    // The list is looked up before the text is converted, in the same order as set_text(), so a
    // bad list handle wins over a bad text.
    const auto object = object_of(list);
    object->add(text_in(text, length));
    return result::kOk;
  });
}

}  // namespace
}  // namespace corvane::c

using namespace corvane;
using namespace corvane::c;

// Pastes the record's name into both the function names and the handle type: voice_id gives
// corvane_voice_id_create() on a corvane_voice_id. The handle type needs a CORVANE_C_HANDLE entry
// in handles.h, because HandleOf has no general definition and a missing entry stops the build.
#define CORVANE_C_RECORD(rec)                                                             \
  int32_t corvane_##rec##_create(corvane_##rec** out) { return create(out); }             \
  int32_t corvane_##rec##_retain(corvane_##rec* handle) { return retain_handle(handle); } \
  int32_t corvane_##rec##_release(corvane_##rec* handle) { return release_handle(handle); }

// ctype is the type on the C side only; the record's own type is deduced from the getter and
// setter. The row for speak_timeout in context, for example, makes
// corvane_context_get_speak_timeout(uint32_t*, ...) and corvane_context_set_speak_timeout(...,
// uint32_t).
#define CORVANE_C_VALUE(rec, field, ctype, getter, setter)                       \
  int32_t corvane_##rec##_get_##field(ctype* out, const corvane_##rec* handle) { \
    return get_value(out, handle, &ObjectOf<corvane_##rec>::getter);             \
  }                                                                              \
  int32_t corvane_##rec##_set_##field(corvane_##rec* handle, ctype value) {      \
    return set_value(handle, &ObjectOf<corvane_##rec>::setter, value);           \
  }

// Makes one getter and two setters. Functions with C linkage cannot be overloaded, so the UTF-8
// setter needs a name of its own, while inside both call set_text() and the pointer type picks the
// conversion. length counts 16-bit units in the first setter and bytes in the second.
#define CORVANE_C_TEXT_NAMED(rec, get_name, set_name, getter, setter)                     \
  int32_t corvane_##rec##_##get_name(corvane_string** out, const corvane_##rec* handle) { \
    return get_text(out, handle, &ObjectOf<corvane_##rec>::getter);                       \
  }                                                                                       \
  int32_t corvane_##rec##_##set_name(corvane_##rec* handle, const uint16_t* value,        \
                                     size_t length) {                                     \
    return set_text(handle, &ObjectOf<corvane_##rec>::setter, value, length);             \
  }                                                                                       \
  int32_t corvane_##rec##_##set_name##_utf8(corvane_##rec* handle, const char* value,     \
                                            size_t length) {                              \
    return set_text(handle, &ObjectOf<corvane_##rec>::setter, value, length);             \
  }
// The usual naming: field id of context gives corvane_context_get_id, corvane_context_set_id and
// corvane_context_set_id_utf8. The longer macro is used directly where the names have no field
// part, as in corvane_voice_id_get.
#define CORVANE_C_TEXT(rec, field, getter, setter) \
  CORVANE_C_TEXT_NAMED(rec, get_##field, set_##field, getter, setter)

// The getter's result is a handle of its own, to be released by the caller; the setter only reads
// the skill, hence its const parameter.
#define CORVANE_C_SKILL(rec, field, getter, setter)                                        \
  int32_t corvane_##rec##_get_##field(corvane_skill** out, const corvane_##rec* handle) {  \
    return get_skill(out, handle, &ObjectOf<corvane_##rec>::getter);                       \
  }                                                                                        \
  int32_t corvane_##rec##_set_##field(corvane_##rec* handle, const corvane_skill* skill) { \
    return set_skill(handle, &ObjectOf<corvane_##rec>::setter, skill);                     \
  }

// out_handle types both directions, so the kind a getter gives out is the kind its setter accepts.
// For the context field of response that is corvane_context.
#define CORVANE_C_SHARED(rec, field, out_handle, getter, setter)                       \
  int32_t corvane_##rec##_get_##field(out_handle** out, const corvane_##rec* handle) { \
    return get_shared(out, handle, &ObjectOf<corvane_##rec>::getter);                  \
  }                                                                                    \
  int32_t corvane_##rec##_set_##field(corvane_##rec* handle, out_handle* value) {      \
    return set_shared(handle, &ObjectOf<corvane_##rec>::setter, value);                \
  }

// Includes CORVANE_C_RECORD, so a list must not be given a row of that macro as well: its create,
// retain and release would be defined twice. The entries have to be shared pointers to the object
// behind item_handle, since list_item() tests them for null and wraps them in a handle.
#define CORVANE_C_LIST(list, item_handle)                                                         \
  CORVANE_C_RECORD(list)                                                                          \
  int32_t corvane_##list##_count(int32_t* out, const corvane_##list* handle) {                    \
    return list_count(out, handle);                                                               \
  }                                                                                               \
  int32_t corvane_##list##_item(item_handle** out, const corvane_##list* handle, int32_t index) { \
    return list_item(out, handle, index);                                                         \
  }                                                                                               \
  int32_t corvane_##list##_add(corvane_##list* handle, item_handle* item) {                       \
    return list_add(handle, item);                                                                \
  }                                                                                               \
  int32_t corvane_##list##_clear(corvane_##list* handle) { return list_clear(handle); }

extern "C" {

// The rows stand without semicolons because each expands to whole function definitions.
CORVANE_C_RECORD(voice_id)
CORVANE_C_TEXT_NAMED(voice_id, get, set, Get, Set)

CORVANE_C_RECORD(skill)
int32_t corvane_skill_get_name(corvane_string** out, const corvane_skill* skill) {
  // The skill has data members and no getters, so there is no member function to hand to
  // get_text(), and the body is written out with the same steps and the same null result for an
  // absent name.
  return guard([&] {
    require(out);
    *out = string_out(object_of(skill)->name);
    return result::kOk;
  });
}
int32_t corvane_skill_get_id(corvane_string** out, const corvane_skill* skill) {
  return guard([&] {
    require(out);
    *out = string_out(object_of(skill)->id);
    return result::kOk;
  });
}
int32_t corvane_skill_get_type(int32_t* out, const corvane_skill* skill) {
  return guard([&] {
    // The output pointer is checked ahead of the handle here too, though both report
    // kMissingArgument when null.
    require(out);
    *out = object_of(skill)->type;
    return result::kOk;
  });
}
}  // extern "C"

// The skill is a plain struct: its "setters" assign a member.
namespace {
// One body serves name and id, with the pointer to member choosing which. A template cannot have C
// linkage, so the extern "C" block is closed before this one and opened again after it.
template <class Unit>
int32_t set_skill_text(corvane_skill* skill, String QZCA_PARAM_SKILL_CS::*member, const Unit* text,
                       size_t length) {
  return guard([&] {
    // The member is assigned only once text_in() has returned, so a refused length or a failed
    // allocation there leaves the old text in place.
    const auto object = object_of(skill);
    (*object).*member = text_in(text, length);
    return result::kOk;
  });
}
}  // namespace

extern "C" {
// Changes this skill object alone; a record that was given the skill earlier holds its own copy
// and needs the skill set again.
int32_t corvane_skill_set_name(corvane_skill* skill, const uint16_t* value, size_t length) {
  return set_skill_text(skill, &QZCA_PARAM_SKILL_CS::name, value, length);
}
int32_t corvane_skill_set_name_utf8(corvane_skill* skill, const char* value, size_t length) {
  return set_skill_text(skill, &QZCA_PARAM_SKILL_CS::name, value, length);
}
int32_t corvane_skill_set_id(corvane_skill* skill, const uint16_t* value, size_t length) {
  return set_skill_text(skill, &QZCA_PARAM_SKILL_CS::id, value, length);
}
// length is in bytes here, or CORVANE_NUL_TERMINATED to stop at the first zero byte.
int32_t corvane_skill_set_id_utf8(corvane_skill* skill, const char* value, size_t length) {
  return set_skill_text(skill, &QZCA_PARAM_SKILL_CS::id, value, length);
}
int32_t corvane_skill_set_type(corvane_skill* skill, int32_t value) {
  return guard([&] {
    object_of(skill)->type = value;
    return result::kOk;
  });
}

// From here on a new field is one row under its record: the macro fixes how ownership works
// (copied value, copied skill or shared object), and the last two arguments name the C++ pair it
// calls. Each row calls only its own pair, so a list and its size field, such as resources and
// resources_size of res_group, are set by separate calls.
CORVANE_C_RECORD(context)
CORVANE_C_TEXT(context, id, Getid, Setid)
CORVANE_C_VALUE(context, speak_timeout, uint32_t, Getspeak_timeout, Setspeak_timeout)
CORVANE_C_VALUE(context, silent_timeout, uint32_t, Getsilent_timeout, Setsilent_timeout)
CORVANE_C_VALUE(context, voice_request_begin, int32_t, Getvoice_request_begin,
                Setvoice_request_begin)
CORVANE_C_VALUE(context, voice_request_end, int32_t, Getvoice_request_end, Setvoice_request_end)
CORVANE_C_VALUE(context, wakeup_profile, int32_t, Getwakeup_profile, Setwakeup_profile)
CORVANE_C_VALUE(context, wakeup_type, int32_t, Getwakeup_type, Setwakeup_type)
CORVANE_C_TEXT(context, wakeup_word, Getwakeup_word, Setwakeup_word)
CORVANE_C_VALUE(context, request_param, uint64_t, Getrequest_param, Setrequest_param)
CORVANE_C_VALUE(context, local_tts_version, int32_t, Getlocal_tts_version, Setlocal_tts_version)
CORVANE_C_SKILL(context, skill_info, Getskill_info, Setskill_info)

CORVANE_C_RECORD(state)
CORVANE_C_SKILL(state, skill_info, Getskill_info, Setskill_info)
CORVANE_C_VALUE(state, play_state, uint32_t, Getplay_state, Setplay_state)
CORVANE_C_VALUE(state, availability, uint32_t, Getavailability, Setavailability)
CORVANE_C_TEXT(state, play_id, Getplay_id, Setplay_id)
CORVANE_C_TEXT(state, play_content, Getplay_content, Setplay_content)
CORVANE_C_VALUE(state, play_offset, uint64_t, Getplay_offset, Setplay_offset)
CORVANE_C_VALUE(state, play_mode, uint32_t, Getplay_mode, Setplay_mode)
CORVANE_C_VALUE(state, resource_type, uint32_t, Getresource_type, Setresource_type)
CORVANE_C_TEXT(state, resource_name, Getresource_name, Setresource_name)
CORVANE_C_TEXT(state, performer, Getperformer, Setperformer)
CORVANE_C_TEXT(state, collection, Getcollection, Setcollection)
CORVANE_C_TEXT(state, cover_url, Getcover_url, Setcover_url)
CORVANE_C_VALUE(state, volume, int32_t, Getvolume, Setvolume)
CORVANE_C_VALUE(state, brightness, int32_t, Getbrightness, Setbrightness)

CORVANE_C_RECORD(resource)
CORVANE_C_VALUE(resource, format, int32_t, Getformat, Setformat)
CORVANE_C_TEXT(resource, id, Getid, Setid)
CORVANE_C_TEXT(resource, content, Getcontent, Setcontent)
CORVANE_C_VALUE(resource, play_count, int32_t, Getplay_count, Setplay_count)
CORVANE_C_VALUE(resource, offset, uint32_t, Getoffset, Setoffset)
CORVANE_C_TEXT(resource, extend_buffer, Getextend_buffer, Setextend_buffer)

CORVANE_C_RECORD(res_group)
CORVANE_C_SHARED(res_group, resources, corvane_resource_list, GetResource, SetResource)
CORVANE_C_VALUE(res_group, resources_size, uint32_t, GetResourceSize, SetResourceSize)

CORVANE_C_RECORD(response)
CORVANE_C_SKILL(response, skill_info, GetSkillInfo, SetSkillInfo)
CORVANE_C_SKILL(response, last_skill_info, GetLastSkillInfo, SetLastSkillInfo)
CORVANE_C_VALUE(response, error_code, int32_t, GetErrorCode, SetErrorCode)
CORVANE_C_TEXT(response, voice_id, GetVoiceId, SetVoiceId)
CORVANE_C_SHARED(response, context, corvane_context, Getcontext, Setcontext)
CORVANE_C_TEXT(response, request_text, Getrequest_text, Setrequest_text)
CORVANE_C_VALUE(response, response_type, uint32_t, Getresponse_type, Setresponse_type)
CORVANE_C_TEXT(response, response_data, Getresponse_data, Setresponse_data)
CORVANE_C_TEXT(response, intent_info, Getintent_info, Setintent_info)
CORVANE_C_VALUE(response, resource_groups_size, uint32_t, Getresource_groups_size,
                Setresource_groups_size)
CORVANE_C_SHARED(response, resource_groups, corvane_res_group_list, Getresource_groups,
                 Setresource_groups)
CORVANE_C_VALUE(response, has_more_playlist, int32_t, Gethas_more_playlist, Sethas_more_playlist)
CORVANE_C_VALUE(response, has_history_playlist, int32_t, Gethas_history_playlist,
                Sethas_history_playlist)
CORVANE_C_VALUE(response, is_recovery, int32_t, Getis_recovery, Setis_recovery)
CORVANE_C_VALUE(response, is_notify, int32_t, Getis_notify, Setis_notify)
CORVANE_C_VALUE(response, wakeup_flag, uint32_t, Getwakeup_flag, Setwakeup_flag)
CORVANE_C_VALUE(response, play_behavior, int32_t, Getplay_behavior, Setplay_behavior)
CORVANE_C_VALUE(response, resource_list_type, int32_t, Getresource_list_type, Setresource_list_type)
CORVANE_C_TEXT(response, rsp_text, Getrsp_text, Setrsp_text)
CORVANE_C_VALUE(response, control_id, uint32_t, Getcontrol_id, Setcontrol_id)
CORVANE_C_TEXT(response, control_value, Getcontrol_value, Setcontrol_value)
CORVANE_C_VALUE(response, has_more_playlist_up, int32_t, Gethas_more_playlist_up,
                Sethas_more_playlist_up)

CORVANE_C_RECORD(binder)
CORVANE_C_TEXT(binder, user_name, Getuser_name, Setuser_name)
CORVANE_C_TEXT(binder, nick_name, Getnick_name, Setnick_name)
CORVANE_C_VALUE(binder, gender, int32_t, Getgender, Setgender)
CORVANE_C_TEXT(binder, head_url, Gethead_url, Sethead_url)
CORVANE_C_VALUE(binder, type, int32_t, Gettype, Settype)
CORVANE_C_TEXT(binder, remark, Getremark, Setremark)

CORVANE_C_RECORD(profile)
CORVANE_C_TEXT(profile, default_device_name, Getdefault_device_name, Setdefault_device_name)
CORVANE_C_TEXT(profile, default_head_url, Getdefault_head_url, Setdefault_head_url)
CORVANE_C_TEXT(profile, device_name, Getdevice_name, Setdevice_name)
CORVANE_C_TEXT(profile, head_url, Gethead_url, Sethead_url)

CORVANE_C_LIST(binder_list, corvane_binder)
CORVANE_C_LIST(resource_list, corvane_resource)
CORVANE_C_LIST(res_group_list, corvane_res_group)

// The string list holds strings, not handles: item gives a new string handle, add copies.
CORVANE_C_RECORD(string_list)
int32_t corvane_string_list_count(int32_t* out, const corvane_string_list* list) {
  // List<String> offers the same count() and clear() as the record lists, so those two templates
  // are reused; only item and add differ.
  return list_count(out, list);
}
int32_t corvane_string_list_item(corvane_string** out, const corvane_string_list* list,
                                 int32_t index) {
  return guard([&] {
    require(out);
    *out = string_out(object_of(list)->item(index));
    return result::kOk;
  });
}
int32_t corvane_string_list_add(corvane_string_list* list, const uint16_t* value, size_t length) {
  return add_text(list, value, length);
}
int32_t corvane_string_list_add_utf8(corvane_string_list* list, const char* value, size_t length) {
  return add_text(list, value, length);
}
// Strings already fetched with corvane_string_list_item live in boxes of their own and outlast the
// clearing.
int32_t corvane_string_list_clear(corvane_string_list* list) { return list_clear(list); }

// Strings.
int32_t corvane_string_create(corvane_string** out, const uint16_t* units, size_t length) {
  return create_text(out, units, length);
}
int32_t corvane_string_create_utf8(corvane_string** out, const char* text, size_t length) {
  return create_text(out, text, length);
}
// The handle keeps its number, and each successful retain has to be matched by one more release.
int32_t corvane_string_retain(corvane_string* string) { return retain_handle(string); }
int32_t corvane_string_release(corvane_string* string) { return release_handle(string); }
// Lends a pointer into the string's own buffer instead of copying, so the caller must keep a
// reference on the handle for as long as it reads the units, and must not free them. The text of a
// box cannot be changed after creation, so the units stay the same meanwhile.
int32_t corvane_string_utf16(const uint16_t** units, size_t* length, const corvane_string* string) {
  return guard([&] {
    require(units);
    const auto box = object_of(string);
    *units = units_of(box->text());
    // length is optional because the buffer ends in a zero unit. A text with a zero inside needs
    // it: the units 'a', 0, 'b' created with length 3 report 3, while a scan for the terminator
    // would stop at 1.
    if (length != nullptr) *length = box->text().length();
    return result::kOk;
  });
}
// The first call converts the text and StringBox keeps the result, so later calls, from other
// threads too, give the same pointer. It belongs to the string and lasts as long as the caller
// holds a reference on the handle.
int32_t corvane_string_utf8(const char** text, size_t* length, const corvane_string* string) {
  return guard([&] {
    require(text);
    const std::string& utf8 = object_of(string)->utf8();
    *text = utf8.c_str();
    // The size is in bytes without the final zero, so it can differ from the UTF-16 length: U+00E9
    // is one unit there and two bytes here.
    if (length != nullptr) *length = utf8.size();
    return result::kOk;
  });
}
}  // extern "C"
