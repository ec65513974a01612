// Sample media for the demo's decoding steps: a plain audio file (a short WAV tone) and a
// plain video-like file, protected the way the stand-in vendor library's decoder expects (as
// sim/README.md describes it; the demo, a host, has its own code for it), written to and read
// from files. The video variant of the decoder decodes only a file's first 131072 bytes, so a
// protected video has only those protected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::demo {

using Bytes = std::vector<uint8_t>;

// How much of a protected video file is protected (and decoded).
inline constexpr uint64_t kProtectedVideoPrefix = 131072;

// A mono 16-bit PCM WAV file of `samples` samples at 8 kHz: a 440 Hz tone.
Bytes make_audio_sample(uint32_t samples);
// `size` bytes of a video-like file: a small container header, then varied bytes.
Bytes make_video_sample(size_t size);

// The protected form of `plain` under `key`: its first `limit` bytes transformed (all of
// them when `limit` is at least the size).
Bytes protect(const Bytes& plain, std::string_view key, uint64_t limit = UINT64_MAX);

bool write_file(const std::filesystem::path& path, const Bytes& bytes);
std::optional<Bytes> read_file(const std::filesystem::path& path);

}  // namespace corvane::demo
