// The decode operations on real files in a folder of the test's own, with the recording fake
// as the decoder: which chunks reach it at which offsets, what the output holds, and that
// every failure reports 0 with the files closed and the decoder destroyed.
#include "corvane/media/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "corvane/facade/class_device_sdk.h"
#include "corvane/platform/platform.h"
#include "corvane/testing/fake_sdk.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::fake;

constexpr uint8_t kXor = 0x5A;

using Operation = int32_t (ClassDeviceSDK::*)(const String&, const String&, const String&);

struct Variant {
  const char* name;
  Operation operation;
};
constexpr Variant kVariants[] = {
    {"whole file", &ClassDeviceSDK::_quorin_decode},
    {"video", &ClassDeviceSDK::_quorin_decode_video},
};

// Bytes with no period that lines up with a chunk size, so a misplaced chunk shows.
Bytes pattern(size_t size) {
  Bytes bytes(size);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

Bytes xored(Bytes bytes, size_t up_to) {
  for (size_t i = 0; i < up_to && i < bytes.size(); ++i) bytes[i] ^= kXor;
  return bytes;
}

Bytes slice(const Bytes& bytes, size_t from, size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

String host(const fs::path& path) { return String(path.u16string()); }

// Open file descriptors of the process where that can be counted, -1 elsewhere: equal
// counts before and after a call mean it left nothing open.
int open_descriptors() {
#if defined(__linux__)
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
#else
  return -1;
#endif
}

class DecodeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fake().reset();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        fs::temp_directory_path() / (std::string("corvane-") + test->test_suite_name() + "-" +
                                     test->name() + "-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fake().reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path at(const std::u16string& name) const { return dir_ / fs::path(name); }

  static int32_t run(const Variant& v, const String& key, const fs::path& in, const fs::path& out) {
    ClassDeviceSDK sdk;
    return (sdk.*v.operation)(key, host(in), host(out));
  }

  fs::path dir_;
};

TEST_F(DecodeFiles, EmptyInputCreatesAndDestroysTheDecoderAndAnEmptyOutput) {
  for (const Variant& v : kVariants) {
    fake().reset();
    write_file(at(u"in"), {});
    EXPECT_EQ(run(v, u"key", at(u"in"), at(u"out")), 1) << v.name;
    EXPECT_EQ(fake().names(),
              (std::vector<std::string>{"quorin_decoder_create", "quorin_decoder_destroy"}))
        << v.name;
    EXPECT_TRUE(fs::exists(at(u"out"))) << v.name;
    EXPECT_EQ(fs::file_size(at(u"out")), 0u) << v.name;
  }
}

TEST_F(DecodeFiles, WholeFileDecodesEveryChunkAtItsOffset) {
  const Bytes input = pattern(10000);
  write_file(at(u"in"), input);
  fake().set_decode_transform(testing::FakeSdk::xor_with(kXor));
  EXPECT_EQ(run(kVariants[0], u"key", at(u"in"), at(u"out")), 1);

  const auto handle = fake().last("quorin_decoder_create").ptr("handle");
  const auto decodes = fake().calls("quorin_decoder_decode");
  const struct { uint64_t offset, len; } chunks[] = {{0, 4800}, {4800, 4800}, {9600, 400}};
  ASSERT_EQ(decodes.size(), std::size(chunks));
  for (size_t i = 0; i < decodes.size(); ++i) {
    EXPECT_EQ(decodes[i].arg<uint64_t>("offset"), chunks[i].offset) << "chunk " << i;
    EXPECT_EQ(decodes[i].arg<uint64_t>("len"), chunks[i].len) << "chunk " << i;
    EXPECT_EQ(decodes[i].bytes("buffer"), slice(input, chunks[i].offset, chunks[i].len))
        << "chunk " << i;
    EXPECT_EQ(decodes[i].ptr("handle"), handle) << "chunk " << i;
  }
  EXPECT_EQ(fake().last("quorin_decoder_destroy").ptr("handle"), handle);
  EXPECT_EQ(fake().names().back(), "quorin_decoder_destroy");
  EXPECT_EQ(read_file(at(u"out")), xored(input, input.size()));
}

TEST_F(DecodeFiles, VideoDecodesOnlyTheFirst131072Bytes) {
  const struct {
    const char* name;
    size_t size;
    size_t decoded_chunks;
    uint64_t last_len;
  } cases[] = {
      {"two chunks", 5000, 2, 904},
      {"exactly the limit", 131072, 32, 4096},
      {"one byte over", 131073, 32, 4096},
      {"three chunks over, the last short", 140000, 32, 4096},
  };
  for (const auto& c : cases) {
    fake().reset();
    fake().set_decode_transform(testing::FakeSdk::xor_with(kXor));
    const Bytes input = pattern(c.size);
    write_file(at(u"in"), input);
    EXPECT_EQ(run(kVariants[1], u"key", at(u"in"), at(u"out")), 1) << c.name;

    const auto decodes = fake().calls("quorin_decoder_decode");
    ASSERT_EQ(decodes.size(), c.decoded_chunks) << c.name;
    for (size_t i = 0; i < decodes.size(); ++i) {
      EXPECT_EQ(decodes[i].arg<uint64_t>("offset"), i * 4096) << c.name << ", chunk " << i;
      const uint64_t len = i + 1 == decodes.size() ? c.last_len : 4096;
      EXPECT_EQ(decodes[i].arg<uint64_t>("len"), len) << c.name << ", chunk " << i;
    }
    // Everything from 131072 on is written as read.
    EXPECT_EQ(read_file(at(u"out")), xored(input, 131072)) << c.name;
  }
}

TEST_F(DecodeFiles, TheDecoderSeesEveryChunkInOrderWhateverTheFilesSize) {
  // Sizes around the chunk sizes, the video limit, the blocks the pass reads (218 whole-file
  // chunks, 256 video chunks) and powers of two from 4 KiB up, so that no way of buffering
  // the files can move a chunk unnoticed.
  const struct {
    const char* name;
    size_t size;
  } cases[] = {
      {"one byte", 1},
      {"one byte short of a video chunk", 4095},
      {"one video chunk", 4096},
      {"one byte short of a chunk", 4799},
      {"one chunk", 4800},
      {"one chunk and a byte", 4801},
      {"one byte short of the video limit", 131071},
      {"one byte past the video limit", 131073},
      {"a 256 KiB buffer", 262144},
      {"two 256 KiB buffers, a chunk and a byte", 2 * 262144 + 4801},
      {"a 1 MiB buffer", 1048576},
      {"a MiB and a few bytes", 1048576 + 7},
      {"two 1 MiB buffers, a chunk and a byte", 2 * 1048576 + 4801},
      {"one byte short of a block of whole-file chunks", 218 * 4800 - 1},
      {"a block of whole-file chunks", 218 * 4800},
      {"a block of whole-file chunks and a byte", 218 * 4800 + 1},
      {"two blocks of whole-file chunks and a chunk", 2 * 218 * 4800 + 4800},
  };
  for (const Variant& v : kVariants) {
    const bool video = v.operation == &ClassDeviceSDK::_quorin_decode_video;
    const size_t chunk = video ? 4096 : 4800;
    const size_t limit = video ? 131072 : SIZE_MAX;
    for (const auto& c : cases) {
      fake().reset();
      fake().set_decode_transform(testing::FakeSdk::xor_with(kXor));
      const Bytes input = pattern(c.size);
      write_file(at(u"in"), input);
      ASSERT_EQ(run(v, u"key", at(u"in"), at(u"out")), 1) << v.name << ", " << c.name;

      std::vector<std::string> expected_names{"quorin_decoder_create"};
      for (size_t pos = 0; pos < c.size && pos + std::min(chunk, c.size - pos) <= limit;
           pos += chunk) {
        expected_names.push_back("quorin_decoder_decode");
      }
      expected_names.push_back("quorin_decoder_destroy");
      ASSERT_EQ(fake().names(), expected_names) << v.name << ", " << c.name;

      const auto decodes = fake().calls("quorin_decoder_decode");
      for (size_t i = 0; i < decodes.size(); ++i) {
        const uint64_t offset = i * chunk;
        const uint64_t len = std::min<uint64_t>(chunk, c.size - offset);
        EXPECT_EQ(decodes[i].arg<uint64_t>("offset"), offset) << v.name << ", " << c.name;
        EXPECT_EQ(decodes[i].arg<uint64_t>("len"), len) << v.name << ", " << c.name;
        EXPECT_TRUE(decodes[i].bytes("buffer") == slice(input, offset, len))
            << v.name << ", " << c.name << ", chunk at " << offset;
      }
      EXPECT_TRUE(read_file(at(u"out")) == xored(input, video ? limit : c.size))
          << v.name << ", " << c.name;
    }
  }
}

// Every decoder the pass created was destroyed, each once, by its own handle.
void expect_every_decoder_destroyed(const std::string& context) {
  const auto creates = fake().calls("quorin_decoder_create");
  const auto destroys = fake().calls("quorin_decoder_destroy");
  ASSERT_EQ(destroys.size(), creates.size()) << context;
  for (size_t i = 0; i < creates.size(); ++i) {
    EXPECT_EQ(destroys[i].ptr("handle"), creates[i].ptr("handle")) << context;
  }
}

TEST_F(DecodeFiles, EveryFaultGivesItsResultAndLeavesTheInputAndNoPartialOutput) {
  enum class In { kFile, kMissing, kFolder };
  // What the output path is before the call: nothing, an older file, a name in a folder
  // that does not exist, a folder, or a device that takes no data.
  enum class Out { kNew, kOlderFile, kInMissingFolder, kFolder, kDevFull };
  const struct {
    const char* name;
    const Variant& variant;
    In in;
    size_t size;
    Out out;
    bool decoder_fails;  // raises at its second chunk
    int32_t result;
  } cases[] = {
      {"input missing", kVariants[0], In::kMissing, 0, Out::kNew, false, 0},
      {"input missing, older output kept", kVariants[0], In::kMissing, 0, Out::kOlderFile, false,
       0},
      {"input is a folder", kVariants[0], In::kFolder, 0, Out::kNew, false, 0},
      {"input is a folder, video", kVariants[1], In::kFolder, 0, Out::kNew, false, 0},
      {"input empty", kVariants[0], In::kFile, 0, Out::kNew, false, 1},
      {"input empty, video", kVariants[1], In::kFile, 0, Out::kNew, false, 1},
      {"one chunk", kVariants[0], In::kFile, 4800, Out::kNew, false, 1},
      {"one chunk and a byte", kVariants[0], In::kFile, 4801, Out::kNew, false, 1},
      {"one video chunk", kVariants[1], In::kFile, 4096, Out::kNew, false, 1},
      {"one video chunk and a byte", kVariants[1], In::kFile, 4097, Out::kNew, false, 1},
      {"video limit", kVariants[1], In::kFile, 131072, Out::kNew, false, 1},
      {"video limit and a byte", kVariants[1], In::kFile, 131073, Out::kNew, false, 1},
      {"output over an older file", kVariants[0], In::kFile, 10000, Out::kOlderFile, false, 1},
      {"output in a missing folder", kVariants[0], In::kFile, 10000, Out::kInMissingFolder, false,
       0},
      {"output is a folder", kVariants[0], In::kFile, 10000, Out::kFolder, false, 0},
      {"output is a folder, video", kVariants[1], In::kFile, 10000, Out::kFolder, false, 0},
      {"output on a full device", kVariants[0], In::kFile, 10000, Out::kDevFull, false, 0},
      {"output on a full device, video", kVariants[1], In::kFile, 300000, Out::kDevFull, false, 0},
      {"decoder fails mid-way", kVariants[0], In::kFile, 10000, Out::kNew, true, 0},
      {"decoder fails mid-way, video", kVariants[1], In::kFile, 10000, Out::kNew, true, 0},
      {"decoder fails mid-way over an older file", kVariants[0], In::kFile, 10000, Out::kOlderFile,
       true, 0},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    if (c.out == Out::kDevFull) continue;  // no such device
#endif
    fake().reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fake().set_decode_transform([&](std::span<uint8_t> chunk, uint64_t offset) {
      if (c.decoder_fails && offset > 0) throw std::runtime_error("bad chunk");
      for (uint8_t& byte : chunk) byte ^= kXor;
    });
    const Bytes input = pattern(c.size);
    const fs::path in = at(u"in");
    if (c.in == In::kFile) write_file(in, input);
    if (c.in == In::kFolder) fs::create_directories(in);
    fs::path out = at(u"out");
    if (c.out == Out::kOlderFile) write_file(out, pattern(20000));
    if (c.out == Out::kInMissingFolder) out = at(u"missing") / "out";
    if (c.out == Out::kFolder) fs::create_directories(out);
    if (c.out == Out::kDevFull) out = "/dev/full";
    const int descriptors = open_descriptors();

    EXPECT_EQ(run(c.variant, u"key", in, out), c.result) << c.name;

    EXPECT_EQ(open_descriptors(), descriptors) << c.name;
    expect_every_decoder_destroyed(c.name);
    if (c.in == In::kFile) {
      EXPECT_TRUE(read_file(in) == input) << c.name;
    } else if (c.in == In::kFolder) {
      EXPECT_TRUE(fs::is_empty(in)) << c.name;
    }
    if (c.result == 1) {
      const bool video = &c.variant == &kVariants[1];
      EXPECT_TRUE(read_file(out) == xored(input, video ? 131072 : input.size())) << c.name;
    } else if (c.in == In::kMissing && c.out == Out::kOlderFile) {
      // Nothing was opened for writing, so nothing was touched.
      EXPECT_TRUE(read_file(out) == pattern(20000)) << c.name;
    } else if (c.out == Out::kFolder) {
      EXPECT_TRUE(fs::is_directory(out) && fs::is_empty(out)) << c.name;
    } else if (c.out == Out::kDevFull) {
      EXPECT_TRUE(fs::is_character_file(out)) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(out)) << c.name << ": a partial output remains";
    }
  }
}

TEST_F(DecodeFiles, AnOutputThatNamesTheInputLeavesItUntouched) {
  // Each row: the output's name for the input file, made by `spell` from the input's path.
  const fs::path in = at(u"in");
  const auto relative = [](const fs::path& p) { return fs::relative(p, fs::current_path()); };
  const struct {
    const char* name;
    fs::path in, out;
  } spellings[] = {
    {"the same path", in, in},
    {"relative and absolute", relative(in), in},
    {"with ./", in, dir_ / "." / "in"},
    {"with ..", in, dir_ / "sub" / ".." / "in"},
    {"with a doubled separator", in, fs::path(dir_.u16string() + u"//in")},
    {"through a symbolic link", in, at(u"symlink")},
    {"a symbolic link read, its target written", at(u"symlink"), in},
    {"through a hard link", in, at(u"hardlink")},
#if defined(_WIN32)
    {"in another case", in, at(u"IN")},
#endif
  };
  const Bytes input = pattern(10000);
  write_file(in, input);
  fs::create_directories(at(u"sub"));
  std::error_code symlink_failed, hardlink_failed;
  fs::create_symlink(in, at(u"symlink"), symlink_failed);
  fs::create_hard_link(in, at(u"hardlink"), hardlink_failed);
  for (const Variant& v : kVariants) {
    for (const auto& c : spellings) {
      if ((symlink_failed && std::string(c.name).find("symbolic") != std::string::npos) ||
          (hardlink_failed && std::string(c.name).find("hard") != std::string::npos)) {
        std::printf("skipped, no link here: %s\n", c.name);
        continue;
      }
      fake().reset();
      const int descriptors = open_descriptors();
      EXPECT_EQ(run(v, u"key", c.in, c.out), 0) << v.name << ", " << c.name;
      EXPECT_TRUE(read_file(in) == input) << v.name << ", " << c.name;
      EXPECT_EQ(open_descriptors(), descriptors) << v.name << ", " << c.name;
      EXPECT_EQ(fake().names(),
                (std::vector<std::string>{"quorin_decoder_create", "quorin_decoder_destroy"}))
          << v.name << ", " << c.name;
    }
  }
  // A different file of the same content and a name alike is not the input.
  write_file(at(u"in2"), input);
  EXPECT_EQ(run(kVariants[0], u"key", in, at(u"in2")), 1);
}

// A pipe as the input has no number on a disk; it is still no plain file, so it is never
// taken for the output, and the pass decodes what comes through it.
TEST_F(DecodeFiles, AnInputThatIsAPipeIsDecoded) {
  const Bytes input = pattern(10000);
  const auto write_all = [&input](auto write) {
    for (size_t done = 0; done < input.size();) {
      const long n = write(input.data() + done, input.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  };
#if defined(_WIN32)
  const std::u16string name = u"\\\\.\\pipe\\corvane-decode-" +
                              fs::path(std::to_string(std::random_device()())).u16string();
  const HANDLE pipe =
      CreateNamedPipeW(reinterpret_cast<const wchar_t*>(name.c_str()), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::thread writer([&] {
    ConnectNamedPipe(pipe, nullptr);
    write_all([&](const uint8_t* data, size_t size) {
      DWORD written = 0;
      return WriteFile(pipe, data, static_cast<DWORD>(size), &written, nullptr) ? long(written)
                                                                                : -1L;
    });
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
  });
  const fs::path in(name);
#else
  const fs::path in = at(u"fifo");
  ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(in.c_str(), O_WRONLY);
    write_all([&](const uint8_t* data, size_t size) { return long(write(fd, data, size)); });
    close(fd);
  });
#endif
  fake().set_decode_transform(testing::FakeSdk::xor_with(kXor));
  const int32_t result = run(kVariants[0], u"key", in, at(u"out"));
  writer.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(read_file(at(u"out")) == xored(input, input.size()));
}

TEST_F(DecodeFiles, AnExistingLongerOutputIsCutToTheInputsLength) {
  for (const Variant& v : kVariants) {
    write_file(at(u"out"), pattern(20000));
    const Bytes input = pattern(100);
    write_file(at(u"in"), input);
    EXPECT_EQ(run(v, u"key", at(u"in"), at(u"out")), 1) << v.name;
    EXPECT_EQ(read_file(at(u"out")), input) << v.name;
  }
}

TEST_F(DecodeFiles, PathsAreOpenedAsTheHostGaveThem) {
  const fs::path in = at(u"\u4E2D\u00E9-in.bin");
  const fs::path out = at(u"\u6587\U0001F600-out.bin");
  const Bytes input = pattern(300);
  write_file(in, input);
  fake().set_decode_transform(testing::FakeSdk::xor_with(kXor));
  EXPECT_EQ(run(kVariants[0], u"key", in, out), 1);
  EXPECT_EQ(read_file(out), xored(input, input.size()));
}

TEST_F(DecodeFiles, KeyReachesTheDecoderInTheLocaleEncodingWithItsLength) {
  const struct {
    const char* name;
    String key;
    std::string text;
  } cases[] = {
      {"absent", String(), ""},
      {"empty", u"", ""},
      {"ascii", u"secret", "secret"},
      {"U+00E9 as one byte", u"k\u00E9y", "k\xE9y"},
  };
  write_file(at(u"in"), pattern(10));
  for (const auto& c : cases) {
    fake().reset();
    EXPECT_EQ(run(kVariants[0], c.key, at(u"in"), at(u"out")), 1) << c.name;
    const testing::Call& create = fake().last("quorin_decoder_create");
    EXPECT_EQ(create.str("key"), c.text) << c.name;
    EXPECT_EQ(create.arg("key_len"), static_cast<int64_t>(c.text.size())) << c.name;
  }
}

TEST_F(DecodeFiles, TheFilesAreClosedBeforeTheDecoderIsDestroyed) {
  // The last 400 bytes sit in the output's buffer until it is closed.
  const Bytes input = pattern(10000);
  write_file(at(u"in"), input);
  const int before = open_descriptors();
  uintmax_t size_at_destroy = 0;
  int descriptors_at_destroy = 0;
  fake().on_call("quorin_decoder_destroy", [&](const testing::Call&) {
    size_at_destroy = fs::file_size(at(u"out"));
    descriptors_at_destroy = open_descriptors();
  });
  EXPECT_EQ(run(kVariants[0], u"key", at(u"in"), at(u"out")), 1);
  EXPECT_EQ(size_at_destroy, input.size());
  EXPECT_EQ(descriptors_at_destroy, before);
}

TEST_F(DecodeFiles, FilesThatCannotBeOpenedOrReadGiveZeroAndLeaveNothingOpen) {
  fs::create_directories(at(u"folder"));
  write_file(at(u"in"), pattern(10000));
  const struct {
    const char* name;
    String in, out;
  } cases[] = {
      {"absent input path", String(), host(at(u"out"))},
      {"empty input path", u"", host(at(u"out"))},
      {"missing input", host(at(u"missing")), host(at(u"out"))},
      // Opening a folder fails on Windows; elsewhere it opens and its first read fails.
      {"input is a folder", host(at(u"folder")), host(at(u"out"))},
      {"absent output path", host(at(u"in")), String()},
      {"output in a missing folder", host(at(u"in")), host(at(u"missing") / "out")},
  };
  for (const auto& c : cases) {
    fake().reset();
    const int before = open_descriptors();
    EXPECT_EQ(ClassDeviceSDK()._quorin_decode(u"key", c.in, c.out), 0) << c.name;
    EXPECT_EQ(open_descriptors(), before) << c.name;
    EXPECT_EQ(fake().names(),
              (std::vector<std::string>{"quorin_decoder_create", "quorin_decoder_destroy"}))
        << c.name;
    EXPECT_EQ(fake().last("quorin_decoder_destroy").ptr("handle"),
              fake().last("quorin_decoder_create").ptr("handle"))
        << c.name;
    if (c.out.is_absent()) {
      // A file still open would keep Windows from removing it.
      EXPECT_TRUE(fs::remove(at(u"in"))) << c.name;
      write_file(at(u"in"), pattern(10000));
    }
  }
}

TEST_F(DecodeFiles, WithoutADecoderNothingIsOpenedOrDestroyed) {
  for (const Variant& v : kVariants) {
    fake().reset();
    fake().set_decoder_handle(nullptr);
    write_file(at(u"in"), pattern(100));
    EXPECT_EQ(run(v, u"key", at(u"in"), at(u"out")), 0) << v.name;
    EXPECT_EQ(fake().names(), (std::vector<std::string>{"quorin_decoder_create"})) << v.name;
    EXPECT_FALSE(fs::exists(at(u"out"))) << v.name;
  }
}

#if !defined(_WIN32)
// Keeps the files this process writes below `bytes` while it lives: a write past the limit
// fails (EFBIG) as on a full disk, instead of ending the process.
class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = SIG_DFL;
};
#endif

TEST_F(DecodeFiles, AnOutputThatCannotTakeTheDataGivesZero) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a limit on the size of the files written";
#else
  const struct {
    const char* name;
    size_t size;
    rlim_t limit;
    bool ends_early;  // the pass stops at the write that fails, before the end of the input
  } cases[] = {
      {"lost when the output is closed", 10, 5, false},
      {"lost at a write, which ends the pass", 4 << 20, 2 << 20, true},
  };
  for (const auto& c : cases) {
    fake().reset();
    write_file(at(u"in"), pattern(c.size));
    const int before = open_descriptors();
    int32_t result = -1;
    {
      const FileSizeLimit limit(c.limit);
      result = run(kVariants[0], u"key", at(u"in"), at(u"out"));
    }
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(open_descriptors(), before) << c.name;
    const size_t chunks = (c.size + 4799) / 4800;
    if (c.ends_early) {
      EXPECT_LT(fake().count("quorin_decoder_decode"), chunks) << c.name;
    } else {
      EXPECT_EQ(fake().count("quorin_decoder_decode"), chunks) << c.name;
    }
    EXPECT_EQ(fake().count("quorin_decoder_destroy"), 1u) << c.name;
    EXPECT_FALSE(fs::exists(at(u"out"))) << c.name << ": a partial output remains";
  }
#endif
}

