// Fuzzes the C interface as a C host drives it: a run of corvane_ calls decoded from the
// fuzzer's bytes, against the recording fake. Records, lists, strings, the library and
// subscriptions are created, retained and released; fields are set and read back through
// handles that may be live, released, of another kind, null or numbers corvane never gave
// out; indexes and lengths fall in and out of range; UTF-16 text may hold lone surrogates and
// UTF-8 text may be malformed; callbacks are raised through the entry points the fake was
// handed, and each callback works on the handles it is lent and may end subscriptions.
//
// The target keeps a model of every handle it was given: its kind and its references. Every
// call must return the code that model foresees (a released handle is always recognised as
// such), a text set is read back unit for unit, and after every step the handles alive in
// the process are exactly those the model holds: nothing the sequence let go stays alive.
//
// Input: a run of steps, each one byte picking the step, followed by the data it reads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/c/corvane.h"
#include "corvane/c/handles.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/host/utf8.h"
#include "corvane/testing/fake_sdk.h"
#include "fuzz/check.h"
#include "fuzz/input.h"
#include "fuzz/records.h"

namespace corvane::fuzzing {
namespace {

using testing::fake;

using c::Kind;
using enum c::Kind;
// Takes the kind from the C handle type itself, so a table row built from a type cannot name a
// kind that disagrees with it.
template <class H>
constexpr Kind kind_of = c::HandleOf<H>::kind;

using c::table::kFirstHandle;
using c::table::kHandleStep;
// What an out-parameter holds before a call that must not write it.
constexpr uintptr_t kUntouched = 0x5a5a5a5a5a5a5a5b;
// A soft limit: adopt drops a released entry once this many are held, but goes past it when all
// are still alive.
constexpr size_t kMaxHeld = 48;
// Counts steps run inside callbacks too, so raises nested in raises cannot make one input run
// without end.
constexpr int kMaxSteps = 200;
constexpr int kMaxDepth = 2;  // callbacks raised from inside callbacks

// The macro below writes its first argument twice, in the test and in the message. Passing a call
// there relies on CHECK building the message when the test has failed and not before, or the call
// would run twice.
std::string code_text(int32_t code) { return std::to_string(code); }
#define CHECK_CODE(got, expected, what) \
  CHECK((got) == (expected),            \
        std::string(what) + ": got " + code_text(got) + ", expected " + code_text(expected))

// --- The model of the handles the sequence holds ---------------------------------------

struct Held {
  // The number as corvane gave it out; the fuzzer compares it and passes it back, and never reads
  // through it.
  uintptr_t handle;
  Kind kind;
  int references;                      // a lent handle's one included; 0: released
  std::optional<std::u16string> text;  // a string's units
};

// One model serves the outer sequence and the steps run inside callbacks, so a callback can
// release or change what the outer steps hold.
struct Model {
  // Released entries stay, with 0 references, so that later steps can pass them again. adopt may
  // erase from this vector and grow it, which invalidates pointers into it.
  std::vector<Held> held;
  Input* in = nullptr;
  // How many callbacks deep the current step runs; 0 is the outer sequence, where the handle
  // balance can be checked.
  int depth = 0;
  int steps = 0;

  // The pointer leads into held, so it must not be kept across anything that may adopt a handle.
  // Released entries are found too; callers look at references.
  Held* find(uintptr_t handle) {
    for (Held& h : held) {
      if (h.handle == handle) return &h;
    }
    return nullptr;
  }
  // Counts handles, not references: a handle retained twice more still counts once, as it does in
  // the count it is compared with.
  size_t live() const {
    return static_cast<size_t>(
        std::count_if(held.begin(), held.end(), [](const Held& h) { return h.references > 0; }));
  }
};
// Replaced as a whole at both ends of a run, unlike g_highest, which must outlast runs because the
// numbers go on rising in the process.
Model g;
// The highest handle number seen in the process: every aligned number from the first up to
// it was given out once, so one not alive now was released.
uintptr_t g_highest = 0;

// A handle handed to the sequence with one reference.
void adopt(uintptr_t handle, Kind kind, std::optional<std::u16string> text = std::nullopt) {
  // The lower bound is tested first because the subtraction is unsigned and would wrap round for a
  // smaller number.
  CHECK(handle >= kFirstHandle && (handle - kFirstHandle) % kHandleStep == 0,
        "a handle number of the table's form");
  // Gives a clash with a live handle its own message; the check after it is stricter and would
  // also fail here.
  CHECK(g.find(handle) == nullptr || g.find(handle)->references == 0,
        "a new handle is never one already alive");
  // A number still in the model, even a released one, is at most g_highest, so a strictly greater
  // number rules out any reuse. handle_code depends on this when it calls an unlisted number
  // released.
  CHECK(handle > g_highest, "handle numbers are never reused");
  g_highest = handle;
  if (g.held.size() >= kMaxHeld) {
    // Forget a released one to make room; its number stays recognised through g_highest.
    const auto it =
        std::find_if(g.held.begin(), g.held.end(), [](const Held& h) { return h.references == 0; });
    // With no released entry nothing is dropped: forgetting a live handle would upset
    // check_balance and leave release_all unable to let it go.
    if (it != g.held.end()) g.held.erase(it);
  }
  // References start at 1 whether the handle was created, read through a getter or lent to a
  // callback; lend takes its one back when the callback returns.
  g.held.push_back({handle, kind, 1, std::move(text)});
}

// The code any function taking a handle of `want` gives for `handle`, before it does anything.
int32_t handle_code(uintptr_t handle, Kind want) {
  // Null is judged first and counts as a missing argument, not as a bad handle. Calls that accept
  // null for an optional value test for it before they come here.
  if (handle == 0) return CORVANE_MISSING_ARGUMENT;
  if (const Held* h = g.find(handle)) {
    // Being released outranks being of another kind: a released string passed where a library is
    // wanted gives CORVANE_RELEASED_HANDLE, not CORVANE_WRONG_HANDLE.
    if (h->references == 0) return CORVANE_RELEASED_HANDLE;
    return h->kind == want ? CORVANE_OK : CORVANE_WRONG_HANDLE;
  }
  // Reached for a number the model does not list, because adopt forgot it or an earlier run had
  // it. With the highest at the first handle plus 3 steps, first plus 2 steps was given out and is
  // now released, while first plus 4 steps is bad.
  const bool given_out =
      handle >= kFirstHandle && handle <= g_highest && (handle - kFirstHandle) % kHandleStep == 0;
  return given_out ? CORVANE_RELEASED_HANDLE : CORVANE_BAD_HANDLE;
}

// A handle for a call that wants `want`: mostly one the sequence holds (of that kind, most of
// the time), else null, a released number or a number corvane never gave out.
uintptr_t pick(Kind want) {
  Input& in = *g.in;
  // Of the 16 choices, 0 makes up a number, 1 takes one given out at some time, 2 and 3 take any
  // held handle, and 4 to 15 take one of the wanted kind when there is one.
  const size_t choice = in.below(16);
  if (choice == 0 || g.held.empty()) {
    switch (in.below(4)) {
      case 0:
        return 0;
      case 1:
        // Adds 1 to 15 to an aligned number, so the result need not be a number of the table's
        // form; handle_code works out which code it deserves.
        return kFirstHandle + kHandleStep * in.number<uint16_t>() + 1 + in.below(15);
      case 2:
        // Far above the numbers a process reaches, so this is a number of plausible form that was
        // not given out yet.
        return (uintptr_t{1} << 60) + kHandleStep * in.u8();
      default:
        // Below the first handle, so never given out. The remainder can be 0, which handle_code
        // then treats as null.
        return in.number<uint16_t>() % kFirstHandle;
    }
  }
  if (choice == 1 && g_highest >= kFirstHandle) {
    // The divisor is how many numbers have been given out: with the highest 4 steps above the
    // first, the remainder is 0 to 4 and covers all five. The number may still be alive and may be
    // of any kind.
    return kFirstHandle +
           kHandleStep * (in.number<uint32_t>() % ((g_highest - kFirstHandle) / kHandleStep + 1));
  }
  std::vector<const Held*> same;
  for (const Held& h : g.held) {
    if (h.kind == want) same.push_back(&h);
  }
  // When nothing of the wanted kind is held, the last line hands over a handle of another kind.
  // held is not empty here, as that case was dealt with at the top.
  if (!same.empty() && choice >= 4) return same[in.below(same.size())]->handle;
  return g.held[in.below(g.held.size())].handle;
}

// Marks the subscriber of an ended subscription.
void ended(uintptr_t handle);

// Only changes the type: a handle is a number in a pointer's clothing, and the result must go to
// corvane functions without being dereferenced here.
template <class H>
H* as(uintptr_t handle) {
  return reinterpret_cast<H*>(handle);
}

// --- Text going in ---------------------------------------------------------------------

// UTF-16 as the C interface gives it back in UTF-8: a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string units) {
  // The text is taken by value and mended in place. The units D83D DE00 0041 D800 keep their
  // leading pair and the letter, and the last unit becomes FFFD because nothing follows it to
  // complete a pair.
  for (size_t i = 0; i < units.size(); ++i) {
    if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      // Steps over the low half of a sound pair; otherwise the next round would see it alone and
      // replace it.
      ++i;
    } else if (is_surrogate(units[i])) {
      units[i] = u'\uFFFD';
    }
  }
  return standard_utf8(units);
}

