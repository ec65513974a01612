// The decode pass and the two operations of ClassDeviceSDK built on it. A completed pass must
// mean a complete output: a read error, a short write or a failed final flush is a failure,
// never a silently shortened file reported as done, and a failed pass leaves no output behind.
// A pass never writes over its own input, whatever name the output is given and however that
// name changes while the pass runs: what it compares is the file it has open, not the path.
#include "corvane/media/decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The data of a pass, read and written in blocks of 1 MiB past the streams' own buffers. stdio
// would copy every chunk twice more (into its buffer on the way in, out of it on the way out);
// with blocks a 256 MiB file takes 256 reads and 256 writes and nothing else. Blocks keep to
// the file's 1 MiB grid (off it, each read and write costs the kernel more: a plain loop of
// 218 * 4800-byte blocks runs about a tenth slower than one of 1 MiB), so the pass holds two,
// the one being decoded and the one after it, from which a chunk that spans the two is put
// together whole. The blocks start on a page and are aligned by hand inside a plain
// allocation: an aligned allocation of this size fragments the C runtime's heap, so that
// resident memory creeps up from pass to pass. Without the memory for them, a block is one
// chunk, in buffers on the pass's stack: slower, with the same bytes, where failing would
// refuse a pass that a chunk's buffer can do.
class Blocks final {
 public:
  static constexpr std::size_t kSize = 1024 * 1024;
  static constexpr std::size_t kPage = 4096;

  explicit Blocks(std::size_t chunk) : size_(memory_ != nullptr ? kSize : chunk) {}

  std::size_t size() const { return size_; }
  char* first() { return memory_ != nullptr ? first_page() : fallback_[0]; }
  char* second() { return memory_ != nullptr ? first_page() + kSize : fallback_[1]; }
  // Room for one chunk that spans two blocks.
  char* spanning() { return spanning_; }

 private:
  char* first_page() {
    const auto address = reinterpret_cast<std::uintptr_t>(memory_.get());
    return memory_.get() + ((kPage - address % kPage) % kPage);
  }

  // Not zeroed: read into first.
  std::unique_ptr<char[]> memory_{new (std::nothrow) char[2 * kSize + kPage]};
  char fallback_[2][kMaxChunkSize];
  char spanning_[kMaxChunkSize];
  std::size_t size_;
};

// Hands the decoder each chunk of the file in turn, with its offset, while within the plan.
class ChunkDecoder final {
 public:
  ChunkDecoder(sdk::quorin_decoder_handle decoder, const DecodePlan& plan)
      : decoder_(decoder), limit_(plan.decode_limit) {}

  void next(char* chunk, std::size_t n) {
    if (offset_ + n <= limit_) quorin_decoder_decode(decoder_, chunk, n, offset_);
    offset_ += n;
  }

 private:
  sdk::quorin_decoder_handle decoder_;
  uint64_t limit_;
  uint64_t offset_ = 0;  // bytes before the next chunk
};

// The path exactly as the host gave it, up to its first U+0000; empty for an absent path,
// which names no file.
std::u16string terminated(const String& path) {
  return path.is_absent() ? std::u16string() : std::u16string(path.view());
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
  bool open(FILE* input) {
    File file(platform::open_for_writing(path_.c_str()));
    if (file.get() == nullptr) return false;
    const std::optional<platform::FileIdentity> identity = platform::file_identity(file.get());
    if (!identity || !identity->regular || is_file_of(input, *identity)) return false;
    if (!platform::empty_file(file.get())) return false;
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

// Reads the input to its end, decoding while within the plan, and writes each block out.
// False when a read failed or a block was not written in full; the chunks read before a
// failed read still reach the decoder, as they would one read at a time.
bool stream(FILE* input, FILE* output, sdk::quorin_decoder_handle decoder, const DecodePlan& plan) {
  const size_t chunk = plan.chunk_size;
  ChunkDecoder decode(decoder, plan);
  Blocks blocks(chunk);
  char* held = blocks.first();  // the block being decoded
  char* after = blocks.second();
  platform::BlockRead read = platform::read_block(input, held, blocks.size());
  size_t start = 0;  // where the held block's next chunk begins
  for (;;) {
    // A block read short has met the end of the input, or a failure.
    const bool more = !read.failed && read.bytes == blocks.size();
    const platform::BlockRead next =
        more ? platform::read_block(input, after, blocks.size()) : platform::BlockRead{0, false};
    for (; read.bytes - start >= chunk; start += chunk) decode.next(held + start, chunk);
    size_t next_start = 0;
    if (start < read.bytes) {
      // The chunk that runs into the next block (or the input's last, short one).
      const size_t tail = read.bytes - start;
      const size_t head = std::min(chunk - tail, next.bytes);
      char* whole = blocks.spanning();
      std::memcpy(whole, held + start, tail);
      std::memcpy(whole + tail, after, head);
      decode.next(whole, tail + head);
      std::memcpy(held + start, whole, tail);
      std::memcpy(after, whole + tail, head);
      next_start = head;
    }
    if (read.failed) return false;
    if (read.bytes > 0 && !platform::write_block(output, held, read.bytes)) return false;
    if (!more) return true;
    std::swap(held, after);
    read = next;
    start = next_start;
  }
}

bool decode_files(sdk::quorin_decoder_handle decoder, const String& org_file,
                  const String& dest_file, const DecodePlan& plan) {
  const std::u16string dest = terminated(dest_file);
  // Declared before the input so that on every path the input is closed first.
  Output output(dest);
  File input(platform::wfopen(terminated(org_file).c_str(), u"rb"));
  if (input.get() == nullptr || !output.open(input.get())) return false;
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
