// The in-memory device's data and the rules of its binder list.
#include "sim/device.h"

#include <algorithm>

#include "sim/result_codes.h"
#include "sim/text.h"

namespace corvane::sim {
namespace {

using corvane::sdk::_device_binder_info;
using corvane::sdk::_device_profile;

// Keeps a device's identity, its name and two lists of people in memory: those bound to it and
// those whose request is pending. Requests enter the pending list at construction or through
// add_request, and answer_request removes them, moving accepted ones to the bound list. Both lists
// are handed out together as fixed-size records, bound people first.
constexpr std::string_view kImageHost = "https://img.quorin-sim.invalid/";

std::string avatar_of(std::string_view user_name) {
  return std::string(kImageHost) + "avatar/" + std::string(user_name) + ".png";
}

// Gives the end of the list when no name matches exactly, so callers compare with end() before
// using the result.
template <class List>
auto find_user(List& list, std::string_view user_name) {
  return std::find_if(list.begin(), list.end(),
                      [&](const auto& b) { return b.user_name == user_name; });
}

}  // namespace

// The device name is split after \xBC because the c that follows would be read as part of the hex
// escape. One request is pending from the start, whatever binder_count is.
Device::Device(Identity identity, int binder_count)
    : identity_(std::move(identity)),
      device_name_(
          "K\xC3\xBC"
          "chen-Lautsprecher") {
  // Gender: 0 unknown, 1 male, 2 female. The nick names cover two-, three- and four-byte
  // UTF-8 (the last a character outside the BMP).
  const Binder named[] = {
      {"u_10001_alice", "Alice", "", avatar_of("u_10001_alice"), 2},
      {"u_10002_libo", "\xE6\x9D\x8E\xE6\xB3\xA2", "", avatar_of("u_10002_libo"), 1},
      {"u_10003_chloe", "Chlo\xC3\xA9 \xF0\x9F\x8E\xA7", "", avatar_of("u_10003_chloe"), 2},
  };
  for (int i = 0; i < binder_count; ++i) {
    if (i < 3) {
      binders_.push_back(named[i]);
      continue;
    }
    // Continues the numbering of the named binders: i = 3 gives "u_10004_guest" and "Guest 4".
    const std::string user = "u_" + std::to_string(10001 + i) + "_guest";
    binders_.push_back({user, "Guest " + std::to_string(i + 1), "", avatar_of(user), 0});
  }
  pending_.push_back({"u_20001_dan", "Dan", "", avatar_of("u_20001_dan"), 1});
}

bool Device::credentials_valid() const {
  return !identity_.sn.empty() && !identity_.license.empty();
}

// A stable number per serial number, with the top bit set as large account numbers have.
std::uint64_t Device::uin() const { return fnv1a(identity_.sn) | (1ull << 63); }

_device_binder_info Device::record(const Binder& b, std::int32_t type) {
  _device_binder_info info{};
  copy_text(info.user_name, b.user_name);
  // An alias hides the nick name without replacing it, so setting an empty alias brings the nick
  // name back.
  copy_text(info.nick_name, b.alias.empty() ? b.nick_name : b.alias);
  copy_text(info.head_url, b.head_url);
  info.gender = b.gender;
  info.type = type;
  return info;
}

std::vector<_device_binder_info> Device::list() const {
  std::vector<_device_binder_info> out;
  out.reserve(binders_.size() + pending_.size());
  for (const auto& b : binders_) out.push_back(record(b, kBoundBinder));
  for (const auto& b : pending_) out.push_back(record(b, kPendingRequest));
  return out;
}

std::int32_t Device::copy_list(_device_binder_info* out, std::int32_t* count) const {
  // A null out is accepted with a count of 0, which lets a caller ask for the needed size first.
  if (count == nullptr || *count < 0 || (out == nullptr && *count > 0)) return kInvalidArgument;
  const auto needed = static_cast<std::int32_t>(binders_.size() + pending_.size());
  // Copies all or nothing. With five bound, one pending and room for 4, the count becomes 6 and
  // out is untouched.
  if (needed > *count) {
    *count = needed;
    return kBufferTooSmall;
  }
  const auto records = list();
  std::copy(records.begin(), records.end(), out);
  *count = needed;
  return kOk;
}

std::int32_t Device::erase(std::string_view user_name) {
  const auto it = find_user(binders_, user_name);
  if (it == binders_.end()) return kNotFound;
  binders_.erase(it);
  return kOk;
}

// Pending requests stay and can still be accepted.
void Device::erase_all() { binders_.clear(); }

std::int32_t Device::answer_request(std::string_view user_name, bool accept) {
  const auto it = find_user(pending_, user_name);
  if (it == pending_.end()) return kNotFound;
  // The copy must come before the erase, which invalidates the iterator.
  if (accept) binders_.push_back(*it);
  pending_.erase(it);
  return kOk;
}

std::int32_t Device::set_alias(std::string_view user_name, std::string_view alias) {
  // The limit is in bytes, and a length equal to the field is refused to leave room for the
  // closing zero. It is tested before the lookup, so an overlong alias for an unknown user gives
  // kInvalidArgument.
  if (alias.size() >= sizeof(_device_binder_info::nick_name)) return kInvalidArgument;
  const auto it = find_user(binders_, user_name);
  if (it == binders_.end()) return kNotFound;
  it->alias = std::string(alias);
  return kOk;
}

_device_binder_info Device::add_request() {
  // The counter does not go down when requests are answered, so later visitors get new names.
  ++visitors_;
  const std::string user = "u_" + std::to_string(30000 + visitors_) + "_visitor";
  pending_.push_back({user, "Visitor " + std::to_string(visitors_), "", avatar_of(user), 0});
  return record(pending_.back(), kPendingRequest);
}

std::int32_t Device::set_nickname(std::string_view nickname) {
  if (nickname.size() >= sizeof(_device_profile::device_name)) return kInvalidArgument;
  device_name_ = std::string(nickname);
  return kOk;
}

_device_profile Device::profile() const {
  _device_profile p{};
  copy_text(p.default_device_name, "Quorin Speaker");
  copy_text(p.default_head_url, std::string(kImageHost) + "device/default.png");
  copy_text(p.device_name, device_name_);
  copy_text(p.head_url,
            std::string(kImageHost) + "device/" + std::to_string(identity_.product_id) + ".png");
  return p;
}

}  // namespace corvane::sim
