// The fake's scripting and query side: what tests set up and read back. The vendor
// functions themselves, which record calls and apply the scripts, are in fake_vendor.cc.
#include "corvane/testing/fake_sdk.h"

#include <algorithm>
#include <iterator>

namespace corvane::testing {

namespace {

// The vendor functions that return a result code, then the four that do not.
constexpr std::array<std::string_view, 25> kFunctions = {
    "device_set_log_func",
    "device_init",
    "device_uninit",
    "device_get_sdk_version",
    "device_refresh_dynamic_qr_code",
    "device_get_device_profile",
    "device_update_device_nickname",
    "device_get_binder_list",
    "device_erase_binders",
    "device_erase_all_binders",
    "device_handle_binder_verify_request",
    "device_update_binder_alias",
    "quorin_service_start",
    "quorin_request",
    "quorin_request_cancel",
    "quorin_report_state",
    "quorin_request_cmd",
    "quorin_set_wordslist",
    "quorin_upload_data",
    "quorin_set_device_availability",
    "quorin_enable_v2a",
    "device_get_uin",
    "quorin_decoder_create",
    "quorin_decoder_decode",
    "quorin_decoder_destroy",
};
constexpr std::size_t kResultFunctions = 21;

std::size_t function_index(std::string_view function) {
  return static_cast<std::size_t>(std::find(kFunctions.begin(), kFunctions.end(), function) -
                                  kFunctions.begin());
}

bool returns_result(std::string_view function) {
  return function_index(function) < kResultFunctions;
}

bool writes_voice_id(std::string_view function) {
  return function == "quorin_request" || function == "quorin_request_cmd" ||
         function == "quorin_upload_data";
}

// A misspelt name would otherwise script or query nothing and let a test pass vacuously.
void check_function(std::string_view function) {
  if (function_index(function) == kFunctions.size()) {
    throw std::invalid_argument("not a vendor function: " + std::string(function));
  }
}

void check_returns_result(std::string_view function) {
  check_function(function);
  if (!returns_result(function)) {
    throw std::invalid_argument(std::string(function) + " returns no result code");
  }
}

void copy_text(char* field, std::size_t size, std::string_view text, const char* name) {
  if (text.size() >= size) {
    throw std::length_error(std::string(name) + " holds at most " + std::to_string(size - 1) +
                            " bytes");
  }
  std::copy(text.begin(), text.end(), field);
}

}  // namespace

template <class T>
T FakeSdk::Script<T>::next() {
  if (queued.empty()) return fallback;
  T value = std::move(queued.front());
  queued.pop_front();
  return value;
}

void FakeSdk::reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  calls_.clear();
  results_.clear();
  voice_ids_ = {};
  binder_answers_.clear();
  profile_.reset();
  version_.reset();
  uin_ = 0;
  decoder_handle_ = default_decoder_handle();
  transform_ = nullptr;
  hooks_.clear();
  handed_ = {};
}

void FakeSdk::push_result(std::string_view function, std::int32_t result) {
  check_returns_result(function);
  std::lock_guard<std::mutex> hold(mutex_);
  results_[std::string(function)].queued.push_back(result);
}

void FakeSdk::set_result(std::string_view function, std::int32_t result) {
  check_returns_result(function);
  std::lock_guard<std::mutex> hold(mutex_);
  results_[std::string(function)].fallback = result;
}

void FakeSdk::push_voice_id(std::string id) {
  std::lock_guard<std::mutex> hold(mutex_);
  voice_ids_.queued.emplace_back(std::move(id));
}

void FakeSdk::set_voice_id(std::optional<std::string> id) {
  std::lock_guard<std::mutex> hold(mutex_);
  voice_ids_.fallback = std::move(id);
}

void FakeSdk::push_binder_list(BinderListAnswer answer) {
  std::lock_guard<std::mutex> hold(mutex_);
  binder_answers_.push_back(std::move(answer));
}

void FakeSdk::set_profile(std::optional<sdk::_device_profile> profile) {
  std::lock_guard<std::mutex> hold(mutex_);
  profile_ = profile;
}

void FakeSdk::set_sdk_version(std::optional<std::array<std::uint32_t, 4>> version) {
  std::lock_guard<std::mutex> hold(mutex_);
  version_ = version;
}

void FakeSdk::set_uin(std::uint64_t uin) {
  std::lock_guard<std::mutex> hold(mutex_);
  uin_ = uin;
}

void FakeSdk::set_decoder_handle(sdk::quorin_decoder_handle handle) {
  std::lock_guard<std::mutex> hold(mutex_);
  decoder_handle_ = handle;
}

