// Protected media end to end: files protected with the stand-in's transform, decoded by
// ClassDeviceSDK through the stand-in's decoder, compared with the plain originals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "e2e/e2e_support.h"
#include "sim/keyed_transform.h"

namespace corvane::e2e {
namespace {

// Protects generated bytes, writes them to a scratch folder, has ClassDeviceSDK decode them into a
// second file and compares that file with the original. The audio variant decodes the whole file,
// the video variant only the first 131072 bytes. No device session is started for this. The decode
// calls return 1 for success and 0 for failure, unlike the session and request calls, where 0 is
// success.
constexpr uint64_t kVideoPrefix = 131072;

// A generator with a fixed start value, so a given size yields the same bytes on every run. Each
// byte comes from bits 16 to 23 of the state, because the lowest bits of such a generator repeat
// after a few steps. The unsigned arithmetic wraps by definition.
std::string plain_bytes(size_t size) {
  std::string out(size, '\0');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return out;
}

// The first `limit` bytes transformed with `key`.
std::string protect(std::string bytes, const std::string& key, uint64_t limit) {
  // `limit` may exceed the size: 131072 on a 5000-byte file transforms 5000 bytes, and UINT64_MAX
  // covers a whole file of whatever length.
  sim::KeyedTransform(key).apply(bytes.data(), std::min<uint64_t>(limit, bytes.size()), 0);
  return bytes;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // decode opens it. Binary mode keeps Windows from changing line ends.
  std::ofstream(path, std::ios::binary) << bytes;
}

class DecodeTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a protected file, decodes it into another; the decoded bytes.
  std::string decode(const std::string& bytes, const std::u16string& key, bool video,
                     const std::u16string& name = u"clip") {
    const auto in = folder_.path() / (name + u".protected");
    // Cases that share a name share this file, so a decode has to replace old content completely:
    // the 5000-byte video case follows 300000 bytes of audio, and a leftover tail would fail the
    // comparison.
    const auto out = folder_.path() / (name + u".plain");
    write(in, bytes);
    const int32_t result = video ? sdk_._quorin_decode_video(key, path_string(in), path_string(out))
                                 : sdk_._quorin_decode(key, path_string(in), path_string(out));
    EXPECT_EQ(result, 1);
    return sim::testing::read_file(out);
  }

  ClassDeviceSDK sdk_;
  sim::testing::ScratchFolder folder_;
};

TEST_F(DecodeTest, BothVariantsGiveBackThePlainFile) {
  struct Case {
    const char* name;
    size_t size;
    bool video;
  } cases[] = {
      {"audio, empty", 0, false},
      {"audio, one byte", 1, false},
      {"audio, one whole chunk", 4800, false},
      {"audio, a partial last chunk", 10000, false},
      {"audio, long", 300000, false},
      {"video, shorter than the protected part", 5000, true},
      {"video, exactly the protected part", 131072, true},
      {"video, one byte more", 131073, true},
      {"video, a partial last chunk after it", 140000, true},
  };
  for (const Case& c : cases) {
    const std::string plain = plain_bytes(c.size);
    const std::string locked = protect(plain, "media-key", c.video ? kVideoPrefix : UINT64_MAX);
    // Shows that protecting changed the bytes; otherwise a decoder that merely copies would pass.
    // An empty file has nothing to change.
    if (c.size > 0) {
      EXPECT_NE(locked, plain) << c.name;
    }
    EXPECT_EQ(decode(locked, u"media-key", c.video), plain) << c.name;
  }
}

TEST_F(DecodeTest, OnlyTheRightKeyAndTheVideoPrefixAreDecoded) {
  const std::string plain = plain_bytes(200000);
  const std::string locked = protect(plain, "media-key", UINT64_MAX);
  // A wrong key is not reported: decode() still expects the result 1, and the output has full
  // length but different bytes.
  const std::string wrong = decode(locked, u"other-key", false);
  EXPECT_EQ(wrong.size(), plain.size());
  EXPECT_NE(wrong.substr(0, 64), plain.substr(0, 64));
  // A fully protected file through the video variant: past the prefix the bytes stay as read.
  const std::string video = decode(locked, u"media-key", true);
  EXPECT_EQ(video.substr(0, kVideoPrefix), plain.substr(0, kVideoPrefix));
  // Of the 200000 bytes, the last 68928 come out exactly as they were in the protected file.
  EXPECT_EQ(video.substr(kVideoPrefix), locked.substr(kVideoPrefix));
}

TEST_F(DecodeTest, PathsWithNonAsciiCharactersAreOpenedAsGiven) {
  const std::string plain = plain_bytes(9000);
  const std::u16string name = u"Caf\u00E9-\u89C6\u9891-\xD83C\xDFA7";
  EXPECT_EQ(decode(protect(plain, "k", UINT64_MAX), u"k", false, name), plain);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / (name + u".plain")));
}