// One string argument: its pointer and length as a host passes them, the code the call must
// give for it (0 or CORVANE_BAD_LENGTH) and the host string it must become.
struct TextIn {
  // Tells which of the two pointers below belongs to the argument; the caller also chooses the
  // UTF-16 or UTF-8 function by it.
  bool utf8 = false;
  // Owns the buffer passed to the call, so the TextIn must live until the call has returned. Both
  // buffers stay null for an absent text.
  std::unique_ptr<char16_t[]> units;
  std::unique_ptr<char[]> bytes;
  // In units for UTF-16 and in bytes for UTF-8, or CORVANE_NUL_TERMINATED, or a length chosen to
  // be refused.
  size_t length = 0;
  int32_t code = CORVANE_OK;
  std::optional<std::u16string> expected;  // nullopt: absent

  const uint16_t* u16() const { return reinterpret_cast<const uint16_t*>(units.get()); }
  const char* u8() const { return bytes.get(); }
};

// The mode decides the shape: 0 to 2 a null pointer, 3 text read up to its zero, 4 an impossible
// length, 5 to 9 text with its exact length.
TextIn text_in(bool utf8) {
  Input& in = *g.in;
  TextIn t;
  t.utf8 = utf8;
  const size_t mode = in.below(10);
  if (mode <= 2) {  // null: absent, unless a length comes with it
    // A null pointer is an absent text with length 0 or CORVANE_NUL_TERMINATED; with a length of 1
    // to 256 it is an error. expected stays empty in all three modes.
    t.length = mode == 0 ? 0 : mode == 1 ? CORVANE_NUL_TERMINATED : 1 + in.u8();
    if (mode == 2) t.code = CORVANE_BAD_LENGTH;
    return t;
  }
  const std::string_view run = in.counted(64);
  std::u16string units;
  if (!utf8) {
    // The units are read from the run's own bytes, two to a unit, so any value can turn up, lone
    // surrogates and zeros included. A run of 7 bytes asks for 3 units.
    Input unit_input(reinterpret_cast<const uint8_t*>(run.data()), run.size());
    units = unit_input.units(run.size() / 2);
  }
  // Exactly as large as the text (and its zero, when it is read to its zero), so a read past
  // it is caught.
  const bool terminated = mode == 3;
  const size_t size = utf8 ? run.size() : units.size();
  if (utf8) {
    // make_unique zeroes the array, so the extra element is already the terminator and the copy
    // below leaves it alone.
    t.bytes = std::make_unique<char[]>(size + (terminated ? 1 : 0));
    std::memcpy(t.bytes.get(), run.data(), size);
  } else {
    t.units = std::make_unique<char16_t[]>(size + (terminated ? 1 : 0));
    std::copy(units.begin(), units.end(), t.units.get());
  }
  if (terminated) {
    t.length = CORVANE_NUL_TERMINATED;
    // The text ends at the first zero within the run, not at the end of the buffer: the bytes of
    // ab, a zero and cd read as ab. Without a zero in the run, strnlen stops at its size.
    const std::string_view to_zero(run.data(), strnlen(run.data(), run.size()));
    if (utf8) {
      t.expected = std::u16string(from_utf8(to_zero).view());
    } else {
      // find gives npos when the units hold no zero, and substr then takes them all.
      t.expected = units.substr(0, units.find(u'\0'));
    }
  } else if (mode == 4) {
    // A length no text can have: refused before a byte is read.
    t.length = std::numeric_limits<size_t>::max() - 1 - in.u8();
    // expected stays empty, which also skips the UTF-8 comparison below; callers look at the code
    // before they look at expected.
    t.code = CORVANE_BAD_LENGTH;
  } else {
    // With an explicit length, zeros inside the text belong to it and must come back. In UTF-16,
    // lone surrogates must come back unchanged as well.
    t.length = size;
    t.expected = utf8 ? std::u16string(from_utf8(run).view()) : units;
  }
  if (utf8 && t.expected && mode != 4) {
    // The library's reading of UTF-8 must agree with a strict one where the bytes are sound.
    const std::string_view used =
        terminated ? std::string_view(run.data(), strnlen(run.data(), run.size())) : run;
    // An empty result means the strict reader refused the bytes. What the text becomes then is not
    // compared with a second reading; the surrogate check below still applies.
    if (const auto strict = strict_utf8(used)) {
      CHECK(*strict == *t.expected, "well-formed UTF-8 [" + hex(used) + "] read otherwise");
    }
    CHECK(surrogates_paired(*t.expected), "UTF-8 never gives a lone surrogate");
  }
  return t;
}

// --- Strings ---------------------------------------------------------------------------

