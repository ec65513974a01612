// The stand-in's decoder behind the vendor interface's opaque handle: a keyed transform of
// each byte by its absolute file position (keyed_transform.h). It needs no session, so the
// stand-in and its replay of a trace both decode with it. `log`, when given, gets the
// decoder's debug lines. Safe from any thread; a handle may decode on several at once.
#pragma once

#include <cstdint>

#include "corvane/sdk/quorin_sdk.h"
#include "sim/log.h"

namespace corvane::sim {

// A null key with a positive length, or a negative length, gives a null handle; a null key of
// length 0 is the empty key.
corvane::sdk::quorin_decoder_handle create_decoder(const char* key, std::int32_t key_len,
                                                   const Log* log);
// Decodes in place; a null handle or buffer leaves the bytes as they are.
void decode(corvane::sdk::quorin_decoder_handle handle, char* buffer, std::uint64_t len,
            std::uint64_t offset);
void destroy_decoder(corvane::sdk::quorin_decoder_handle handle, const Log* log);

}  // namespace corvane::sim
