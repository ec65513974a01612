// corvane-demo: a host program that runs one whole device session through ClassDeviceSDK on
// the vendor library it is linked with (the stand-in by default) and prints every host
// event as it comes, on the thread it comes on. It exits with status 0 only when every step
// did what it should.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "demo/command_line.h"
#include "demo/console.h"
#include "demo/inbox.h"
#include "demo/session.h"
#include "demo/watcher.h"

namespace corvane::demo {
namespace {

constexpr char kUsage[] =
    "usage: corvane-demo [options]\n"
    "Runs a whole device session through corvane on the vendor library it is linked with\n"
    "and prints every host event as it happens.\n"
    "\n"
    "  --text TEXT                 also send TEXT as a text request and show the answer\n"
    "  --decode KEY IN OUT         also decode the protected audio file IN into OUT\n"
    "  --decode-video KEY IN OUT   also decode the protected video file IN into OUT\n"
    "  --folder DIR                the device's local folder (kept); default: a fresh\n"
    "                              temporary folder, removed at the end. It reaches the\n"
    "                              vendor library in the ANSI code page: on Linux keep it\n"
    "                              ASCII\n"
    "  --light-terminal            draw the QR code for a terminal with a light background\n"
    "  --help                      show this text\n"
    "\n"
    "Texts and paths are UTF-8. The exit status is 0 when every step passed.\n";

// What the command line asks for; empty when it is not understood.
std::optional<Options> parse(const std::vector<std::string>& args, bool& help) {
  Options options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const size_t left = args.size() - i - 1;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--text" && left >= 1) {
      options.text = args[++i];
    } else if ((a == "--decode" || a == "--decode-video") && left >= 3) {
      options.decodes.push_back({a == "--decode-video", args[i + 1], args[i + 2], args[i + 3]});
      i += 3;
    } else if (a == "--folder" && left >= 1) {
      options.folder = path_from_utf8(args[++i]);
    } else if (a == "--light-terminal") {
      options.light_terminal = true;
    } else {
      std::cerr << "corvane-demo: cannot use " << a << "\n" << kUsage;
      return std::nullopt;
    }
  }
  return options;
}

// Long enough for a slow machine or a sanitizer build; a wait ends as soon as its event came.
std::chrono::milliseconds wait_limit() {
  long step_ms = 5;
  if (const char* step = std::getenv("QUORIN_SIM_STEP_MS")) step_ms = std::atol(step);
  return std::chrono::milliseconds(5000 + 400 * std::max(step_ms, 0L));
}

std::filesystem::path fresh_folder() {
  std::random_device random;
  auto folder = std::filesystem::temp_directory_path() /
                ("corvane-demo-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

int run(const Options& options) {
  const bool own_folder = !options.folder;
  std::error_code error;
  const std::filesystem::path folder =
      own_folder ? fresh_folder() : std::filesystem::absolute(*options.folder, error);
  if (!own_folder) std::filesystem::create_directories(folder, error);

  Console console(std::cout);
  console.print("corvane-demo: a device session through ClassDeviceSDK; local folder " +
                shown(folder));
  Inbox inbox(wait_limit());
  Outcome outcome;
  {
    Watcher watcher(console, inbox, Session::license());
    Session session(console, inbox, options, folder);
    outcome = session.run();
  }
  if (own_folder) std::filesystem::remove_all(folder, error);
  console.print_plain("\ncorvane-demo: " + std::to_string(outcome.passed) + " of " +
                      std::to_string(outcome.steps) + " steps passed\n");
  return outcome.passed == outcome.steps ? 0 : 1;
}

}  // namespace
}  // namespace corvane::demo

int main(int argc, char** argv) {
  using namespace corvane::demo;
  prepare_console();
  bool help = false;
  const auto options = parse(program_arguments(argc, argv), help);
  if (!options) return 2;
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  return run(*options);
}
