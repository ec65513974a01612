// The stand-in's in-memory device: its identity, its binders and pending bind requests, its
// profile and nickname. A plain value with no locking: the stand-in's session guards it.
//
// The binder list that device_get_binder_list hands out is one array: the bound binders
// first (type kBoundBinder), then the pending bind requests in arrival order (type
// kPendingRequest), so a caller tells them apart by `type`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/sdk/quorin_sdk.h"

namespace corvane::sim {

inline constexpr std::int32_t kBoundBinder = 1;
inline constexpr std::int32_t kPendingRequest = 2;

// What device_init copies out of its records before they die.
struct Identity {
  std::string platform_name;
  std::string sn;
  std::string license;
  std::string appid;
  std::int32_t product_id = 0;
  std::int32_t key_version = 0;
  std::int64_t hardware_version = 0;
  std::int32_t run_mode = 0;
};

class Device {
 public:
  // Three named binders (or `binder_count` ones, the first three named, the rest generated)
  // and one pending bind request.
  Device(Identity identity, int binder_count);

  const Identity& identity() const { return identity_; }
  // Login succeeds when the serial number and the license are both non-empty.
  bool credentials_valid() const;
  std::uint64_t uin() const;

  // Binders followed by pending requests.
  std::vector<corvane::sdk::_device_binder_info> list() const;
  // The 5007 protocol: with room for the whole list, fills it and sets *count to its length;
  // otherwise writes nothing, sets *count to the length needed and returns kBufferTooSmall.
  std::int32_t copy_list(corvane::sdk::_device_binder_info* out, std::int32_t* count) const;

  std::int32_t erase(std::string_view user_name);
  void erase_all();
  // Accepting moves the pending request to the binders; refusing drops it.
  std::int32_t answer_request(std::string_view user_name, bool accept);
  // The alias replaces the nick name that the binder's record shows; an empty alias brings
  // back the user's own nick name.
  std::int32_t set_alias(std::string_view user_name, std::string_view alias);
  // A user who scanned the QR code asks to bind; returns the new pending record.
  corvane::sdk::_device_binder_info add_request();

  std::int32_t set_nickname(std::string_view nickname);
  corvane::sdk::_device_profile profile() const;

 private:
  struct Binder {
    std::string user_name;
    std::string nick_name;
    std::string alias;
    std::string head_url;
    std::int32_t gender;
  };
  static corvane::sdk::_device_binder_info record(const Binder& b, std::int32_t type);

  Identity identity_;
  std::vector<Binder> binders_;
  std::vector<Binder> pending_;
  int visitors_ = 0;
  std::string device_name_;
};

}  // namespace corvane::sim