std::u16string units_of(const uint16_t* units, size_t length) {
  // Copies by length and not up to a zero, so a text with zeros inside it is compared whole.
  return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

// Reads a string handle both ways and checks it against what it must hold.
void check_string(uintptr_t handle, const std::u16string& expected, const char* what) {
  // Nothing read here is adopted: both reads give pointers into what the handle holds and leave
  // the number of live handles as it was.
  const uint16_t* units = nullptr;
  size_t length = 0;
  CHECK_CODE(corvane_string_utf16(&units, &length, as<corvane_string>(handle)), CORVANE_OK, what);
  // The unit at index length lies past the text and must be zero, so that a host which reads up to
  // a zero stops in time.
  CHECK(units != nullptr && units_of(units, length) == expected && units[length] == 0,
        std::string(what) + ": read back [" + hex(units_of(units, length)) + "], set [" +
            hex(expected) + "]");
  const char* text = nullptr;
  size_t bytes = 0;
  CHECK_CODE(corvane_string_utf8(&text, &bytes, as<corvane_string>(handle)), CORVANE_OK, what);
  // The expected bytes come from utf8_of, so a lone surrogate that the UTF-16 read returns as it
  // is must show up here as U+FFFD.
  CHECK(text != nullptr && std::string_view(text, bytes) == utf8_of(expected) && text[bytes] == 0,
        std::string(what) + ": its UTF-8 form");
}

// A string handle a getter wrote: null for absent, else a new handle holding `expected`.
void take_string(corvane_string* got, const std::optional<std::u16string>& expected,
                 const char* what) {
  // Tested before anything is read, so below this line a non-null handle always comes with an
  // expected text to compare.
  CHECK((got == nullptr) == !expected.has_value(), std::string(what) + ": absent or present");
  if (got == nullptr) return;
  // From here the sequence owns the reference the getter gave, and a later step or release_all
  // must let it go.
  adopt(reinterpret_cast<uintptr_t>(got), kString, expected);
  check_string(reinterpret_cast<uintptr_t>(got), *expected, what);
}

// A string read through a getter whose content the model does not know.
void take_any_string(corvane_string* got) {
  // The units are read before adopting because the model must hold a string's text: string_read
  // later compares the handle with it.
  if (got == nullptr) return;
  const uint16_t* units = nullptr;
  size_t length = 0;
  CHECK_CODE(corvane_string_utf16(&units, &length, got), CORVANE_OK, "a string got");
  adopt(reinterpret_cast<uintptr_t>(got), kString, units_of(units, length));
}

// --- The tables of what each kind offers -------------------------------------------------

struct Lifetime {
  // create picks rows at random, while release_all finds the row by this kind. A kind without a
  // row would stay alive at the end of the run and fail the last balance check.
  Kind kind;
  // Null for strings and subscriptions, which are made by string_create and subscribe because they
  // need arguments.
  int32_t (*create)(uintptr_t* out);
  int32_t (*retain)(uintptr_t handle);  // null: the kind has none
  int32_t (*release)(uintptr_t handle);
};
// Lambdas without captures turn into plain function pointers, so the table can call typed C
// functions through one untyped signature.
#define LIFETIME(rec)                                                             \
  Lifetime {                                                                      \
    kind_of<corvane_##rec>,                                                       \
        [](uintptr_t* out) {                                                      \
          return corvane_##rec##_create(reinterpret_cast<corvane_##rec**>(out));  \
        },                                                                        \
        [](uintptr_t h) { return corvane_##rec##_retain(as<corvane_##rec>(h)); }, \
        [](uintptr_t h) { return corvane_##rec##_release(as<corvane_##rec>(h)); } \
  }
// A subscription has neither create nor retain here, and its release is corvane_unsubscribe, which
// retain_or_release and release_all treat as ending it at once.
const Lifetime kLifetimes[] = {
    LIFETIME(voice_id),
    LIFETIME(skill),
    LIFETIME(context),
    LIFETIME(state),
    LIFETIME(resource),
    LIFETIME(res_group),
    LIFETIME(response),
    LIFETIME(binder),
    LIFETIME(profile),
    LIFETIME(binder_list),
    LIFETIME(string_list),
    LIFETIME(resource_list),
    LIFETIME(res_group_list),
    {kSdk, [](uintptr_t* out) { return corvane_sdk_create(reinterpret_cast<corvane_sdk**>(out)); },
     nullptr, [](uintptr_t h) { return corvane_sdk_release(as<corvane_sdk>(h)); }},
    {kString, nullptr, [](uintptr_t h) { return corvane_string_retain(as<corvane_string>(h)); },
     [](uintptr_t h) { return corvane_string_release(as<corvane_string>(h)); }},
    {kSubscription, nullptr, nullptr,
     [](uintptr_t h) { return corvane_unsubscribe(as<corvane_subscription>(h)); }},
};
#undef LIFETIME

// One row drives one text field through its getter and both setters; text_field picks the setter
// by the encoding of the text it drew.
struct TextField {
  Kind kind;
  const char* name;
  int32_t (*get)(corvane_string** out, uintptr_t handle);
  int32_t (*set)(uintptr_t handle, const uint16_t* value, size_t length);
  int32_t (*set_utf8)(uintptr_t handle, const char* value, size_t length);
};
// Takes the getter's and setter's names apart from the record because the functions of voice_id
// are plain get and set, with no field name in them.
#define TEXT_NAMED(rec, get_name, set_name)                                     \
  TextField {                                                                   \
    kind_of<corvane_##rec>, #rec "." #get_name,                                 \
        [](corvane_string** out, uintptr_t h) {                                 \
          return corvane_##rec##_##get_name(out, as<corvane_##rec>(h));         \
        },                                                                      \
        [](uintptr_t h, const uint16_t* v, size_t n) {                          \
          return corvane_##rec##_##set_name(as<corvane_##rec>(h), v, n);        \
        },                                                                      \
        [](uintptr_t h, const char* v, size_t n) {                              \
          return corvane_##rec##_##set_name##_utf8(as<corvane_##rec>(h), v, n); \
        }                                                                       \
  }
#define TEXT(rec, field) TEXT_NAMED(rec, get_##field, set_##field)
// A new text field needs a row here and nothing else, as any_of takes the table's length from its
// type.
const TextField kTextFields[] = {
    TEXT_NAMED(voice_id, get, set),
    TEXT(skill, name),
    TEXT(skill, id),
    TEXT(context, id),
    TEXT(context, wakeup_word),
    TEXT(state, play_id),
    TEXT(state, play_content),
    TEXT(state, resource_name),
    TEXT(state, performer),
    TEXT(state, collection),
    TEXT(state, cover_url),
    TEXT(resource, id),
    TEXT(resource, content),
    TEXT(resource, extend_buffer),
    TEXT(response, voice_id),
    TEXT(response, request_text),
    TEXT(response, response_data),
    TEXT(response, intent_info),
    TEXT(response, rsp_text),
    TEXT(response, control_value),
    TEXT(binder, user_name),
    TEXT(binder, nick_name),
    TEXT(binder, head_url),
    TEXT(binder, remark),
    TEXT(profile, default_device_name),
    TEXT(profile, default_head_url),
    TEXT(profile, device_name),
    TEXT(profile, head_url),
};
#undef TEXT
#undef TEXT_NAMED

// A number, flag or enumeration field; `flag` fields read back as 0 or 1.
struct ValueField {
  // Values travel as uint64_t whatever the field's C type is, so one step can drive them all.
  Kind kind;
  const char* name;
  bool flag;
  // out is read as well as written: its old value seeds the typed variable handed to the getter.
  int32_t (*get)(uint64_t* out, uintptr_t handle);
  int32_t (*set)(uintptr_t handle, uint64_t value);
  uint64_t (*narrow)(uint64_t value);  // the value as the field's C type holds it
};
// The get wrapper starts its variable from *out and copies it back even when the call fails, so an
// untouched marker comes back narrowed to the field's type. narrow widens again the same way:
// 0x100000005 held as uint32_t is 5, and 0xffffffff held as int32_t is -1 and widens to all ones.
#define VALUE(rec, field, ctype, flag)                                                     \
  ValueField {                                                                             \
    kind_of<corvane_##rec>, #rec "." #field, flag,                                         \
        [](uint64_t* out, uintptr_t h) {                                                   \
          auto v = static_cast<ctype>(*out);                                               \
          const int32_t r = corvane_##rec##_get_##field(&v, as<corvane_##rec>(h));         \
          *out = static_cast<uint64_t>(v);                                                 \
          return r;                                                                        \
        },                                                                                 \
        [](uintptr_t h, uint64_t v) {                                                      \
          return corvane_##rec##_set_##field(as<corvane_##rec>(h), static_cast<ctype>(v)); \
        },                                                                                 \
        [](uint64_t v) { return static_cast<uint64_t>(static_cast<ctype>(v)); }            \
  }
// The rows marked true are int32_t fields used as flags, for which any non-zero number set must
// read back as 1.
const ValueField kValueFields[] = {
    VALUE(skill, type, int32_t, false),
    VALUE(context, speak_timeout, uint32_t, false),
    VALUE(context, voice_request_begin, int32_t, true),
    VALUE(context, voice_request_end, int32_t, true),
    VALUE(context, wakeup_profile, int32_t, false),
    VALUE(context, wakeup_type, int32_t, false),
    VALUE(context, request_param, uint64_t, false),
    VALUE(context, local_tts_version, int32_t, false),
    VALUE(state, play_state, uint32_t, false),
    VALUE(state, play_offset, uint64_t, false),
    VALUE(state, volume, int32_t, false),
    VALUE(resource, format, int32_t, false),
    VALUE(resource, play_count, int32_t, false),
    VALUE(resource, offset, uint32_t, false),
    VALUE(res_group, resources_size, uint32_t, false),
    VALUE(response, error_code, int32_t, false),
    VALUE(response, response_type, uint32_t, false),
    VALUE(response, has_more_playlist, int32_t, true),
    VALUE(response, is_notify, int32_t, true),
    VALUE(response, wakeup_flag, uint32_t, false),
    VALUE(response, play_behavior, int32_t, false),
    VALUE(response, control_id, uint32_t, false),
    VALUE(response, has_more_playlist_up, int32_t, true),
    VALUE(binder, gender, int32_t, false),
    VALUE(binder, type, int32_t, false),
};
#undef VALUE

// A field that holds a shared record or list (or a skill value) of kind `item`.
struct SharedField {
  // kind is the record that has the field, item the kind of handle that goes into it and comes out
  // of it.
  Kind kind, item;
  const char* name;
  bool required;  // a skill is copied in and cannot be absent
  int32_t (*get)(uintptr_t* out, uintptr_t handle);
  int32_t (*set)(uintptr_t handle, uintptr_t value);
};
// The getter's out-pointer is recast from a plain number, so a test can put kUntouched in it and
// see whether a failed call wrote there.
#define SHARED(rec, field, item_handle, required)                                       \
  SharedField {                                                                         \
    kind_of<corvane_##rec>, kind_of<item_handle>, #rec "." #field, required,            \
        [](uintptr_t* out, uintptr_t h) {                                               \
          return corvane_##rec##_get_##field(reinterpret_cast<item_handle**>(out),      \
                                             as<corvane_##rec>(h));                     \
        },                                                                              \
        [](uintptr_t h, uintptr_t v) {                                                  \
          return corvane_##rec##_set_##field(as<corvane_##rec>(h), as<item_handle>(v)); \
        }                                                                               \
  }
// The skill rows are the required ones: null is refused there, while null clears the list and
// context fields.
const SharedField kSharedFields[] = {
    SHARED(context, skill_info, corvane_skill, true),
    SHARED(state, skill_info, corvane_skill, true),
    SHARED(response, skill_info, corvane_skill, true),
    SHARED(response, last_skill_info, corvane_skill, true),
    SHARED(res_group, resources, corvane_resource_list, false),
    SHARED(response, context, corvane_context, false),
    SHARED(response, resource_groups, corvane_res_group_list, false),
};
#undef SHARED

// Lists of records share one step, record_list; string lists take text and not handles, so they
// have a step of their own.
struct RecordList {
  Kind kind, item;
  int32_t (*count)(int32_t* out, uintptr_t list);
  int32_t (*item_at)(uintptr_t* out, uintptr_t list, int32_t index);
  int32_t (*add)(uintptr_t list, uintptr_t item);
  int32_t (*clear)(uintptr_t list);
};
// Derives the list's kind and its item's kind from the C types, so pick and handle_code agree with
// the functions called.
#define RECORD_LIST(list, item_handle)                                               \
  RecordList {                                                                       \
    kind_of<corvane_##list>, kind_of<item_handle>,                                   \
        [](int32_t* out, uintptr_t l) {                                              \
          return corvane_##list##_count(out, as<corvane_##list>(l));                 \
        },                                                                           \
        [](uintptr_t* out, uintptr_t l, int32_t i) {                                 \
          return corvane_##list##_item(reinterpret_cast<item_handle**>(out),         \
                                       as<corvane_##list>(l), i);                    \
        },                                                                           \
        [](uintptr_t l, uintptr_t item) {                                            \
          return corvane_##list##_add(as<corvane_##list>(l), as<item_handle>(item)); \
        },                                                                           \
        [](uintptr_t l) { return corvane_##list##_clear(as<corvane_##list>(l)); }    \
  }
// check_sharing searches this table too, so a list kind used in kSharedFields needs its row here
// for the sharing test to run.
const RecordList kRecordLists[] = {
    RECORD_LIST(binder_list, corvane_binder),
    RECORD_LIST(resource_list, corvane_resource),
    RECORD_LIST(res_group_list, corvane_res_group),
};
#undef RECORD_LIST

// The table's length comes from its array type. The fuzzer's bytes choose the row, so reordering
// rows changes what an existing input does.
template <class T, size_t N>
const T& any_of(const T (&table)[N]) {
  return table[g.in->below(N)];
}

// --- Steps -----------------------------------------------------------------------------

size_t table_live() { return c::table::live(); }

// Compares two counts, not the handles themselves. One more alive than the model holds means
// something was kept after its last release; one fewer means something went too early.
void check_balance(const char* after) {
  CHECK(table_live() == g.live(), std::string("after ") + after + ": " +
                                      std::to_string(table_live()) + " handles alive, the " +
                                      "sequence holds " + std::to_string(g.live()));
}

void create() {
  const Lifetime& l = any_of(kLifetimes);
  // A row without create uses up the step and does nothing.
  if (l.create == nullptr) return;
  if (g.in->below(16) == 0) {
    CHECK_CODE(l.create(nullptr), CORVANE_MISSING_ARGUMENT, "create without an out-pointer");
    return;
  }
  // adopt refuses a number below the first handle, so a create that reports success without
  // writing this is caught as well.
  uintptr_t out = 0;
  CHECK_CODE(l.create(&out), CORVANE_OK, "create");
  adopt(out, l.kind);
}

void retain_or_release(bool retain) {
  const Lifetime& l = any_of(kLifetimes);
  int32_t (*call)(uintptr_t) = retain ? l.retain : l.release;
  if (call == nullptr) return;
  // The expected code is worked out before the call, and the model is changed only after the call
  // has been checked, so a refused call leaves the model as it was.
  const uintptr_t handle = pick(l.kind);
  const int32_t expected = handle_code(handle, l.kind);
  CHECK_CODE(call(handle), expected, retain ? "retain" : "release");
  if (expected != CORVANE_OK) return;
  // CORVANE_OK was foreseen, which handle_code gives only for a listed live handle, so find cannot
  // return null here.
  Held& h = *g.find(handle);
  if (retain) {
    // A handle created, then retained, has 2 references: the first release leaves it alive, the
    // second leaves 0, and a third must give CORVANE_RELEASED_HANDLE.
    ++h.references;
  } else if (l.kind == kSubscription) {
    h.references = 0;  // ended whatever its references
    // Marks the subscriber, so that called fails if the callback is entered again, even later in a
    // raise already under way.
    ended(handle);
  } else {
    // A callback that releases the handle it was lent ends it then and there, and the
    // release at the callback's end finds it gone: no host should, but nothing breaks.
    --h.references;
  }
}

void string_create() {
  TextIn t = text_in(g.in->flag());
  uintptr_t out = 1;  // a function writes the absent string as null
  const int32_t got =
      t.utf8
          ? corvane_string_create_utf8(reinterpret_cast<corvane_string**>(&out), t.u8(), t.length)
          : corvane_string_create(reinterpret_cast<corvane_string**>(&out), t.u16(), t.length);
  CHECK_CODE(got, t.code, "string create");
  if (got != CORVANE_OK) {
    CHECK(out == 1, "a failed call writes nothing through its out-pointer");
    return;
  }
  // For an absent text, out must now be null and nothing is adopted. The starting value of 1 would
  // count as a present string, so a call that forgot to write is caught.
  take_string(reinterpret_cast<corvane_string*>(out), t.expected, "string create");
}

void string_read() {
  const uintptr_t handle = pick(kString);
  const int32_t expected = handle_code(handle, kString);
  const uint16_t* units = nullptr;
  // The length pointer is null on purpose: a host may leave it out, and the call must return the
  // same code as with one.
  CHECK_CODE(corvane_string_utf16(&units, nullptr, as<corvane_string>(handle)), expected,
             "string read");
  // text can be read without a test, because strings enter the model through take_string and
  // take_any_string, and both pass the units.
  if (expected == CORVANE_OK) check_string(handle, *g.find(handle)->text, "string read again");
}

// Sets the field and gets it at once through the same handle, so the expected text need not be
// remembered in the model from step to step.
void text_field() {
  const TextField& f = any_of(kTextFields);
  const uintptr_t handle = pick(f.kind);
  const int32_t code = handle_code(handle, f.kind);
  TextIn t = text_in(g.in->flag());
  const int32_t set =
      t.utf8 ? f.set_utf8(handle, t.u8(), t.length) : f.set(handle, t.u16(), t.length);
  // A bad handle outranks a bad text: with a released handle and an impossible length, the
  // handle's code is the one returned.
  CHECK_CODE(set, code != CORVANE_OK ? code : t.code, std::string("set ") + f.name);
  // Starts as a value no handle has, since a null here could not tell a getter that wrote absent
  // from one that wrote nothing.
  corvane_string* got = as<corvane_string>(kUntouched);
  CHECK_CODE(f.get(&got, handle), code, std::string("get ") + f.name);
  if (code != CORVANE_OK) {
    CHECK(got == as<corvane_string>(kUntouched), "a failed get writes nothing");
    return;
  }
  if (set == CORVANE_OK) {
    take_string(got, t.expected, f.name);
  } else {
    // The handle was sound but the text was refused, so the field keeps what an earlier step put
    // there. The model does not track that, so the string is simply taken.
    take_any_string(got);
  }
  if (g.in->below(8) == 0) CHECK_CODE(f.get(nullptr, handle), CORVANE_MISSING_ARGUMENT, f.name);
}

void value_field() {
  const ValueField& f = any_of(kValueFields);
  const uintptr_t handle = pick(f.kind);
  const int32_t code = handle_code(handle, f.kind);
  // Either a single byte, which makes zero and small numbers common, or all 64 bits, which tests
  // how a value narrows to the field's type.
  const uint64_t value = g.in->flag() ? g.in->u8() : g.in->number<uint64_t>();
  CHECK_CODE(f.set(handle, value), code, std::string("set ") + f.name);
  uint64_t got = kUntouched;
  CHECK_CODE(f.get(&got, handle), code, std::string("get ") + f.name);
  if (code != CORVANE_OK) {
    // Both sides are narrowed because the get wrapper passed the marker through the field's C
    // type, which may have cut off its upper half.
    CHECK(f.narrow(got) == f.narrow(kUntouched), "a failed get writes nothing");
    return;
  }
  const uint64_t narrow = f.narrow(value);
  // Narrowing comes before the flag test: 7 set into a flag reads back as 1, but 0x100000000
  // narrows to 0 in an int32_t and reads back as 0.
  const uint64_t expected = f.flag ? (narrow != 0 ? 1 : 0) : narrow;
  CHECK(f.narrow(got) == expected,
        std::string(f.name) + ": set " + std::to_string(value) + ", read " + std::to_string(got));
}

// A record or list set into a field and got back is the same object; a skill is a copy.
void check_sharing(Kind kind, uintptr_t set, uintptr_t got) {
  // Static, because the pointer below is taken from it; the same text is written through one
  // handle and looked for through the other.
  static const std::u16string kProbe = u"probe";
  const auto* probe = reinterpret_cast<const uint16_t*>(kProbe.data());
  switch (kind) {
    // Writes through the handle that was set and reads through the one got. They are different
    // numbers, so the probe appears only if both lead to one context.
    case kContext: {
      CHECK_CODE(corvane_context_set_id(as<corvane_context>(set), probe, kProbe.size()), CORVANE_OK,
                 "a context's id");
      corvane_string* id = nullptr;
      CHECK_CODE(corvane_context_get_id(&id, as<corvane_context>(got)), CORVANE_OK,
                 "a context's id");
      take_string(id, kProbe, "a context set is the context got");
      return;
    }
    // Works the other way round from a context: the probe is written to the skill got, and the one
    // that was set must still have its old name.
    case kSkill: {
      corvane_string* before = nullptr;
      CHECK_CODE(corvane_skill_get_name(&before, as<corvane_skill>(set)), CORVANE_OK, "a skill");
      take_any_string(before);
      // The text is copied out of the model here, because taking the second string below may erase
      // or move entries of held. An absent name is kept as absent.
      const auto kept = before ? g.find(reinterpret_cast<uintptr_t>(before))->text
                               : std::optional<std::u16string>();
      CHECK_CODE(corvane_skill_set_name(as<corvane_skill>(got), probe, kProbe.size()), CORVANE_OK,
                 "a skill got");
      corvane_string* after = nullptr;
      CHECK_CODE(corvane_skill_get_name(&after, as<corvane_skill>(set)), CORVANE_OK, "a skill");
      take_string(after, kept, "a skill got is a copy");
      return;
    }
    // A list is tested by its length: an entry added through one handle must be counted through
    // the other.
    default: {
      const RecordList* l = nullptr;
      for (const RecordList& r : kRecordLists) {
        if (r.kind == kind) l = &r;
      }
      if (l == nullptr) return;
      // Adds an absent entry, which lengthens the list without needing a record of the right kind.
      CHECK_CODE(l->add(set, 0), CORVANE_OK, "a list set");
      // The two start apart, so counts that were never written cannot pass as equal.
      int32_t a = -1, b = -2;
      CHECK_CODE(l->count(&a, set), CORVANE_OK, "a list set");
      CHECK_CODE(l->count(&b, got), CORVANE_OK, "a list got");
      CHECK(a == b, "a list set is the list got");
    }
  }
}

void shared_field() {
  const SharedField& f = any_of(kSharedFields);
  const uintptr_t handle = pick(f.kind);
  const int32_t code = handle_code(handle, f.kind);
  const uintptr_t value = pick(f.item);
  // Null is accepted for a list or context field. For a skill field it falls to handle_code, which
  // gives CORVANE_MISSING_ARGUMENT.
  const int32_t value_code = value == 0 && !f.required ? CORVANE_OK : handle_code(value, f.item);
  // The record's handle is judged before the value's, so its code wins when both are wrong.
  CHECK_CODE(f.set(handle, value), code != CORVANE_OK ? code : value_code,
             std::string("set ") + f.name);
  uintptr_t got = kUntouched;
  CHECK_CODE(f.get(&got, handle), code, std::string("get ") + f.name);
  if (code != CORVANE_OK) {
    CHECK(got == kUntouched, "a failed get writes nothing");
    return;
  }
  if (f.required) {
    CHECK(got != 0, std::string(f.name) + ": a skill is always there");
  } else if (value_code == CORVANE_OK) {
    // Checked only when the set succeeded. After a refused value the field keeps an earlier
    // content the model does not know, and either answer is right.
    CHECK((got == 0) == (value == 0), std::string(f.name) + ": absent after absent was set");
  }
  if (got == 0) return;
  // The getter gives a handle of its own with one reference, even for an object that already has
  // one: adopt insists on a number higher than those seen so far.
  adopt(got, f.item);
  if (value != 0 && value_code == CORVANE_OK) check_sharing(f.item, value, got);
}

// An index around the list's edges, or any number.
int32_t index_for(int32_t count) {
  // Otherwise the index runs from -1 to count + 1: for a list of 2 that is -1, 0, 1, 2 or 3, which
  // takes in both ends and the first places outside them.
  if (g.in->below(4) == 0) return g.in->number<int32_t>();
  return static_cast<int32_t>(g.in->below(static_cast<size_t>(count) + 3)) - 1;
}

void record_list() {
  const RecordList& l = any_of(kRecordLists);
  const uintptr_t list = pick(l.kind);
  const int32_t code = handle_code(list, l.kind);
  // No count can be -1, so it shows whether a failed call wrote anything and whether a successful
  // one wrote at all.
  int32_t count = -1;
  CHECK_CODE(l.count(&count, list), code, "list count");
  if (code != CORVANE_OK) {
    CHECK(count == -1, "a failed count writes nothing");
    return;
  }
  CHECK(count >= 0, "a count is never negative");
  switch (g.in->below(3)) {
    case 0: {
      const uintptr_t item = pick(l.item);
      // A null item is allowed and makes an absent entry, so it counts towards the length; any
      // other unsound item must leave the list as it was.
      const int32_t item_code = item == 0 ? CORVANE_OK : handle_code(item, l.item);
      CHECK_CODE(l.add(list, item), item_code, "list add");
      int32_t after = 0;
      CHECK_CODE(l.count(&after, list), CORVANE_OK, "list count");
      CHECK(after == count + (item_code == CORVANE_OK ? 1 : 0), "add puts one entry at the end");
      if (item_code != CORVANE_OK) return;
      // The old count is the index of the new entry: added to a list of 3, it is read back at
      // index 3.
      uintptr_t last = 0;
      CHECK_CODE(l.item_at(&last, list, count), CORVANE_OK, "the entry added");
      CHECK((last == 0) == (item == 0), "an absent entry reads back absent");
      if (last != 0) adopt(last, l.item);
      return;
    }
    case 1: {
      // Handles to entries got earlier stay in the model as alive, so the balance check after the
      // step fails if clearing the list ended them.
      CHECK_CODE(l.clear(list), CORVANE_OK, "list clear");
      int32_t after = -1;
      CHECK_CODE(l.count(&after, list), CORVANE_OK, "list count");
      CHECK(after == 0, "a cleared list is empty");
      return;
    }
    default: {
      const int32_t index = index_for(count);
      uintptr_t item = kUntouched;
      // An empty list has no index inside, so any index drawn must give CORVANE_OUT_OF_RANGE.
      const bool inside = index >= 0 && index < count;
      CHECK_CODE(l.item_at(&item, list, index), inside ? CORVANE_OK : CORVANE_OUT_OF_RANGE,
                 "list item " + std::to_string(index) + " of " + std::to_string(count));
      if (!inside) CHECK(item == kUntouched, "an index out of range writes nothing");
      // An absent entry reads as null with CORVANE_OK, and then there is no handle to adopt.
      if (inside && item != 0) adopt(item, l.item);
    }
  }
}

void string_list() {
  const uintptr_t list = pick(kStringList);
  const int32_t code = handle_code(list, kStringList);
  auto* l = as<corvane_string_list>(list);
  int32_t count = -1;
  CHECK_CODE(corvane_string_list_count(&count, l), code, "string list count");
  if (code != CORVANE_OK) return;
  // One branch adds a string and reads it back; the other reads at an index that may be out of
  // range and sometimes clears the list.
  if (g.in->flag()) {
    TextIn t = text_in(g.in->flag());
    const int32_t got = t.utf8 ? corvane_string_list_add_utf8(l, t.u8(), t.length)
                               : corvane_string_list_add(l, t.u16(), t.length);
    CHECK_CODE(got, t.code, "string list add");
    if (got != CORVANE_OK) return;
    corvane_string* last = nullptr;
    // Strings are added at the end, so the old count is the new one's index; an absent text must
    // come back as null.
    CHECK_CODE(corvane_string_list_item(&last, l, count), CORVANE_OK, "the string added");
    take_string(last, t.expected, "the string added");
    return;
  }
  const int32_t index = index_for(count);
  const bool inside = index >= 0 && index < count;
  // Stays null when the index is out of range or the entry is absent, and take_any_string then
  // does nothing.
  corvane_string* item = nullptr;
  CHECK_CODE(corvane_string_list_item(&item, l, index), inside ? CORVANE_OK : CORVANE_OUT_OF_RANGE,
             "string list item");
  take_any_string(item);
  if (g.in->below(4) == 0) CHECK_CODE(corvane_string_list_clear(l), CORVANE_OK, "clear");
}

// --- The library's operations ------------------------------------------------------------

// The code of an operation on `sdk` with these string arguments, before the vendor is asked.
int32_t arguments_code(uintptr_t sdk, std::initializer_list<const TextIn*> texts) {
  // The library's handle comes first, then the texts in the order they are passed, and the first
  // fault found is the code returned.
  if (const int32_t code = handle_code(sdk, kSdk); code != CORVANE_OK) return code;
  for (const TextIn* t : texts) {
    if (t->code != CORVANE_OK) return t->code;
  }
  return CORVANE_OK;
}

void device_init() {
  const uintptr_t sdk = pick(kSdk);
  const bool utf8 = g.in->flag();
  // The four texts share one encoding because a single call takes them all as UTF-16 or all as
  // UTF-8.
  TextIn sn = text_in(utf8), license = text_in(utf8), appid = text_in(utf8), folder = text_in(utf8);
  const int32_t vendor = g.in->flag() ? g.in->number<int32_t>() : 0;
  // Set before the call, so a call whose arguments are sound returns exactly this number, zero or
  // not.
  fake().set_result("device_init", vendor);
  int32_t expected = arguments_code(sdk, {&sn, &license, &appid, &folder});
  if (expected == CORVANE_OK) {
    // A faulty length anywhere outranks an absent text, as arguments_code has already looked at
    // all four. An absent folder is accepted; the other three must be there.
    expected =
        !sn.expected || !license.expected || !appid.expected ? CORVANE_MISSING_ARGUMENT : vendor;
  }
  const int32_t got =
      utf8 ? corvane_device_init_utf8(as<corvane_sdk>(sdk), sn.u8(), sn.length, license.u8(),
                                      license.length, appid.u8(), appid.length, folder.u8(),
                                      folder.length, 1, 2, 3, 0)
           : corvane_device_init(as<corvane_sdk>(sdk), sn.u16(), sn.length, license.u16(),
                                 license.length, appid.u16(), appid.length, folder.u16(),
                                 folder.length, 1, 2, 3, 0);
  CHECK_CODE(got, expected, "device_init");
  // Puts the fake's answer back, so the number chosen for this step does not leak into later ones.
  fake().set_result("device_init", 0);
}

void start_service() {
  const uintptr_t sdk = pick(kSdk);
  // No vendor result is set here, so the code depends on the handle alone; the service may be
  // started any number of times in a run.
  CHECK_CODE(corvane_quorin_start_service(as<corvane_sdk>(sdk)), handle_code(sdk, kSdk),
             "start service");
}

void nickname() {
  const uintptr_t sdk = pick(kSdk);
  TextIn name = text_in(g.in->flag());
  const int32_t vendor = g.in->number<int16_t>();
  fake().set_result("device_update_device_nickname", vendor);
  int32_t expected = arguments_code(sdk, {&name});
  // The vendor's code may be any number, one of the C interface's own too.
  const bool sent = expected == CORVANE_OK && name.expected;
  // The code alone cannot show whether the vendor was asked, as the vendor's number may equal
  // CORVANE_MISSING_ARGUMENT. So the calls are counted before and after.
  const size_t calls = fake().count("device_update_device_nickname");
  if (expected == CORVANE_OK) expected = sent ? vendor : CORVANE_MISSING_ARGUMENT;
  const int32_t got =
      name.utf8
          ? corvane_device_update_device_nickname_utf8(as<corvane_sdk>(sdk), name.u8(), name.length)
          : corvane_device_update_device_nickname(as<corvane_sdk>(sdk), name.u16(), name.length);
  CHECK_CODE(got, expected, "nickname");
  CHECK(fake().count("device_update_device_nickname") == calls + (sent ? 1 : 0),
        "the nickname reaches the vendor when every argument is sound");
  if (sent) {
    // Looks at the call the fake recorded last, which the count above has just shown to be this
    // one.
    CHECK(fake().last("device_update_device_nickname").str("nickname").has_value(),
          "the nickname reached the vendor");
  }
  fake().set_result("device_update_device_nickname", 0);
}

void binder_list() {
  const uintptr_t sdk = pick(kSdk);
  const uintptr_t list = pick(kBinderList);
  testing::BinderListAnswer answer;
  // Between 0 and 3 binders, so an empty answer is tested too.
  const size_t n = g.in->below(4);
  for (size_t i = 0; i < n; ++i) answer.binders.push_back(binder(*g.in));
  int32_t expected = handle_code(sdk, kSdk);
  if (expected == CORVANE_OK) {
    // The list is filled in place and so must be given: null is a missing argument here, unlike a
    // null entry added to a list.
    expected = list == 0 ? CORVANE_MISSING_ARGUMENT : handle_code(list, kBinderList);
  }
  // Queued only for a call that reaches the vendor, so no answer is left for the next one.
  if (expected == CORVANE_OK) fake().push_binder_list(answer);
  CHECK_CODE(corvane_device_get_binder_list(as<corvane_sdk>(sdk), as<corvane_binder_list>(list)),
             expected, "binder list");
  if (expected != CORVANE_OK) return;
  int32_t count = -1;
  CHECK_CODE(corvane_binder_list_count(&count, as<corvane_binder_list>(list)), CORVANE_OK,
             "binder list count");
  // What the list held before does not count: a list of 5 filled from an answer of 2 must then
  // have 2 entries.
  CHECK(count == static_cast<int32_t>(n), "the binder list holds what the vendor wrote");
}

void request() {
  const uintptr_t sdk = pick(kSdk);
  const uintptr_t voice_id = pick(kVoiceId);
  const uintptr_t context = pick(kContext);
  const std::string_view data = g.in->counted(32);
  const bool absent = g.in->below(8) == 0;
  std::unique_ptr<uint8_t[]> bytes(absent ? nullptr : new uint8_t[data.size() + 1]);
  if (bytes) std::memcpy(bytes.get(), data.data(), data.size());
  // Absent bytes come with length 0, or with a length of 1 to 256 that makes the call fail with
  // CORVANE_BAD_LENGTH.
  const size_t length = absent && g.in->flag() ? 1 + g.in->u8() : (absent ? 0 : data.size());
  // Mostly near the limit: for 5 bytes the second form gives 0 to 6, where 5 is the last value
  // accepted and 6 is out of range.
  const uint32_t char_len =
      g.in->flag() ? g.in->number<uint32_t>() : static_cast<uint32_t>(g.in->below(length + 2));
  const std::string id(g.in->counted(8));
  fake().set_voice_id(id);

  // The tests below stand in the order the call must make them, each applied while no earlier one
  // has failed. Moving one changes which code is foreseen when two arguments are wrong.
  int32_t expected = handle_code(sdk, kSdk);
  // Lets null pass for now, because absence is judged after the faulty handles and lengths: a null
  // voice_id with a released context gives CORVANE_RELEASED_HANDLE, not CORVANE_MISSING_ARGUMENT.
  const auto optional = [](uintptr_t h, Kind k) { return h == 0 ? CORVANE_OK : handle_code(h, k); };
  if (expected == CORVANE_OK) expected = optional(voice_id, kVoiceId);
  if (expected == CORVANE_OK && !bytes && length != 0) expected = CORVANE_BAD_LENGTH;
  if (expected == CORVANE_OK) expected = optional(context, kContext);
  if (expected == CORVANE_OK && (!bytes || context == 0 || voice_id == 0)) {
    expected = CORVANE_MISSING_ARGUMENT;
  }
  // Comes last, since it compares with a length that counts once the bytes are known to be there.
  // Equal to the length is allowed.
  if (expected == CORVANE_OK && char_len > length) expected = CORVANE_OUT_OF_RANGE;
  const int32_t got = corvane_quorin_request(as<corvane_sdk>(sdk), as<corvane_voice_id>(voice_id),
                                             CORVANE_CHAT_VIA_TEXT, bytes.get(), length, char_len,
                                             as<corvane_context>(context));
  CHECK_CODE(got, expected,
             "request of " + std::to_string(char_len) + " of " + std::to_string(length) + " bytes");
  if (got != CORVANE_OK) return;
  // A request that succeeds writes the vendor's id into the voice_id record it was given,
  // replacing what earlier steps set there.
  corvane_string* written = nullptr;
  CHECK_CODE(corvane_voice_id_get(&written, as<corvane_voice_id>(voice_id)), CORVANE_OK,
             "the request's id");
  take_string(written, std::u16string(widened(id).view()), "the request's id");
}

// --- Subscriptions and the callbacks raised through the fake -----------------------------

enum Event { kNickname, kBinderListChange, kBinderVerify, kRequest, kNetDelay, kEvents };

// The library holds this object's address as user_data, so it is kept behind a unique_ptr: growing
// g_subscribers moves the pointers and leaves the objects in place.
struct Subscriber {
  Event event;
  uintptr_t handle = 0;
  // Set when the subscription is ended, while the object itself stays, since a raise under way may
  // still have it in its order.
  bool ended = false;
};
// user_data points at one; they live as long as the input's run.
std::vector<std::unique_ptr<Subscriber>> g_subscribers;

// What one raise expects of its callbacks. It lives on the stack of raise, and the callbacks reach
// it through g_raises.
struct Raise {
  Event event;
  std::vector<Subscriber*> order;  // subscribed when the raise began, in subscription order
  // Runs parallel to order, as answers does; the place returned by called is the index into all
  // three.
  std::vector<bool> called;
  std::vector<int32_t> answers;
  // The first place in order not yet called or passed over. It only moves forward, which is what
  // makes a second call or a call out of turn show.
  size_t next = 0;
  // The error code passed to the nickname and binder list callbacks, or the event number of a
  // request.
  int32_t code = 0;
  String text;        // the string every callback must see
  int32_t count = 0;  // binders
  // Every callback of a raise is lent the same record or list, so what one callback changes
  // the next one sees: its contents are checked until a callback has had its turn.
  bool acted = false;
  // The user_name of the raised binder, for kBinderVerify.
  std::u16string user_name;
};
// A stack, because a callback's steps may raise again: the last entry is the raise whose callbacks
// are running now, and the outer one is on top again once the inner has returned.
std::vector<Raise*> g_raises;

// Declared early because the two call each other: step may raise, and the callbacks raised run
// further steps.
void step();

void ended(uintptr_t handle) {
  for (auto& s : g_subscribers) {
    if (s->handle == handle) s->ended = true;
  }
}

// The subscriber of a call, checked to be called in its turn; returns its place.
size_t called(void* user_data, Event event) {
  auto* s = static_cast<Subscriber*>(user_data);
  CHECK(!g_raises.empty(), "a callback outside any raise");
  // The innermost raise is the one calling; a callback that belonged to an outer raise would not
  // match its event or its order.
  Raise& r = *g_raises.back();
  CHECK(s->event == event && r.event == event, "a callback of another event");
  CHECK(!s->ended, "a callback called after its subscription ended");
  while (r.next < r.order.size() && r.order[r.next] != s) ++r.next;
  // Places passed over on the way here stay uncalled, and raise later demands that they had ended.
  // With A, B and C in order and B ended by A, the call of C moves next from 1 to 2, and then on
  // to 3.
  CHECK(r.next < r.order.size(), "a callback out of its turn, or one subscribed during the raise");
  r.called[r.next] = true;
  return r.next++;
}

void check_lent_text(const uint16_t* units, size_t length, const String& expected) {
  CHECK((units == nullptr) == expected.is_absent(), "a lent string absent or present");
  if (units != nullptr) {
    // units may be read at length, one past the text, because a lent string too must end in a
    // zero.
    CHECK(units_of(units, length) == expected.view() && units[length] == 0,
          "a lent string: [" + hex(units_of(units, length)) + "], expected " + describe(expected));
  }
}

// A callback's own steps, on whatever it holds and was lent; then its answer.
int32_t respond(size_t place) {
  // Set before the steps run, as a raise nested in them returns to this one with the lent record
  // possibly changed.
  g_raises.back()->acted = true;
  // At the deepest level a callback still checks its arguments and answers, but runs no steps,
  // which ends the recursion.
  if (g.depth < kMaxDepth) {
    ++g.depth;
    for (int i = 0, n = static_cast<int>(g.in->below(4)); i < n; ++i) step();
    --g.depth;
  }
  // Zero, or 1 to 256: any non-zero answer must reach the vendor as 1.
  const int32_t answer = g.in->flag() ? 1 + g.in->u8() : 0;
  // Looked up again after the steps: nested raises have taken their own entries off by now, so the
  // top is this raise once more.
  g_raises.back()->answers[place] = answer;
  return answer;
}

// A handle lent for the call: alive with one reference, which goes when the call returns (a
// callback that retained it keeps its own).
template <class Body>
int32_t lend(uintptr_t handle, Kind kind, Body&& body) {
  CHECK(handle != 0, "a lent handle is never null");
  adopt(handle, kind);
  const int32_t answer = body();
  // The entry is searched for afresh, because the body's steps may have moved it, released it or
  // dropped it from the model. A callback that retained the handle goes from 2 to 1 and keeps it
  // alive for later steps.
  if (Held* h = g.find(handle); h != nullptr && h->references > 0) --h->references;
  return answer;
}

void on_nickname(void* user_data, int32_t error_code, const uint16_t* units, size_t length) {
  const size_t place = called(user_data, kNickname);
  CHECK(error_code == g_raises.back()->code, "the nickname's code");
  check_lent_text(units, length, g_raises.back()->text);
  // This callback returns nothing to the vendor, so the answer is recorded but not used; the call
  // is there for the steps it runs.
  respond(place);
}

void on_binder_list(void* user_data, int32_t error_code, corvane_binder_list* list) {
  const size_t place = called(user_data, kBinderListChange);
  CHECK(error_code == g_raises.back()->code, "the binder list's code");
  lend(reinterpret_cast<uintptr_t>(list), kBinderList, [&] {
    int32_t count = -1;
    CHECK_CODE(corvane_binder_list_count(&count, list), CORVANE_OK, "a lent list");
    // Once an earlier callback has had its turn it may have added entries or cleared the list, so
    // a differing count is then allowed.
    CHECK(count == g_raises.back()->count || g_raises.back()->acted,
          "the lent list holds the binders raised");
    return respond(place);
  });
}

void on_binder_verify(void* user_data, corvane_binder* binder) {
  const size_t place = called(user_data, kBinderVerify);
  lend(reinterpret_cast<uintptr_t>(binder), kBinder, [&] {
    corvane_string* name = nullptr;
    CHECK_CODE(corvane_binder_get_user_name(&name, binder), CORVANE_OK, "a lent binder");
    // The string is adopted either way, since the getter gave a reference; only the comparison
    // depends on whether the binder may have been changed.
    if (g_raises.back()->acted) {
      take_any_string(name);
    } else {
      take_string(name, g_raises.back()->user_name, "the lent binder's user_name");
    }
    return respond(place);
  });
}

int32_t on_request(void* user_data, const uint16_t* voice_id, size_t voice_id_length, int32_t event,
                   corvane_response* response, const uint16_t*, size_t, uint32_t) {
  const size_t place = called(user_data, kRequest);
  check_lent_text(voice_id, voice_id_length, g_raises.back()->text);
  CHECK(event == g_raises.back()->code, "the request's event");
  // The lent response is taken back after respond has run, so the steps inside can use it like any
  // other live handle.
  return lend(reinterpret_cast<uintptr_t>(response), kResponse, [&] {
    corvane_string* id = nullptr;
    CHECK_CODE(corvane_response_get_voice_id(&id, response), CORVANE_OK, "a lent response");
    if (g_raises.back()->acted) {
      take_any_string(id);
    } else {
      // Nothing has been written to the response before the first callback sees it, so the field
      // must be absent and no string is adopted.
      take_string(id, std::nullopt, "a fresh response's voice_id");
    }
    return respond(place);
  });
}

int32_t on_net_delay(void* user_data, const uint16_t* voice_id, size_t voice_id_length, uint64_t) {
  const size_t place = called(user_data, kNetDelay);
  check_lent_text(voice_id, voice_id_length, g_raises.back()->text);
  // No record is lent here, so the model's references need no change around the steps.
  return respond(place);
}

void subscribe() {
  // Made before the call because its address goes in as user_data; moving the unique_ptr into
  // g_subscribers later does not change that address.
  auto s = std::make_unique<Subscriber>();
  s->event = static_cast<Event>(g.in->below(kEvents));
  // 0 leaves out the out-pointer, 1 leaves out the function, and the other 14 values subscribe
  // properly.
  const size_t misuse = g.in->below(16);
  corvane_subscription* out = nullptr;
  corvane_subscription** where = misuse == 0 ? nullptr : &out;
  const bool no_fn = misuse == 1;
  int32_t got = 0;
  switch (s->event) {
    case kNickname:
      got = corvane_subscribe_nickname_update(where, no_fn ? nullptr : on_nickname, s.get());
      break;
    case kBinderListChange:
      got = corvane_subscribe_binder_list_change(where, no_fn ? nullptr : on_binder_list, s.get());
      break;
    case kBinderVerify:
      got = corvane_subscribe_binder_verify(where, no_fn ? nullptr : on_binder_verify, s.get());
      break;
    case kRequest:
      got = corvane_subscribe_request(where, no_fn ? nullptr : on_request, s.get());
      break;
    // kEvents counts the events and is never drawn, as below stops short of it; it shares a case
    // so that the switch names each enumerator.
    case kNetDelay:
    case kEvents:
      got = corvane_subscribe_net_delay(where, no_fn ? nullptr : on_net_delay, s.get());
      break;
  }
  if (misuse <= 1) {
    CHECK_CODE(got, CORVANE_MISSING_ARGUMENT, "subscribe without an out-pointer or function");
    CHECK(out == nullptr, "a refused subscription writes nothing");
    // The subscriber is destroyed on return, so a refused call must not have kept its address.
    return;
  }
  CHECK_CODE(got, CORVANE_OK, "subscribe");
  s->handle = reinterpret_cast<uintptr_t>(out);
  adopt(s->handle, kSubscription);
  // Appended at the end, so that g_subscribers stays in subscription order, which raise copies
  // into its expected order.
  g_subscribers.push_back(std::move(s));
}

// Raises one event through the entry point the fake was handed, when it was handed one.
void raise() {
  Raise r;
  r.event = static_cast<Event>(g.in->below(kEvents));
  // Taken once, before the vendor calls: a subscription made by a callback is not in order, and
  // called fails if it is entered during this raise.
  for (auto& s : g_subscribers) {
    if (s->event == r.event && !s->ended) r.order.push_back(s.get());
  }
  r.called.assign(r.order.size(), false);
  r.answers.assign(r.order.size(), 0);
  const sdk::_device_notify notify = fake().notify();
  const sdk::_quorin_callback service = fake().quorin_callback();
  const CString text = CString::from(*g.in);
  r.text = widened(text.text());
  r.code = g.in->number<int32_t>();
  // Must come before the entry point is called, since the callbacks read what they expect from the
  // top of the stack. The breaks below all lead to the pop after the switch.
  g_raises.push_back(&r);
  int32_t answer = -1;  // none asked for
  bool raised = false;
  switch (r.event) {
    case kNickname:
      if (!notify.on_nickname_update) break;
      raised = true;
      notify.on_nickname_update(r.code, text.get(), g.in->number<int32_t>());
      break;
    case kBinderListChange: {
      if (!notify.on_binder_list_change) break;
      raised = true;
      r.count = static_cast<int32_t>(g.in->below(4));
      auto records = native_array<sdk::_device_binder_info>(static_cast<size_t>(r.count));
      // The count raised is the number of records filled here, from 0 to 3, and the lent list must
      // report the same number.
      for (int32_t i = 0; i < r.count; ++i) records[static_cast<size_t>(i)] = binder(*g.in);
      notify.on_binder_list_change(r.code, records.get(), r.count);
      break;
    }
    case kBinderVerify: {
      if (!notify.on_binder_verify) break;
      raised = true;
      const sdk::_device_binder_info b = binder(*g.in);
      // The name is read within the array's size, then widened to UTF-16 for comparison with the
      // string the binder gives.
      r.user_name = std::u16string(widened(bounded(b.user_name, sizeof b.user_name)).view());
      notify.on_binder_verify(b);
      break;
    }
    case kRequest: {
      if (!service.on_request_callback) break;
      raised = true;
      // Masked before the call and stored back, so that on_request compares with the number really
      // sent: -1 becomes 7 and 10 becomes 2.
      r.code &= 7;
      answer = service.on_request_callback(text.get(), static_cast<sdk::_quorin_event>(r.code),
                                           nullptr, nullptr, 0);
      break;
    }
    case kNetDelay:
    case kEvents:
      if (!service.on_net_delay_callback) break;
      raised = true;
      answer = service.on_net_delay_callback(text.get(), g.in->number<uint64_t>());
      break;
  }
  g_raises.pop_back();
  // With no entry point there was nobody to call, and the subscribers left uncalled would fail the
  // check below.
  if (!raised) return;
  for (size_t i = 0; i < r.order.size(); ++i) {
    // One ended during the raise may have been called or not; every other one was.
    CHECK(r.called[i] || r.order[i]->ended, "a subscriber was not called");
  }
  if (answer >= 0) {
    // The last place in order decides, not the last callback that ran. With answers 5 and then 0
    // the vendor gets 0; with 0 and then 5 it gets 1. If the last subscriber ended before its
    // turn, or there is none, it gets 0.
    const bool last = !r.order.empty() && r.called.back() && r.answers.back() != 0;
    CHECK(answer == (last ? 1 : 0), "the vendor gets the last subscriber's answer");
  }
}

// --- The run -------------------------------------------------------------------------------

void step() {
  // The count goes up before the step runs, so steps nested in this one see it. The limit is
  // tested here as well as in run, because callbacks call step directly.
  if (g.in->empty() || ++g.steps > kMaxSteps) return;
  // Creating, releasing and setting text have two of the 20 numbers, the rest one each. Changing
  // the numbers changes the meaning of stored inputs.
  switch (g.in->below(20)) {
    case 0:
    case 1:
      create();
      break;
    case 2:
      retain_or_release(true);
      break;
    case 3:
    case 4:
      retain_or_release(false);
      break;
    case 5:
      string_create();
      break;
    case 6:
      string_read();
      break;
    case 7:
    case 8:
      text_field();
      break;
    case 9:
      value_field();
      break;
    case 10:
      shared_field();
      break;
    case 11:
      record_list();
      break;
    case 12:
      string_list();
      break;
    case 13:
      device_init();
      break;
    case 14:
      start_service();
      break;
    case 15:
      nickname();
      break;
    case 16:
      binder_list();
      break;
    case 17:
      request();
      break;
    case 18:
      subscribe();
      break;
    default:
      raise();
      break;
  }
  // The callback that runs this step holds its lent handle besides.
  if (g.depth == 0) check_balance("a step");
}

// Lets go of everything the sequence still holds; then nothing may be alive.
void release_all() {
  // Nothing in this loop adopts a handle, so held does not move and the reference below stays
  // valid.
  for (size_t i = 0; i < g.held.size(); ++i) {
    Held& h = g.held[i];
    for (const Lifetime& l : kLifetimes) {
      if (l.kind != h.kind) continue;
      // Releases as many times as the model has references, each of which must succeed: one that
      // fails early means corvane counted fewer.
      while (h.references > 0) {
        CHECK_CODE(l.release(h.handle), CORVANE_OK, "the last releases");
        --h.references;
        // Ending a subscription takes one call whatever the count, so a second must not be
        // expected to succeed.
        if (h.kind == kSubscription) h.references = 0;
      }
      // One release more than there were references, also for handles released long before: the
      // number must still be known as released.
      CHECK_CODE(l.release(h.handle), CORVANE_RELEASED_HANDLE, "released, and recognised");
    }
  }
  // The model has no live handle left at this point, so the count in the process must be zero.
  check_balance("the last releases");
}

void run(Input& in) {
  // The fake keeps results, queued answers and entry points from step to step, so it is cleared
  // before the model starts afresh.
  fake().reset();
  g = Model{};
  g.in = &in;
  // The model is empty, so this asks that nothing is alive yet, before any step could be blamed
  // for it.
  check_balance("the start");
  while (!in.empty() && g.steps < kMaxSteps) step();
  // Must come before the subscribers are freed: until a subscription ends, the library holds a
  // pointer to its subscriber.
  release_all();
  // What the run allocated goes with it: the next run starts from nothing.
  std::vector<std::unique_ptr<Subscriber>>().swap(g_subscribers);
  // Also drops the pointer to the input, which belongs to the caller and ends with this run.
  g = Model{};
  fake().reset();
}

}  // namespace
}  // namespace corvane::fuzzing

// libFuzzer calls this many times in one process, so handle numbers keep rising from input to
// input. A failed expectation is reported through CHECK, not through the value returned, which is
// always 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzzing::Input in(data, size);
  corvane::fuzzing::run(in);
  return 0;
}
