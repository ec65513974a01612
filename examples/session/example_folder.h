// The examples' device identity: the stand-in's demo credentials and a fresh folder under
// the system's temporary folder for the device's files.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "corvane/session/session.h"

namespace example {

// The identity, with its folder, which is removed again with the object: make it before the
// session, so that the session is closed first.
struct Device {
  explicit Device(const char* name) {
    std::random_device random;
    folder = std::filesystem::temp_directory_path() /
             (std::string("corvane_") + name + "_" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    identity.sn = "SN-EXAMPLE-0001";
    identity.license = "example-license";
    identity.appid = "corvane.example";
    identity.folder = folder.string();
    identity.product_id = 1;
  }
  ~Device() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  std::filesystem::path folder;
  corvane::DeviceIdentity identity;
};

}  // namespace example
