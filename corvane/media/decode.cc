// The decode pass and the two operations of ClassDeviceSDK built on it. A completed pass must
// mean a complete output: a read error, a short write or a failed final flush is a failure,
// never a silently shortened file reported as done, and a failed pass leaves no output behind.
// A pass never writes over its own input, whatever name the output is given and however that
// name changes while the pass runs: what it compares is the file it has open, not the path.
#include "corvane/media/decode.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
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
  File(File&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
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

// The stdio buffers of a pass's two streams, in one allocation, each starting on a page. With
// the runtime's default of a few KiB a stream, the pass spends most of its time in system
// calls; with 1 MiB a stream, a 256 MiB file takes 256 reads and 256 writes, and the pass runs
// at about nine tenths the speed of a plain file copy (with 256 KiB, about four fifths). The
// pages are aligned by hand inside a plain allocation: an aligned allocation of this size
// fragments the C runtime's heap, so that resident memory crept up from pass to pass. Declared
// before the streams, so that it outlives them. Without the memory for them, or should the
// runtime refuse one, a stream keeps the runtime's own buffer: slower, with the same bytes,
// where failing would refuse a pass that the plain runtime can do.
class StreamBuffers final {
 public:
  static constexpr std::size_t kSize = 1024 * 1024;  // per stream
  static constexpr std::size_t kPage = 4096;

  // Hands the next buffer to `file`, which must not have been read or written yet.
  void attach(FILE* file) {
    if (first_ != nullptr) std::setvbuf(file, first_ + kSize * attached_++, _IOFBF, kSize);
  }

 private:
  static char* first_page(char* memory) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    return memory + ((kPage - address % kPage) % kPage);
  }

  // Not zeroed: written first.
  std::unique_ptr<char[]> memory_{new (std::nothrow) char[2 * kSize + kPage]};
  char* first_ = memory_ != nullptr ? first_page(memory_.get()) : nullptr;
  std::size_t attached_ = 0;
};

// The path exactly as the host gave it, up to its first U+0000; empty for an absent path,
// which names no file.
std::u16string terminated(const String& path) {
  return path.is_absent() ? std::u16string() : std::u16string(path.view());
}

File open_file(const std::u16string& path, const char16_t* mode, StreamBuffers& buffers) {
  File file(platform::wfopen(path.c_str(), mode));
  if (file.get() != nullptr) buffers.attach(file.get());
  return file;
}

// The output of a pass. It is opened without being emptied and looked at first: a path that
// names the input (by any name, or by a link made a moment before the open), a FIFO, a device
// or a folder is left as it was, and only a plain file of its own is emptied and written.
// Unless the pass completes, the file it emptied is removed again, so that a failed pass never
// leaves a partial file that looks like a result; it removes only that file, and only while
// the path still leads to it. Closing and removing never throw.
class Output final {
 public:
  explicit Output(std::u16string path) : path_(std::move(path)) {}
  ~Output() { discard(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // False when the output cannot be opened or emptied, is no plain file, or is the file
  // `input` is open on; the file is then left as it was.
  bool open(FILE* input, StreamBuffers& buffers) {
    File file(platform::open_for_writing(path_.c_str()));
    if (file.get() == nullptr) return false;
    const std::optional<platform::FileIdentity> identity = platform::file_identity(file.get());
    if (!identity || !identity->regular || is_file_of(input, *identity)) return false;
    if (!platform::empty_file(file.get())) return false;
    buffers.attach(file.get());
    file_ = std::move(file);
    identity_ = identity;
    return true;
  }
  FILE* get() const { return file_.get(); }

  // Closes the file, which flushes the last chunks. True when all of it reached the file and
  // the path still names that file: an output removed, or replaced by another file, while the
  // pass ran is no result. Otherwise the file is removed, if the path still leads to it.
  bool finish(bool complete) {
    complete = file_.close() && complete && platform::file_identity(path_.c_str()) == identity_;
    if (complete) identity_.reset();
    discard();
    return complete;
  }

 private:
  // Whether `input` is open on the plain file `output`. An input that cannot be told counts as
  // that file, as the safe answer; a pipe or a device, told as no plain file, never does.
  static bool is_file_of(FILE* input, const platform::FileIdentity& output) {
    const std::optional<platform::FileIdentity> identity = platform::file_identity(input);
    return !identity || *identity == output;
  }

  void discard() noexcept {
    file_.close();
    if (identity_ && platform::file_identity(path_.c_str()) == identity_) {
      platform::wremove(path_.c_str());
    }
    identity_.reset();
  }

  std::u16string path_;
  File file_;
  std::optional<platform::FileIdentity> identity_;  // the file to remove, while there is one
};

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
  StreamBuffers buffers;
  const std::u16string dest = terminated(dest_file);
  // Declared before the input so that on every path the input is closed first.
  Output output(dest);
  File input = open_file(terminated(org_file), u"rb", buffers);
  if (input.get() == nullptr || !output.open(input.get(), buffers)) return false;
  const bool streamed = stream(input.get(), output.get(), decoder, plan);
  input.close();
  return output.finish(streamed);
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
