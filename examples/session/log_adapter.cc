// The vendor library's log lines through spdlog: one call ties them to a logger, before
// the session opens, so that the lines of the device's start-up are there too. The logger
// here writes to standard output; a host hands its own.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "corvane/session/session.h"
#include "corvane/session/spdlog_sink.h"
#include "example_folder.h"

int main() {
  using namespace corvane;
  std::ostringstream lines;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
  auto logger = std::make_shared<spdlog::logger>("quorin", sink);
  logger->set_level(spdlog::level::trace);
  logger->set_pattern("%l [%s:%# %!] %v");
  {
    const Subscription logging = log_to_spdlog(logger);
    const example::Device device("log");
    Result<DeviceSession> session = DeviceSession::open(device.identity);
    if (!session) return 1;
    Result<Request> request = session->request_text("hello");
    if (!request || !request->wait_for(std::chrono::seconds(10))) return 1;
  }  // the session closes, then the logging ends
  std::fputs(lines.str().c_str(), stdout);
  const std::string all = lines.str();
  const bool start_up =
      all.find("info [stand_in.cc:") != std::string::npos &&
      all.find("StandIn::init] [device] device_init: session") != std::string::npos;
  const bool request_steps =
      all.find("debug [") != std::string::npos && all.find("[request]") != std::string::npos;
  return start_up && request_steps ? 0 : 1;
}
