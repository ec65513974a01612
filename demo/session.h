// The demo session: one whole device session through ClassDeviceSDK, run step by step on
// the host thread. A step prints each call with its result, waits (with the Inbox's
// timeout) for the events it expects, and checks what it got; the Watcher prints every
// event as it comes, on the thread it comes on. The device's license is never printed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "demo/console.h"
#include "demo/inbox.h"
#include "demo/options.h"
#include "demo/verdict.h"

namespace corvane::demo {

struct Outcome {
  int steps = 0;
  int passed = 0;
};

class Session {
 public:
  Session(Console& console, Inbox& inbox, const Options& options, std::filesystem::path folder);
  // Releases the device if a step left it started, so no callback outlives the handlers.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs every step, the release last; each step says whether it passed.
  Outcome run();

  // The license handed to the device, which the demo never prints: the setting
  // CORVANE_DEMO_LICENSE (UTF-8), or the stand-in's demo license when it is not set.
  static const std::u16string& license();

 private:
  // One request from its start to its last event.
  struct Turn {
    String id;
    String context_id;
    RequestTrace trace;
  };

  struct Step {
    std::string name;
    bool needs_device;
    std::function<void(Verdict&)> body;
  };

  std::vector<Step> steps();
  bool run_step(int number, int count, const Step& step);

  void start_up(Verdict& v);
  void start_service(Verdict& v);
  void identity(Verdict& v);
  void binders(Verdict& v);
  void qr_code(Verdict& v);
  void playlist(Verdict& v);
  void non_ascii_text(Verdict& v);
  void own_text(Verdict& v);
  void command(Verdict& v);
  void state_report(Verdict& v);
  void lists(Verdict& v);
  void switches(Verdict& v);
  void decode_sample(Verdict& v, bool video);
  void decode_own(Verdict& v, const DecodeJob& job);
  void release(Verdict& v);

  // Prints "call = result" and checks the result.
  bool call(Verdict& v, const std::string& text, int32_t result, int32_t expected = 0);
  template <class Ready>
  bool await(Verdict& v, const std::string& what, Ready&& ready);
  bool await_binder_list(Verdict& v, size_t after, const std::string& what,
                         const std::function<bool(const BinderList&)>& fits);
  // Sends one text request and waits for its last event; the trace of what came.
  std::optional<Turn> converse(Verdict& v, const std::string& text);
  void check_turn(Verdict& v, const Turn& turn);
  void show_qr_code(Verdict& v, const String& path);

  Console& console_;
  Inbox& inbox_;
  const Options& options_;
  const std::filesystem::path folder_;
  ClassDeviceSDK sdk_;
  bool device_started_ = false;
  int contexts_ = 0;
};

}  // namespace corvane::demo
