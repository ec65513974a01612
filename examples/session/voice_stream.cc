// A voice request streamed in chunks: the microphone's audio goes out 100 ms at a time while
// it is recorded, and the answer is gathered by the session. The "audio" here is a tone
// (16 kHz, 16-bit mono), which the stand-in hears as "what's the weather today".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "corvane/host/utf8.h"
#include "corvane/session/session.h"
#include "corvane/session/to_string.h"
#include "example_folder.h"

namespace {

// `ms` milliseconds of a 440 Hz tone, from sample `first` on, as little-endian PCM bytes.
std::vector<uint8_t> tone(int first, int ms) {
  std::vector<uint8_t> pcm;
  for (int i = first; i < first + 16 * ms; ++i) {
    const auto sample = static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / 16000));
    pcm.push_back(static_cast<uint8_t>(sample & 0xFF));
    pcm.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
  }
  return pcm;
}

}  // namespace

int main() {
  using namespace corvane;
  const example::Device device("voice");
  Result<DeviceSession> session = DeviceSession::open(device.identity);
  if (!session) {
    std::printf("open: %s\n", session.error().message().c_str());
    return 1;
  }
  constexpr int kChunkMs = 100, kChunks = 5;
  Result<VoiceRequest> voice = session->begin_voice(tone(0, kChunkMs));
  if (!voice) {
    std::printf("begin_voice: %s\n", voice.error().message().c_str());
    return 1;
  }
  std::printf("request %s: chunk 1 of %d sent\n", voice->id().c_str(), kChunks);
  for (int i = 1; i < kChunks; ++i) {
    const std::vector<uint8_t> chunk = tone(i * 16 * kChunkMs, kChunkMs);
    const Result<void> sent = i + 1 < kChunks ? voice->send(chunk) : voice->end(chunk);
    if (!sent) {
      std::printf("chunk %d: %s\n", i + 1, sent.error().message().c_str());
      return 1;
    }
    std::printf("request %s: chunk %d of %d sent\n", voice->id().c_str(), i + 1, kChunks);
  }
  const Result<Reply> reply = voice->wait_for(std::chrono::seconds(10));
  if (!reply) {
    std::printf("wait_for: %s\n", reply.error().message().c_str());
    return 1;
  }
  for (const RequestEvent& e : reply->events) {
    std::printf("  %s", to_string(e.event).c_str());
    if (e.event == QZCA_EVENT_CS::qzca_event_on_recognize) {
      std::printf(": heard \"%s\"", to_utf8(e.response->Getrequest_text()).c_str());
    }
    std::printf("\n");
  }
  const auto answer = reply->last_response();
  std::printf("answer: %s\n", answer ? to_utf8(answer->Getrsp_text()).c_str() : "(none)");
  return answer && to_utf8(answer->Getrequest_text()) == "what's the weather today" ? 0 : 1;
}
