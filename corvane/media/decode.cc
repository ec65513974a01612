// The decode pass and the two operations of ClassDeviceSDK built on it. A completed pass must
// mean a complete output: a read error, a short write or a failed final flush is a failure,
// never a silently shortened file reported as done.
#include "corvane/media/decode.h"

#include <cstdio>
#include <string>
#include <utility>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/entry_point.h"
#include "corvane/platform/platform.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"

namespace corvane::media {

namespace {

// One decoder of the vendor library, destroyed when the owner goes.
class Decoder final {
 public:
  explicit Decoder(const std::string& key)
      : handle_(quorin_decoder_create(key.c_str(), static_cast<int32_t>(key.size()))) {}
  ~Decoder() {
    if (handle_ != nullptr) quorin_decoder_destroy(handle_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  sdk::quorin_decoder_handle handle() const { return handle_; }

 private:
  sdk::quorin_decoder_handle handle_;
};

// One open C runtime file, closed when the owner goes unless closed before.
class File final {
 public:
  File() = default;
  explicit File(FILE* file) : file_(file) {}
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File& operator=(File&& other) noexcept {
    close();
    file_ = std::exchange(other.file_, nullptr);
    return *this;
  }

  FILE* get() const { return file_; }
  // False when the close failed: for an output, what was still buffered is lost.
  bool close() {
    if (file_ == nullptr) return true;
    return std::fclose(std::exchange(file_, nullptr)) == 0;
  }

 private:
  FILE* file_ = nullptr;
};

// The path exactly as the host gave it, up to its first U+0000; an absent path opens nothing.
File open_file(const String& path, const char16_t* mode) {
  if (path.is_absent()) return File();
  const std::u16string terminated(path.view());
  return File(platform::wfopen(terminated.c_str(), mode));
}

// Reads the input to its end, decoding while within the plan, and writes each chunk out.
// False when a read failed or a chunk was not written in full.
bool stream(FILE* input, FILE* output, sdk::quorin_decoder_handle decoder, const DecodePlan& plan) {
  char buffer[kMaxChunkSize];
  uint64_t offset = 0;  // bytes before the chunk in hand
  for (;;) {
    const size_t n = std::fread(buffer, 1, plan.chunk_size, input);
    if (n == 0) return std::ferror(input) == 0;
    if (offset + n <= plan.decode_limit) quorin_decoder_decode(decoder, buffer, n, offset);
    if (std::fwrite(buffer, n, 1, output) != 1) return false;
    offset += n;
  }
}

bool decode_files(sdk::quorin_decoder_handle decoder, const String& org_file,
                  const String& dest_file, const DecodePlan& plan) {
  // Declared before the input so that on every path the input is closed first.
  File output;
  File input = open_file(org_file, u"rb");
  if (input.get() == nullptr) return false;
  output = open_file(dest_file, u"wb");
  if (output.get() == nullptr) return false;
  const bool streamed = stream(input.get(), output.get(), decoder, plan);
  input.close();
  // Closing flushes the last chunks; a failure there loses them.
  const bool closed = output.close();
  return streamed && closed;
}

}  // namespace

int32_t decode_file(const String& key, const String& org_file, const String& dest_file,
                    const DecodePlan& plan) {
  return contain(0, [&] {
    // Outlives the decoder, which may keep reading it.
    const std::string key_text = StringToAscIIChars(key);
    // Created before either file is opened, and destroyed after both are closed.
    const Decoder decoder(key_text);
    if (decoder.handle() == nullptr) return 0;
    return decode_files(decoder.handle(), org_file, dest_file, plan) ? 1 : 0;
  });
}

}  // namespace corvane::media

namespace corvane {

int32_t ClassDeviceSDK::_quorin_decode(const String& key, const String& orgFile,
                                       const String& destFile) {
  return media::decode_file(key, orgFile, destFile, media::kWholeFilePlan);
}

int32_t ClassDeviceSDK::_quorin_decode_video(const String& key, const String& orgFile,
                                             const String& destFile) {
  return media::decode_file(key, orgFile, destFile, media::kVideoPlan);
}

}  // namespace corvane
