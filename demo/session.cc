// The demo session's steps. Each makes its calls on the host thread, prints them with their
// results, and checks the events the Watcher recorded, waiting for them through the Inbox.
#include "demo/session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "corvane/facade/result.h"
#include "corvane/host/utf8.h"
#include "demo/command_line.h"
#include "demo/describe.h"
#include "demo/qr_view.h"
#include "demo/samples.h"

namespace corvane::demo {

namespace {

// The device's identity. The serial number and ids are ASCII: they reach the vendor library
// in the C runtime's locale encoding, which the demo leaves at its default.
constexpr char16_t kSerial[] = u"QZ-DEMO-0001";
// The stand-in accepts any license that is not empty; a real one comes from the setting.
constexpr char kDefaultLicense[] = "demo-license-5f1c9a7e2b4d";
constexpr char16_t kAppId[] = u"corvane.demo";
constexpr int32_t kProductId = 4242;
constexpr int32_t kKeyVersion = 1;
constexpr int32_t kHardwareVersion = 3;

constexpr char16_t kNickname[] = u"Living Room Speaker";
constexpr char16_t kAlias[] = u"Grandma";
// Values of a binder's type: 1 is a user who is bound, 2 is a user whose bind request still waits
// for an answer.
constexpr int32_t kBound = 1;
constexpr int32_t kPending = 2;

// Request texts: the stand-in answers "play" with a playlist and echoes other texts.
constexpr char kPlaylistText[] = "play some music";
// Covers UTF-8 sequences of one, two, three and four bytes; the last character is also a surrogate
// pair in UTF-16. The 15 characters take 24 bytes, so a length counted in characters would cut the
// text short.
constexpr char kNonAsciiText[] = "Grüß dich! 你好 🎧";

// The first entry with this user name, or null when there is none. A null list counts as empty.
// The binder steps use the null result to see that a user has gone from a list.
Ref<QZ_BINDER_INFO_CS> find_user(const BinderList& list, std::u16string_view user) {
  for (int32_t i = 0; list && i < list->count(); ++i) {
    if (list->item(i)->Getuser_name().view() == user) return list->item(i);
  }
  return nullptr;
}

// Keeps the list's order, which gives the front and back of the result a fixed meaning for
// `binders`. A null list gives an empty result.
std::vector<Ref<QZ_BINDER_INFO_CS>> of_type(const BinderList& list, int32_t type) {
  std::vector<Ref<QZ_BINDER_INFO_CS>> out;
  for (int32_t i = 0; list && i < list->count(); ++i) {
    if (list->item(i)->Gettype() == type) out.push_back(list->item(i));
  }
  return out;
}

// Four decimal numbers joined by dots.
bool is_version_text(const String& text) {
  int numbers = 0;
  bool in_number = false;
  for (char16_t c : text.view()) {
    if (c >= u'0' && c <= u'9') {
      if (!in_number) ++numbers;
      in_number = true;
    } else if (c == u'.' && in_number) {
      in_number = false;
    } else {
      return false;
    }
  }
  return numbers == 4 && in_number;
}

// Builds a new context for each request. The number goes into both the id and the request
// parameter; `check_turn` later compares the id with the one that each response carries, so two
// turns must not share a number.
Ref<QZCA_PARAM_CONTEXT_CS> make_context(int number) {
  auto context = std::make_shared<QZCA_PARAM_CONTEXT_CS>();
  context->Setid(from_utf8("demo-context-" + std::to_string(number)));
  context->Setspeak_timeout(5000);
  context->Setsilent_timeout(800);
  context->Setvoice_request_begin(true);
  context->Setvoice_request_end(true);
  context->Setwakeup_profile(QZCA_WAKEUP_PROFILE_CS::qzca_wakeup_profile_near);
  context->Setwakeup_type(QZCA_WAKEUP_TYPE_CS::qzca_wakeup_type_cloud);
  context->Setwakeup_word(u"Hey Quorin");
  context->Setrequest_param(static_cast<uint64_t>(number));
  context->Setskill_info({u"Demo", u"skill.demo", 0});
  return context;
}

// Every text a response carries for the user, each once: its spoken text and its text
// resources.
std::vector<std::u16string> answer_texts(const RequestTrace& trace) {
  std::vector<std::u16string> out;
  auto keep = [&](const String& text) {
    const std::u16string t(text.view());
    // Compares with the texts already kept, so the order of arrival survives and a spoken text
    // repeated as a text resource appears once. Empty texts are dropped.
    if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  for (const auto& response : trace.responses) {
    keep(response->Getrsp_text());
    const auto groups = response->Getresource_groups();
    for (int32_t g = 0; g < groups->count(); ++g) {
      const auto resources = groups->item(g)->GetResource();
      for (int32_t r = 0; r < resources->count(); ++r) {
        if (resources->item(r)->Getformat() == QZCA_RESOURCE_FORMAT_CS::qzca_resource_text) {
          keep(resources->item(r)->Getcontent());
        }
      }
    }
  }
  return out;
}

// Where two byte strings first differ, for a failure message.
std::string first_difference(const Bytes& a, const Bytes& b) {
  // Giving both ends stops the scan at the shorter string. If one string is the first 100 bytes of
  // the other, the result is byte 100, and the sizes in the message show that one is merely
  // longer. Equal strings give their full size.
  const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return "they differ from byte " + std::to_string(pa - a.begin()) + " (sizes " +
         std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")";
}

// Goes through UTF-16, so a folder name with non-ASCII letters does not depend on the locale's
// narrow encoding.
String path_string(const std::filesystem::path& path) { return String(path.u16string()); }

}  // namespace

Session::Session(Console& console, Inbox& inbox, const Options& options,
                 std::filesystem::path folder)
    : console_(console), inbox_(inbox), options_(options), folder_(std::move(folder)) {}

Session::~Session() {
  // Shuts the device down when the session ends before `release` has run. `release` clears the
  // flag, so the device is not shut down a second time here.
  if (device_started_) sdk_._device_uninit();
}

const std::u16string& Session::license() {
  // Worked out on the first call and kept for the life of the program, so a later change of the
  // environment variable has no effect and the returned reference stays valid. A variable that is
  // set but empty counts as unset.
  static const std::u16string license = [] {
    const char* setting = std::getenv("CORVANE_DEMO_LICENSE");
    return std::u16string(
        from_utf8(setting != nullptr && *setting != '\0' ? setting : kDefaultLicense).view());
  }();
  return license;
}

// The order matters. The first step starts the device and sets the flag that the steps marked true
// depend on; the last one shuts it down, so a new step that needs the device belongs before it.
std::vector<Session::Step> Session::steps() {
  std::vector<Step> all = {
      {"start-up", false, [this](Verdict& v) { start_up(v); }},
      {"conversation service", true, [this](Verdict& v) { start_service(v); }},
      {"version, uin, profile and nickname", true, [this](Verdict& v) { identity(v); }},
      {"binders: list, alias, refuse, erase", true, [this](Verdict& v) { binders(v); }},
      {"QR code and a bind request", true, [this](Verdict& v) { qr_code(v); }},
      {"text request answered with a playlist", true, [this](Verdict& v) { playlist(v); }},
      {"non-ASCII text both ways", true, [this](Verdict& v) { non_ascii_text(v); }},
  };
  // `own_text` dereferences the option without a check, so its step is added only when there is a
  // text.
  if (options_.text)
    all.push_back({"your text request", true, [this](Verdict& v) { own_text(v); }});
  all.push_back({"command", true, [this](Verdict& v) { command(v); }});
  all.push_back({"state report", true, [this](Verdict& v) { state_report(v); }});
  all.push_back({"word list and app list", true, [this](Verdict& v) { lists(v); }});
  all.push_back({"V2A and availability", true, [this](Verdict& v) { switches(v); }});
  // The decoding steps are marked false: they run, and can pass, even when the device did not
  // start.
  all.push_back({"protected audio file", false, [this](Verdict& v) { decode_sample(v, false); }});
  all.push_back({"protected video file", false, [this](Verdict& v) { decode_sample(v, true); }});
  for (const DecodeJob& job : options_.decodes) {
    // The step keeps a reference to the job inside `options_.decodes`, so that vector must stay
    // unchanged until the steps have run.
    all.push_back({"your file " + job.in, false, [this, &job](Verdict& v) { decode_own(v, job); }});
  }
  all.push_back({"release", true, [this](Verdict& v) { release(v); }});
  return all;
}

// A failed step does not end the run. The later ones still get their turn, and the outcome tells
// how many of the total passed.
Outcome Session::run() {
  const std::vector<Step> all = steps();
  Outcome outcome;
  outcome.steps = static_cast<int>(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (run_step(static_cast<int>(i) + 1, outcome.steps, all[i])) ++outcome.passed;
  }
  return outcome;
}

// Each step gets a new verdict, so failures do not carry over from one step to the next. A step
// may record several failures, and they are printed one by one.
bool Session::run_step(int number, int count, const Step& step) {
  const std::string title =
      "step " + std::to_string(number) + " of " + std::to_string(count) + ": " + step.name;
  console_.print_plain("\n");
  console_.print("== " + title);
  Verdict v;
  // A skipped step is recorded as a failure, so a device that did not start cannot leave the
  // session looking fully passed.
  if (step.needs_device && !device_started_) {
    v.expect(false, "skipped: the device did not start");
  } else {
    step.body(v);
  }
  if (v.passed()) {
    console_.print("== passed: " + title);
  } else {
    for (const std::string& failure : v.failures()) console_.print("== FAILED: " + failure);
  }
  return v.passed();
}

// The library call has already been made when this runs, because its result arrives as an
// argument. The method prints the call, compares the result with the expected code and returns
// whether they match, so that a caller can stop early. The decoding steps expect 1; `start_up`
// treats 0 as success.
bool Session::call(Verdict& v, const std::string& text, int32_t result, int32_t expected) {
  console_.print(text + " = " + std::to_string(result));
  return v.expect(result == expected,
                  text + " gave " + result_text(result) + ", not " + std::to_string(expected));
}

// Waits until `ready` holds for what the Inbox has recorded, or until the Inbox's timeout passes,
// which is recorded as a failure. Conditions should look at recorded state, such as a count above
// an earlier mark, so that an event arriving between the library call and the wait still counts.
template <class Ready>
bool Session::await(Verdict& v, const std::string& what, Ready&& ready) {
  if (inbox_.wait_for(ready)) return true;
  return v.expect(false,
                  "no " + what + " within " + std::to_string(inbox_.timeout().count()) + " ms");
}

// `after` is the number of lists recorded before the call under test. The lists that came since
// then are searched and any one may fit, because the first to arrive may not show the change yet
// and a later one may already show another.
bool Session::await_binder_list(Verdict& v, size_t after, const std::string& what,
                                const std::function<bool(const BinderList&)>& fits) {
  return await(v, what, [&](const Seen& s) {
    for (size_t i = after; i < s.binder_lists.size(); ++i) {
      if (fits(s.binder_lists[i])) return true;
    }
    return false;
  });
}

void Session::start_up(Verdict& v) {
  const String folder = path_string(folder_);
  const int32_t result =
      sdk_._device_init(kSerial, license(), kAppId, folder, kProductId, kKeyVersion,
                        kHardwareVersion, static_cast<int32_t>(QZCA_RUN_MODE_CS::run_mode_default));
  // Set from the init result alone, before the network and login checks. A failed login thus fails
  // this step but lets the later ones run, and the device still gets shut down at the end.
  device_started_ = result == 0;
  const std::string text =
      "_device_init(sn=" + quoted(kSerial) + ", license=<not shown>, appid=" + quoted(kAppId) +
      ", localfolder=" + quoted(folder) + ", product_id=" + std::to_string(kProductId) +
      ", key_version=" + std::to_string(kKeyVersion) +
      ", hardware_version=" + std::to_string(kHardwareVersion) + ", run_mode=run_mode_default)";
  if (!call(v, text, result)) return;
  // Searches the recorded statuses rather than looking at the latest, so a connection that came up
  // and then changed again still counts. A timeout is recorded, but the login is waited for all
  // the same.
  await(v, "callBackOnNetStatusChange with status 1", [](const Seen& s) {
    return std::find(s.net_status.begin(), s.net_status.end(), 1) != s.net_status.end();
  });
  if (!await(v, "callBackOnLoginComplete", [](const Seen& s) { return !s.logins.empty(); })) {
    return;
  }
  // `logins.back()` needs at least one login, which the wait above has made certain. If there were
  // several, the latest decides.
  inbox_.read([&](const Seen& s) {
    v.expect(s.logins.back() == 0, "login failed with " + std::to_string(s.logins.back()));
    v.expect(s.log_lines > 0, "no callBackOnLog line came");
  });
}

void Session::start_service(Verdict& v) {
  call(v, "_quorin_start_service()", sdk_._quorin_start_service());
}

void Session::identity(Verdict& v) {
  const String version = sdk_._device_get_sdk_version();
  console_.print("_device_get_sdk_version() = " + quoted(version));
  v.expect(is_version_text(version), "the version is not four numbers: " + quoted(version));

  const uint64_t uin = sdk_._device_get_uin();
  char hex[32];
  // The buffer needs 19 characters: "0x", 16 digits and the closing zero. The cast matches the
  // argument to the format, since `uint64_t` is a different type on some platforms.
  std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(uin));
  console_.print("_device_get_uin() = " + std::to_string(uin) + " (" + hex + ")");
  v.expect(uin != 0, "the uin is 0");