// Open file descriptors of the process on Linux, -1 elsewhere.
int open_descriptors() {
#if defined(__linux__)
  // The iterator's own descriptor is counted too, so only the comparison of two counts means
  // something. Elsewhere both are -1 and the comparison always holds.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
#else
  return -1;
#endif
}

TEST_F(DecodeTest, AFailedPassLeavesTheInputAsItWasAndNoOutput) {
  namespace fs = std::filesystem;
  const fs::path dir = folder_.path();
  const std::string locked = protect(plain_bytes(300000), "media-key", UINT64_MAX);
  write(dir / "clip.protected", locked);
  fs::create_directories(dir / "folder");
  // With an error code the link calls don't throw; where a link can't be made, its case is
  // skipped.
  std::error_code no_symlink, no_hard_link;
  fs::create_symlink(dir / "clip.protected", dir / "symlink", no_symlink);
  fs::create_hard_link(dir / "clip.protected", dir / "hardlink", no_hard_link);
  // `out_remains` is also true where the output is the input itself under another name.
  struct Case {
    const char* name;
    fs::path in, out;
    bool out_remains;  // a folder or device that was there before
    bool skip;
  } cases[] = {
    {"the input as its own output", dir / "clip.protected", dir / "clip.protected", true, false},
    {"the input through ..", dir / "clip.protected", dir / "folder" / ".." / "clip.protected", true,
     false},
    {"the input through a symbolic link", dir / "clip.protected", dir / "symlink", true,
     static_cast<bool>(no_symlink)},
    {"the input through a hard link", dir / "clip.protected", dir / "hardlink", true,
     static_cast<bool>(no_hard_link)},
    {"a folder as input", dir / "folder", dir / "clip.plain", false, false},
    {"a folder as output", dir / "clip.protected", dir / "folder", true, false},
    {"output in a missing folder", dir / "clip.protected", dir / "missing" / "clip.plain", false,
     false},
#if defined(_WIN32)
    {"the input in another case", dir / "clip.protected", dir / "CLIP.Protected", true, false},
#else
    {"output on a full device", dir / "clip.protected", "/dev/full", true, false},
    {"a FIFO as output, no reader", dir / "clip.protected", dir / "fifo", true,
     mkfifo((dir / "fifo").c_str(), 0600) != 0},
#endif
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    for (const bool video : {false, true}) {
      const int descriptors = open_descriptors();
      // With the FIFO as output, an open that waits for a reader would hang here instead of
      // failing.
      const int32_t result =
          video ? sdk_._quorin_decode_video(u"media-key", path_string(c.in), path_string(c.out))
                : sdk_._quorin_decode(u"media-key", path_string(c.in), path_string(c.out));
      EXPECT_EQ(result, 0) << c.name << (video ? ", video" : "");
      EXPECT_EQ(open_descriptors(), descriptors) << c.name << (video ? ", video" : "");
      // Opening the output for writing before noticing that it is the input would empty this file.
      // Comparing inside EXPECT_TRUE keeps 300000 binary bytes out of a failure message.
      EXPECT_TRUE(sim::testing::read_file(dir / "clip.protected") == locked) << c.name;
      EXPECT_EQ(fs::exists(c.out), c.out_remains) << c.name << (video ? ", video" : "");
    }
  }
}

}  // namespace
}  // namespace corvane::e2e
