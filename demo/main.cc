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

// Names the trace file to the tracing vendor library, which reads it at the first call into
// it, and removes an older file of that name, so that the file is there after the session only
// when the tracing library wrote it.
void prepare_trace(const std::filesystem::path& trace) {
  std::error_code error;
  std::filesystem::remove(trace, error);
  set_environment("QUORIN_TRACE_FILE", shown(trace));
}

// Whether the session was recorded into `trace`: the tracing library writes a header as soon as
// it has opened the file.
bool trace_written(const std::filesystem::path& trace) {
  std::error_code error;
  return std::filesystem::is_regular_file(trace, error) &&
         std::filesystem::file_size(trace, error) > 0 && !error;
}

int run(const Options& options) {
  const bool own_folder = !options.folder;
  std::error_code error;
  if (options.trace) prepare_trace(*options.trace);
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
  if (options.trace && !trace_written(*options.trace)) {
    std::cerr << "corvane-demo: --trace: nothing was recorded into " << shown(*options.trace)
              << ": the tracing vendor library is not loaded in front of the vendor library "
                 "(./build.sh demo --trace FILE loads it)\n";
    return 1;
  }
  return outcome.passed == outcome.steps ? 0 : 1;
}

}  // namespace
}  // namespace corvane::demo

int main(int argc, char** argv) {
  using namespace corvane::demo;
  prepare_console();
  const Parsed parsed = parse_arguments(program_arguments(argc, argv));
  if (!parsed.error.empty()) {
    std::cerr << "corvane-demo: " << parsed.error << "\n"
              << "corvane-demo --help lists the options\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << usage();
    return 0;
  }
  for (const std::string& warning : parsed.warnings) {
    std::cerr << "corvane-demo: warning: " << warning << "\n";
  }
  return run(parsed.options);
}