// The test's change of what the output path names, made when the pass is about to open it.
fs::path g_swapped_output;
fs::path g_swap_target;
bool g_swap_as_hard_link = false;
std::error_code g_swap_failed;

void swap_output_for_input(const char16_t* path) {
  if (fs::path(path) != g_swapped_output) return;
  fs::remove(g_swapped_output, g_swap_failed);
  if (g_swap_as_hard_link) {
    fs::create_hard_link(g_swap_target, g_swapped_output, g_swap_failed);
  } else {
    fs::create_symlink(g_swap_target, g_swapped_output, g_swap_failed);
  }
}

// The output path is turned into another name of the input after every look the pass could
// take at the path and right before it opens the output: the input must still be untouched.
TEST_F(DecodeFiles, AnOutputPathTurnedIntoTheInputAtTheOpenLeavesTheInputUntouched) {
  const Bytes input = pattern(10000);
  const struct {
    const char* name;
    bool hard_link;
  } cases[] = {
      {"a symbolic link to the input", false},
      {"a hard link to the input", true},
  };
  for (const Variant& v : kVariants) {
    for (const auto& c : cases) {
      fake().reset();
      fs::remove(at(u"out"));  // the last row's link
      write_file(at(u"in"), input);
      write_file(at(u"out"), pattern(20000));
      g_swapped_output = at(u"out");
      g_swap_target = at(u"in");
      g_swap_as_hard_link = c.hard_link;
      g_swap_failed.clear();
      platform::set_open_hook(&swap_output_for_input);
      const int32_t result = run(v, u"key", at(u"in"), at(u"out"));
      platform::set_open_hook(nullptr);
      if (g_swap_failed) {
        std::printf("skipped, no such link here: %s\n", c.name);
        continue;
      }
      EXPECT_EQ(result, 0) << v.name << ", " << c.name;
      EXPECT_TRUE(read_file(at(u"in")) == input) << v.name << ", " << c.name;
      EXPECT_EQ(fake().count("quorin_decoder_decode"), 0u) << v.name << ", " << c.name;
      EXPECT_TRUE(fs::exists(fs::symlink_status(at(u"out")))) << v.name << ", " << c.name;
    }
  }
}

