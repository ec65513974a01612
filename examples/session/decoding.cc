// Decoding protected files: a plain audio file is protected the way the stand-in's decoder
// expects (sim/keyed_transform.h), then decoded with decode_audio; a wrong key still
// "decodes" (the bytes come out wrong), a missing file is session_errc::decode_failed. The
// decodes' own answer (1 for success) never reaches the host.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corvane/session/session.h"
#include "corvane/session/to_string.h"
#include "sim/keyed_transform.h"

namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane_decoding";
  std::filesystem::create_directories(folder);
  std::string plain = "RIFF....WAVEfmt ";
  for (int i = 0; i < 300000; ++i) plain += static_cast<char>(i * 7 % 251);
  std::string protected_bytes = plain;
  corvane::sim::KeyedTransform("media-key")
      .apply(protected_bytes.data(), protected_bytes.size(), 0);
  write(folder / "song.protected", protected_bytes);

  const std::string in = (folder / "song.protected").string();
  const std::string out = (folder / "song.wav").string();
  const corvane::Result<void> decoded = corvane::decode_audio("media-key", in, out);
  std::printf("decode_audio: %s\n", decoded ? "decoded" : decoded.error().message().c_str());
  const bool same = decoded && read(out) == plain;
  std::printf("the decoded file %s the original\n", same ? "equals" : "differs from");

  const corvane::Result<void> missing =
      corvane::decode_audio("media-key", (folder / "absent.protected").string(), out);
  std::printf("a missing file: %s (%s)\n", missing.error().message().c_str(),
              missing.error() == corvane::session_errc::decode_failed ? "decode_failed" : "?");
  std::filesystem::remove_all(folder);
  return same && missing.error() == corvane::session_errc::decode_failed ? 0 : 1;
}
