// Protected media files run through the vendor library's decoder into plain files.
//
// One pass serves both public operations (_quorin_decode and _quorin_decode_video): it creates
// a decoder for the key, opens the input and the output (in that order, as the host gave the
// paths, UTF-16), streams the input in fixed chunks (read and written a block of them at a
// time), hands each chunk to the decoder with its position in the file while the bytes read so
// far are within the plan's limit, and writes every chunk out. It then closes the input, closes the
// output and destroys the decoder, on every path, failure or not. The output is opened without
// being emptied, and emptied only once the file opened is known to be a plain file that is not
// the input: an output path that leads to the input file itself, by whatever name (a link made
// at the last moment included), a FIFO or a device is refused and left as it was. A pass that
// fails removes the file it emptied, so no partial output is left. The
// pass runs on the caller's thread, blocks until the file is done and shares nothing with
// other passes; its memory does not grow with the file (one block of whole chunks, about
// 1 MiB, that the input is read into, decoded in and written out of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "corvane/host/string.h"

namespace corvane::media {

// The largest chunk a pass may use: the size of the stack buffer it falls back on.
inline constexpr std::size_t kMaxChunkSize = 4800;

// How one operation streams its file. Made only at compile time, so no plan can outgrow the
// buffer.
struct DecodePlan {
  std::size_t chunk_size;      // bytes read, decoded and written at a time
  std::uint64_t decode_limit;  // a chunk is decoded while the bytes read, it included, are within

  consteval DecodePlan(std::size_t chunk, std::uint64_t limit)
      : chunk_size(chunk), decode_limit(limit) {
    if (chunk == 0 || chunk > kMaxChunkSize) throw "a chunk must fit the pass's buffer";
  }
};

// _quorin_decode: every chunk decoded.
inline constexpr DecodePlan kWholeFilePlan{4800, std::numeric_limits<std::uint64_t>::max()};
// _quorin_decode_video: only the first 131072 bytes decoded, the rest copied as they are.
inline constexpr DecodePlan kVideoPlan{4096, 131072};

// Runs one pass. 1 when the whole input was read to its end, all of it written and closed, and
// the output path still names the file written; 0 when no decoder was created (a null handle:
// no file is opened then), a path is absent, the input cannot be opened or read, the output
// names the input or is no plain file, the output cannot be created, written or closed, the
// output or its folder was removed or replaced during the pass, or a failure was raised along
// the way; after a 0 no output of the pass remains (what the output path named before the pass,
// if the pass did not empty it, or names after it, if not the file written, is left alone). An
// absent or empty key goes to the decoder as the empty text, length 0.
int32_t decode_file(const String& key, const String& org_file, const String& dest_file,
                    const DecodePlan& plan);

}  // namespace corvane::media