// An output that is no plain file is refused before anything is written to it, and at once:
// a FIFO would block the pass until a reader comes, or end the host with SIGPIPE.
TEST_F(DecodeFiles, AnOutputThatIsNoPlainFileIsRefusedAtOnce) {
  const struct {
    const char* name;
    const char* path;  // none: a FIFO in the test's folder
    bool reader;       // a reader has the FIFO open
  } cases[] = {
#if defined(_WIN32)
    {"a device that takes any data", "NUL", false},
#else
    {"a FIFO with a reader", nullptr, true},
    {"a FIFO without a reader", nullptr, false},
    {"a device that takes any data", "/dev/null", false},
#endif
  };
  write_file(at(u"in"), pattern(10000));
  for (const auto& c : cases) {
    fake().reset();
    const fs::path out = c.path != nullptr ? fs::path(c.path) : at(u"fifo");
#if !defined(_WIN32)
    if (c.path == nullptr) {
      fs::remove(out);
      ASSERT_EQ(mkfifo(out.c_str(), 0600), 0) << c.name;
    }
    const int reader = c.reader ? open(out.c_str(), O_RDONLY | O_NONBLOCK) : -1;
#endif
    const int before = open_descriptors();
    EXPECT_EQ(run(kVariants[0], u"key", at(u"in"), out), 0) << c.name;
    EXPECT_EQ(open_descriptors(), before) << c.name;
    EXPECT_EQ(fake().count("quorin_decoder_decode"), 0u) << c.name;
#if !defined(_WIN32)
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(read(reader, &byte, 1), 0) << c.name << ": data reached the FIFO";
      close(reader);
    }
    EXPECT_TRUE(fs::exists(out) && !fs::is_regular_file(out)) << c.name;
#endif
  }
}

