// Helpers shared by the stand-in's tests: a scratch folder per test and a QR decode through
// the zbarimg tool (Debian's zbar-tools), which is absent on Windows and may be absent
// elsewhere; tests skip when it is.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace corvane::sim::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("quorin_sim_" + std::to_string(random()) + "_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline bool zbarimg_available() {
#if defined(_WIN32)
  return false;
#else
  static const bool available = std::system("zbarimg --version >/dev/null 2>&1") == 0;
  return available;
#endif
}

// The bytes of the one QR code in the image, or nothing when zbarimg finds none.
inline std::optional<std::string> zbar_decode(const std::filesystem::path& image) {
  const std::filesystem::path out = image.string() + ".decoded";
  const std::string command = "zbarimg --quiet --raw -Sbinary -Sdisable -Sqrcode.enable '" +
                              image.string() + "' > '" + out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return read_file(out);
}

}  // namespace corvane::sim::testing