  auto profile = std::make_shared<QZ_DEVICE_PROFILE_CS>();
  if (call(v, "_device_get_device_profile(profile)", sdk_._device_get_device_profile(profile))) {
    console_.print("  profile " + describe(*profile));
  }

  // Count the events before making the call. The update's event may arrive before the call
  // returns; a count taken afterwards would include it, and the wait would then run into its
  // timeout. The other steps that wait for an event use marks in the same way.
  const size_t mark = inbox_.read([](const Seen& s) { return s.nicknames.size(); });
  call(v, "_device_update_device_nickname(" + quoted(kNickname) + ")",
       sdk_._device_update_device_nickname(kNickname));
  if (!await(v, "callBackOnNicknameUpdate",
             [&](const Seen& s) { return s.nicknames.size() > mark; })) {
    return;
  }
  // The entry at index `mark` is the first one recorded after the count was taken: with 2 earlier
  // updates the mark is 2, and the new one is the third.
  const auto [code, nickname] = inbox_.read([&](const Seen& s) { return s.nicknames[mark]; });
  v.expect(code == 0 && nickname == String(kNickname),
           "the nickname update reported " + std::to_string(code) + ", " + quoted(nickname));
  // A second, empty profile object is filled here, so the name compared below cannot be left over
  // from the first query.
  auto after = std::make_shared<QZ_DEVICE_PROFILE_CS>();
  if (call(v, "_device_get_device_profile(profile)", sdk_._device_get_device_profile(after))) {
    console_.print("  profile " + describe(*after));
    v.expect(after->Getdevice_name() == String(kNickname), "the profile kept its old name");
  }
}

// Works on the list as it stood at the start: the first bound binder gets the alias, a waiting
// request is refused, and the last bound binder is erased. After each change the step waits for a
// new list that shows it. The erased user is really removed, so later steps cannot count on that
// binder.
void Session::binders(Verdict& v) {
  auto list = make_list<Ref<QZ_BINDER_INFO_CS>>();
  if (!call(v, "_device_get_binder_list(binderList)", sdk_._device_get_binder_list(list))) return;
  console_.print("  binderList (" + std::to_string(list->count()) + "):\n" +
                 describe(list, "    "));
  const auto bound = of_type(list, kBound);
  // Stops here on an empty result, because `front` and `back` below need at least one entry. With
  // exactly one bound binder, the same user is first renamed and then erased.
  if (!v.expect(!bound.empty(), "the device has no bound binder")) return;

  auto requests = make_list<Ref<QZ_BINDER_INFO_CS>>();
  call(v, "_device_get_all_unverify_bind_request(binderList)",
       sdk_._device_get_all_unverify_bind_request(requests));
  const auto pending = of_type(requests, kPending);
  console_.print("  of them waiting for an answer (type 2): " + std::to_string(pending.size()));

  // Called again before each change, so that a list sent for an earlier change is not taken as the
  // answer to the next one.
  auto lists_seen = [&] {
    return inbox_.read([](const Seen& s) { return s.binder_lists.size(); });
  };
  const String first(bound.front()->Getuser_name());
  size_t mark = lists_seen();
  call(v, "_device_update_binder_alias(" + quoted(first) + ", " + quoted(kAlias) + ")",
       sdk_._device_update_binder_alias(first, kAlias));
  await_binder_list(v, mark, "binder list showing the alias", [&](const BinderList& l) {
    const auto b = find_user(l, first.view());
    return b && b->Getnick_name() == String(kAlias);
  });

  // Having no waiting request is not a failure; the refusal is then left out.
  if (!pending.empty()) {
    const String asker(pending.front()->Getuser_name());
    mark = lists_seen();
    call(v, "_device_handle_binder_verify_request(" + quoted(asker) + ", false)",
         sdk_._device_handle_binder_verify_request(asker, false));
    await_binder_list(v, mark, "binder list without the refused request",
                      [&](const BinderList& l) { return !find_user(l, asker.view()); });
  }

  const String erased(bound.back()->Getuser_name());
  mark = lists_seen();
  call(v, "_device_erase_binder(" + quoted(erased) + ")", sdk_._device_erase_binder(erased));
  await_binder_list(v, mark, "binder list without the erased binder",
                    [&](const BinderList& l) { return !find_user(l, erased.view()); });
}

void Session::qr_code(Verdict& v) {
  // Both counts are taken before the refresh. A bind request may arrive while the image is still
  // being read and drawn, and a count taken after that would miss it.
  const auto [qr_mark, request_mark] = inbox_.read([](const Seen& s) {
    return std::pair{s.qr_codes.size(), s.bind_requests.size()};
  });
  if (!call(v, "_device_refresh_qr_code()", sdk_._device_refresh_qr_code())) return;
  if (!await(v, "callBackOnQrCodeRefresh",
             [&](const Seen& s) { return s.qr_codes.size() > qr_mark; })) {
    return;
  }
  const QrCodeEvent qr = inbox_.read([&](const Seen& s) { return s.qr_codes[qr_mark]; });
  v.expect(qr.error_code == 0, "the QR code came with error " + std::to_string(qr.error_code));
  v.expect(qr.expire_in > 0, "the QR code expires at once");
  // Wrong error and expiry values are only recorded, but without a path there is no image to show
  // and so no reason to wait for a scan.
  if (!v.expect(!qr.path.empty(), "the QR code has no image path")) return;
  show_qr_code(v, qr.path);

  console_.print("waiting for a user to scan the code and ask to bind");
  if (!await(v, "callBackOnBinderVerify",
             [&](const Seen& s) { return s.bind_requests.size() > request_mark; })) {
    return;
  }
  const String user =
      inbox_.read([&](const Seen& s) { return s.bind_requests[request_mark]->Getuser_name(); });
  // A new mark, taken just before the approval, so that lists sent earlier in this step are
  // ignored.
  const size_t mark = inbox_.read([](const Seen& s) { return s.binder_lists.size(); });
  call(v, "_device_handle_binder_verify_request(" + quoted(user) + ", true)",
       sdk_._device_handle_binder_verify_request(user, true));
  await_binder_list(v, mark, "binder list with the new binder", [&](const BinderList& l) {
    const auto b = find_user(l, user.view());
    // Being on the list is not enough, since a user with type 2 is still waiting; the approval
    // counts once the type is 1.
    return b && b->Gettype() == kBound;
  });
}

// Goes from file to bytes, picture and modules, and stops at the first stage that fails, because
// each needs the result of the one before. A failure here marks the step as failed, but `qr_code`
// still goes on to wait for a scan.
void Session::show_qr_code(Verdict& v, const String& path) {
  const std::filesystem::path file{std::u16string(path.view())};
  const auto bytes = read_file(file);
  if (!v.expect(bytes.has_value(), "cannot read the QR code image " + quoted(path))) return;
  // A view of the bytes, not a copy, so `bytes` has to outlive the call.
  const auto picture = read_bmp({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  if (!v.expect(picture.has_value(), "the QR code file is not a 1-bit BMP image")) return;
  const auto modules = find_modules(*picture);
  if (!v.expect(modules.has_value(), "no QR code found in the image")) return;
  // A QR code of version v has 4v + 17 modules a side, so 29 modules give (29 - 17) / 4 = version
  // 3.
  console_.print("  the image: " + std::to_string(bytes->size()) + " bytes, " +
                 std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                 " pixels, a QR code of " + std::to_string(modules->size) + "x" +
                 std::to_string(modules->size) + " modules (version " +
                 std::to_string((modules->size - 17) / 4) + ")");
  std::string drawing;
  // The third argument says whether glyphs draw the dark modules, which is right on a light
  // terminal; on a dark one they draw the light modules. The quiet zone is 4 modules wide.
  for (const std::string& row : draw(*modules, 4, options_.light_terminal)) {
    drawing += "    " + row + "\n";
  }
  console_.print_plain(drawing);
}

// Sends one text and waits for the request to end. A refused call, a missing id or a timeout gives
// an empty result. Faults found by `check_turn` are only recorded in the verdict, and the turn is
// still returned so that the caller can go on to examine the answers.
std::optional<Session::Turn> Session::converse(Verdict& v, const std::string& text) {
  auto voice_id = std::make_shared<VOICE_ID_CS>();
  // The counter goes up with each request, including one that is refused, so context ids are not
  // reused within a session.
  auto context = make_context(++contexts_);
  auto raw = std::make_shared<ByteArray>(std::vector<uint8_t>(text.begin(), text.end()));
  // The length is in UTF-8 bytes, the same unit as `raw`, and not in characters.
  const auto length = static_cast<uint32_t>(text.size());
  const int32_t result =
      sdk_._quorin_request(voice_id, QZCA_CHAT_TYPE_CS::qzca_chat_via_text, raw, length, context);
  // The id is an output of the request, so it can be read only after the call has returned. It
  // then serves as the key to the request's recorded events.
  const String id = voice_id->Get();
  if (!call(v,
            "_quorin_request(voice_id, qzca_chat_via_text, " + quoted(from_utf8(text)) + " (" +
                std::to_string(length) + " bytes), " + std::to_string(length) + ", context " +
                quoted(context->Getid()) + ")",
            result)) {
    return std::nullopt;
  }
  console_.print("  voice_id=" + quoted(id));
  if (!v.expect(!id.empty(), "no request id came back")) return std::nullopt;
  const std::u16string key(id.view());
  // Looks the request up with `find`, since no entry need exist under this id yet.
  if (!await(v, "qzca_event_on_idle for " + quoted(id), [&](const Seen& s) {
        const auto it = s.requests.find(key);
        return it != s.requests.end() && it->second.ended();
      })) {
    return std::nullopt;
  }
  // Copies the trace out of the Inbox, so the checks work on a fixed state. `at` finds the entry
  // because the wait above has already seen it.
  Turn turn{id, context->Getid(), inbox_.read([&](const Seen& s) { return s.requests.at(key); })};
  check_turn(v, turn);
  return turn;
}

void Session::check_turn(Verdict& v, const Turn& turn) {
  const RequestTrace& trace = turn.trace;
  // `front` needs at least one event. `converse` calls this only after the trace has ended, so
  // keep that order if the checks are moved.
  v.expect(trace.events.front() == QZCA_EVENT_CS::qzca_event_on_request_start,
           "the first event was " + name_of(trace.events.front()));
  v.expect(!trace.responses.empty(), "no qzca_event_on_response came");
  for (const auto& response : trace.responses) {
    v.expect(response->GetVoiceId() == turn.id, "a response names another request");
    // A response without a context fails the check below and is not dereferenced.
    const auto context = response->Getcontext();
    v.expect(context && context->Getid() == turn.context_id,
             "a response does not carry the request's context");
  }
  console_.print("  " + quoted(turn.id) + ": " + std::to_string(trace.events.size()) + " events, " +
                 std::to_string(trace.responses.size()) +
                 (trace.responses.size() == 1 ? " response" : " responses") +
                 "; the host answered true to each");
}

void Session::playlist(Verdict& v) {
  const auto turn = converse(v, kPlaylistText);
  if (!turn) return;
  int groups = 0;
  int songs = 0;
  for (const auto& response : turn->trace.responses) {
    const auto list = response->Getresource_groups();
    // The size is compared for each response on its own, since wrong sizes in two responses could
    // cancel out in a sum. The totals for the printed line run over all responses.
    v.expect(response->Getresource_groups_size() == static_cast<uint32_t>(list->count()),
             "resource_groups_size differs from the groups delivered");
    groups += list->count();
    for (int32_t g = 0; g < list->count(); ++g) {
      const auto resources = list->item(g)->GetResource();
      for (int32_t r = 0; r < resources->count(); ++r) {
        // One resource in URL format is counted as one song; other formats are passed over.
        if (resources->item(r)->Getformat() == QZCA_RESOURCE_FORMAT_CS::qzca_resource_url) ++songs;
      }
    }
  }
  console_.print("  the playlist: " + std::to_string(groups) + " groups, " + std::to_string(songs) +
                 " songs");
  v.expect(songs > 0, "the playlist holds no song");
}

void Session::non_ascii_text(Verdict& v) {
  const auto turn = converse(v, kNonAsciiText);
  if (!turn) return;
  const String sent = from_utf8(kNonAsciiText);
  for (const auto& response : turn->trace.responses) {
    // The transcript must equal the sent text exactly. Both sides are UTF-16 by now, so a wrong
    // conversion in either direction shows up as a difference.
    v.expect(response->Getrequest_text() == sent,
             "the transcript came back as " + quoted(response->Getrequest_text()));
  }
  const auto texts = answer_texts(turn->trace);
  // Looks for the sent text inside an answer rather than for an equal one, so an answer may put
  // other words around it.
  const bool echoed = std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) {
    return t.find(sent.view()) != std::u16string::npos;
  });
  if (v.expect(echoed, "no answer repeats the text")) {
    console_.print("  the text went out as UTF-8 and came back unchanged: " + quoted(sent));
  }
}

void Session::own_text(Verdict& v) {
  const auto turn = converse(v, *options_.text);
  if (!turn) return;
  // The answers are printed without being judged, as nothing is known about what they should say.
  // Whether the step passes depends on the checks in `converse`.
  for (const std::u16string& text : answer_texts(turn->trace)) {
    console_.print("  answer: " + quoted(String(text)));
  }
}

void Session::command(Verdict& v) {
  auto voice_id = std::make_shared<VOICE_ID_CS>();
  const char16_t kParam[] = u"{\"level\":40}";
  if (!call(v, "_quorin_request_cmd(voice_id, \"volume\", \"set\", " + quoted(kParam) + ")",
            sdk_._quorin_request_cmd(voice_id, u"volume", u"set", kParam))) {
    return;
  }
  console_.print("  voice_id=" + quoted(voice_id->Get()) +
                 " (corvane hands the vendor library no command-result callback, so "
                 "callBackOnRequestCMD stays silent)");
  // With no result event to wait for, the return code and this id are all that the step can check.
  v.expect(!voice_id->Get().empty(), "no command id came back");
}

void Session::state_report(Verdict& v) {
  auto state = std::make_shared<QZCA_PARAM_STATE_CS>();
  state->Setskill_info({u"Music", u"skill.music", 2});
  state->Setplay_state(1);
  state->Setplay_id(u"song-102");
  state->Setplay_content(u"https://media.quorin-sim.invalid/song/102.mp3");
  state->Setplay_offset(61000);
  // Names with accented letters are narrow UTF-8 literals and have to be converted; plain ASCII
  // values can be UTF-16 literals directly.
  state->Setresource_name(from_utf8("Café Lumière"));
  state->Setperformer(from_utf8("Élodie"));
  state->Setcollection(u"Demo Mix");
  state->Setcover_url(u"https://img.quorin-sim.invalid/cover/102.png");
  state->Setvolume(40);
  state->Setbrightness(80);
  // No event is waited for, so the return code alone decides this step.
  call(v,
       "_quorin_report_state(state: skill.music, playing " + quoted(state->Getplay_id()) + " " +
           quoted(state->Getresource_name()) + " by " + quoted(state->Getperformer()) +
           " at 61000 ms, volume 40)",
       sdk_._quorin_report_state(state));
}

void Session::lists(Verdict& v) {
  auto words = make_list<String>({u"Alice", from_utf8("李波"), from_utf8("Chloé")});
  call(v, "_quorin_set_words_list(qzca_words_contact, [\"Alice\", \"李波\", \"Chloé\"])",
       sdk_._quorin_set_words_list(QZCA_WORDS_TYPE_CS::qzca_words_contact, words));

  // Counted after the word list call and just before the app list call, so uploads recorded up to
  // this point are not taken for the app list's.
  const size_t mark = inbox_.read([](const Seen& s) { return s.uploads.size(); });
  auto apps = make_list<String>({u"com.example.music", u"com.example.radio", u"com.example.news"});
  if (!call(v,
            "_quorin_set_app_list([\"com.example.music\", \"com.example.radio\", "
            "\"com.example.news\"])",
            sdk_._quorin_set_app_list(apps))) {
    return;
  }
  if (!await(v, "callBackOnQuorinUploadData",
             [&](const Seen& s) { return s.uploads.size() > mark; })) {
    return;
  }
  const auto [id, result] = inbox_.read([&](const Seen& s) { return s.uploads[mark]; });
  v.expect(result == 0, "the upload finished with " + std::to_string(result));
  v.expect(!id.empty(), "the upload result names no upload");
}

void Session::switches(Verdict& v) {
  call(v, "_quorin_enable_V2A(true)", sdk_._quorin_enable_V2A(true));
  call(v, "_quorin_set_device_availability(1)", sdk_._quorin_set_device_availability(1));
}

// Makes a plain file and its protected copy, has the library decode the copy into a third file,
// and compares that with the plain bytes still in memory. The files stay in the session's folder.
void Session::decode_sample(Verdict& v, bool video) {
  const std::string key = video ? "demo-video-key" : "demo-audio-key";
  // The video is longer than the protected part, so 200000 - 131072 = 68928 bytes follow it
  // unprotected and must come through unchanged. The audio has 12000 samples of 2 bytes after a
  // 44-byte header, 24044 bytes in all, and is protected throughout.
  const Bytes plain = video ? make_video_sample(200000) : make_audio_sample(12000);
  const Bytes locked = protect(plain, key, video ? kProtectedVideoPrefix : UINT64_MAX);
  const std::string name = video ? "sample.mp4" : "sample.wav";
  const auto plain_path = folder_ / name;
  const auto locked_path = folder_ / (name + ".protected");
  const auto out_path = folder_ / ("decoded-" + name);
  if (!v.expect(write_file(plain_path, plain) && write_file(locked_path, locked),
                "cannot write the sample files into " + shown(folder_))) {
    return;
  }
  console_.print("  made " + shown(plain_path) + " (" + std::to_string(plain.size()) +
                 " bytes) and its protected copy " + shown(locked_path) +
                 (video ? " (only its first 131072 bytes protected)" : ""));
  // Without this check, a protection that did nothing would let a decoder that merely copies its
  // input pass the comparison below.
  v.expect(locked != plain, "protecting changed nothing");
  const String k = from_utf8(key);
  const String in = path_string(locked_path);
  const String out = path_string(out_path);
  const int32_t result =
      video ? sdk_._quorin_decode_video(k, in, out) : sdk_._quorin_decode(k, in, out);
  if (!call(v,
            std::string(video ? "_quorin_decode_video(" : "_quorin_decode(") + quoted(k) + ", " +
                quoted(in) + ", " + quoted(out) + ")",
            result, 1)) {
    return;
  }
  const auto decoded = read_file(out_path);
  if (!v.expect(decoded.has_value(), "cannot read " + shown(out_path))) return;
  // The message is built before the comparison is judged, so `first_difference` also runs when the
  // two are equal and has to cope with that.
  if (v.expect(*decoded == plain, "the decoded file is not the plain original: " +
                                      first_difference(*decoded, plain))) {
    console_.print("  the decoded file matches the plain original byte for byte (" +
                   std::to_string(decoded->size()) + " bytes)");
  }
}

// There is no plain original to compare with here, so the step checks only that the library
// reports 1 and that the output file can be read.
void Session::decode_own(Verdict& v, const DecodeJob& job) {
  const String key = from_utf8(job.key);
  const String in = from_utf8(job.in);
  const String out = from_utf8(job.out);
  const int32_t result =
      job.video ? sdk_._quorin_decode_video(key, in, out) : sdk_._quorin_decode(key, in, out);
  if (!call(v,
            std::string(job.video ? "_quorin_decode_video(" : "_quorin_decode(") + quoted(key) +
                ", " + quoted(in) + ", " + quoted(out) + ")",
            result, 1)) {
    return;
  }
  // Builds the path from UTF-16, so an output name with non-ASCII letters does not go through the
  // locale's narrow encoding.
  const auto decoded = read_file(std::filesystem::path(std::u16string(out.view())));
  if (v.expect(decoded.has_value(), "cannot read " + job.out)) {
    console_.print("  wrote " + job.out + " (" + std::to_string(decoded->size()) + " bytes)");
  }
}

void Session::release(Verdict& v) {
  const size_t mark = inbox_.read([](const Seen& s) { return s.logouts.size(); });
  const int32_t result = sdk_._device_uninit();
  // Cleared whatever the result was, so the destructor does not try again after a failed shutdown.
  // It also bars any later step that needs the device.
  device_started_ = false;
  if (!call(v, "_device_uninit()", result)) return;
  // The logout is awaited after the shutdown call has returned, so its event may come during the
  // call or after it; the mark taken beforehand covers both.
  if (await(v, "callBackOnLogOutComplete",
            [&](const Seen& s) { return s.logouts.size() > mark; })) {
    const int32_t code = inbox_.read([&](const Seen& s) { return s.logouts[mark]; });
    v.expect(code == 0, "the logout reported " + std::to_string(code));
  }
}

}  // namespace corvane::demo