// A completed pass means the output path names the file written when the pass ends: its
// folder removed, or the file removed or replaced while the pass ran, gives 0, and a file
// that replaced the output is left as it is.
TEST_F(DecodeFiles, AnOutputGoneOrReplacedBeforeThePassEndsGivesZero) {
#if defined(_WIN32)
  GTEST_SKIP() << "an open file can be neither removed nor replaced";
#else
  enum class Change { kFolderRemoved, kFileRemoved, kFileReplaced };
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"its folder removed", Change::kFolderRemoved},
      {"the file removed", Change::kFileRemoved},
      {"the file replaced by another", Change::kFileReplaced},
  };
  const Bytes input = pattern(10000);
  const Bytes other = pattern(77);
  write_file(at(u"in"), input);
  for (const Variant& v : kVariants) {
    for (const auto& c : cases) {
      fake().reset();
      fs::create_directories(at(u"sub"));
      const fs::path out = at(u"sub") / "out";
      fake().set_decode_transform([&](std::span<uint8_t>, uint64_t offset) {
        if (offset != 4096 && offset != 4800) return;  // the second chunk of either variant
        if (c.change == Change::kFolderRemoved) fs::remove_all(at(u"sub"));
        if (c.change == Change::kFileRemoved) fs::remove(out);
        if (c.change == Change::kFileReplaced) {
          write_file(at(u"other"), other);
          fs::rename(at(u"other"), out);
        }
      });
      EXPECT_EQ(run(v, u"key", at(u"in"), out), 0) << v.name << ", " << c.name;
      EXPECT_TRUE(read_file(at(u"in")) == input) << v.name << ", " << c.name;
      if (c.change == Change::kFileReplaced) {
        EXPECT_TRUE(read_file(out) == other) << v.name << ", " << c.name;
      } else {
        EXPECT_FALSE(fs::exists(out)) << v.name << ", " << c.name;
      }
      fs::remove_all(at(u"sub"));
    }
  }
#endif
}

TEST_F(DecodeFiles, AFailureInsideTheDecoderGivesZeroAfterClosingAndDestroying) {
  write_file(at(u"in"), pattern(10000));
  fake().set_decode_transform([](std::span<uint8_t>, uint64_t offset) {
    if (offset > 0) throw std::runtime_error("bad chunk");
  });
  const int before = open_descriptors();
  EXPECT_EQ(run(kVariants[0], u"key", at(u"in"), at(u"out")), 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(fake().names(),
            (std::vector<std::string>{"quorin_decoder_create", "quorin_decoder_decode",
                                      "quorin_decoder_decode", "quorin_decoder_destroy"}));
}

}  // namespace
}  // namespace corvane
