// A clean shutdown with requests in flight: threads of the host wait for their requests
// while the main thread closes the session. close() returns once the vendor library will call
// no more; every request still in flight then finishes as session_errc::closed, and every
// waiter wakes.
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/session/session.h"
#include "corvane/session/to_string.h"
#include "example_folder.h"

int main() {
  using namespace corvane;
  const example::Device device("shutdown");
  Result<DeviceSession> session = DeviceSession::open(device.identity);
  if (!session) return 1;
  std::mutex print;
  std::vector<std::thread> waiters;
  int closed = 0;
  for (const char* text : {"play some music", "what's the weather", "hello", "turn off"}) {
    Result<Request> request = session->request_text(text);
    if (!request) return 1;
    waiters.emplace_back([&, text, r = std::move(request).value()] {
      const Result<Reply> reply = r.wait();
      std::lock_guard<std::mutex> hold(print);
      if (!reply && reply.error() == session_errc::closed) ++closed;
      std::printf("\"%s\" (%s): %s\n", text, r.id().c_str(),
                  reply ? "answered" : reply.error().message().c_str());
    });
  }
  const Result<void> released = session->close();
  std::printf("close: %s\n", released ? "released" : released.error().message().c_str());
  for (auto& t : waiters) t.join();
  std::printf("%d of %zu requests finished as closed\n", closed, waiters.size());
  return released && closed == static_cast<int>(waiters.size()) ? 0 : 1;
}