void FakeSdk::set_decode_transform(DecodeTransform transform) {
  std::lock_guard<std::mutex> hold(mutex_);
  transform_ = std::move(transform);
}

FakeSdk::DecodeTransform FakeSdk::xor_with(std::uint8_t key) {
  return [key](std::span<std::uint8_t> chunk, std::uint64_t) {
    for (std::uint8_t& byte : chunk) byte ^= key;
  };
}

sdk::quorin_decoder_handle FakeSdk::default_decoder_handle() {
  // Any distinct non-null address will do: the handle is only compared, never followed.
  static char decoder;
  return reinterpret_cast<sdk::quorin_decoder_handle>(&decoder);
}

void FakeSdk::on_call(std::string_view function, Hook hook) {
  check_function(function);
  std::lock_guard<std::mutex> hold(mutex_);
  if (hook) {
    hooks_[std::string(function)] = std::move(hook);
  } else {
    hooks_.erase(std::string(function));
  }
}

std::vector<Call> FakeSdk::calls() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return {calls_.begin(), calls_.end()};
}

std::vector<Call> FakeSdk::calls(std::string_view function) const {
  check_function(function);
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<Call> matching;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
               [&](const Call& c) { return c.function == function; });
  return matching;
}

std::vector<std::string> FakeSdk::names() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const Call& c : calls_) names.push_back(c.function);
  return names;
}

std::size_t FakeSdk::count(std::string_view function) const {
  check_function(function);
  std::lock_guard<std::mutex> hold(mutex_);
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [&](const Call& c) { return c.function == function; }));
}

const Call& FakeSdk::last(std::string_view function) const {
  check_function(function);
  std::lock_guard<std::mutex> hold(mutex_);
  // A deque keeps its elements in place as calls are appended, so the reference survives
  // later calls on other threads.
  auto it = std::find_if(calls_.rbegin(), calls_.rend(),
                         [&](const Call& c) { return c.function == function; });
  if (it == calls_.rend()) {
    throw std::out_of_range("no call of " + std::string(function) + " was recorded");
  }
  return *it;
}

sdk::device_log_func FakeSdk::log_func() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return handed_.log_func;
}

sdk::_device_notify FakeSdk::notify() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return handed_.notify;
}

sdk::_quorin_callback FakeSdk::quorin_callback() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return handed_.quorin_callback;
}

sdk::quorin_upload_result_func FakeSdk::upload_callback() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return handed_.upload_callback;
}

sdk::quorin_cmd_result_func FakeSdk::cmd_callback() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return handed_.cmd_callback;
}

FakeSdk::Outcome FakeSdk::take_outcome(const std::string& function) {
  Outcome o;
  if (function == "device_get_binder_list" && !binder_answers_.empty()) {
    o.binders = std::move(binder_answers_.front());
    binder_answers_.pop_front();
    o.result = o.binders->result;
  } else if (returns_result(function)) {
    o.result = results_[function].next();
  }
  if (writes_voice_id(function)) o.voice_id = voice_ids_.next();
  o.profile = profile_;
  o.version = version_;
  o.uin = uin_;
  o.handle = decoder_handle_;
  o.transform = transform_;
  if (auto hook = hooks_.find(function); hook != hooks_.end()) o.hook = hook->second;
  return o;
}

FakeSdk& fake() {
  // Never destroyed, so a vendor call that arrives while the process exits still finds it.
  static FakeSdk* const instance = new FakeSdk;
  return *instance;
}

sdk::_device_binder_info binder_record(std::string_view user_name, std::string_view nick_name,
                                       std::string_view head_url, std::int32_t gender,
                                       std::int32_t type) {
  sdk::_device_binder_info b{};
  copy_text(b.user_name, sizeof b.user_name, user_name, "user_name");
  copy_text(b.nick_name, sizeof b.nick_name, nick_name, "nick_name");
  copy_text(b.head_url, sizeof b.head_url, head_url, "head_url");
  b.gender = gender;
  b.type = type;
  return b;
}

sdk::_device_profile profile_record(std::string_view default_device_name,
                                    std::string_view default_head_url, std::string_view device_name,
                                    std::string_view head_url) {
  sdk::_device_profile p{};
  copy_text(p.default_device_name, sizeof p.default_device_name, default_device_name,
            "default_device_name");
  copy_text(p.default_head_url, sizeof p.default_head_url, default_head_url, "default_head_url");
  copy_text(p.device_name, sizeof p.device_name, device_name, "device_name");
  copy_text(p.head_url, sizeof p.head_url, head_url, "head_url");
  return p;
}

}  // namespace corvane::testing
