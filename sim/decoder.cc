// The decoder handle owns its key's transform.
#include "sim/decoder.h"

#include <string>
#include <string_view>

#include "sim/keyed_transform.h"

// Puts a heap object holding a keyed transform behind the opaque decoder handle. create_decoder
// allocates it, decode applies it to a buffer in place, and destroy_decoder frees it, so a handle
// is destroyed once and not used afterwards.
struct corvane::sdk::quorin_decoder {
  corvane::sim::KeyedTransform transform;
};

namespace corvane::sim {

corvane::sdk::quorin_decoder_handle create_decoder(const char* key, std::int32_t key_len,
                                                   const Log* log) {
  if (key_len < 0 || (key == nullptr && key_len > 0)) {
    if (log != nullptr) log->write(kLogWarning, "decoder", "quorin_decoder_create: no key");
    return nullptr;
  }
  // The key is taken by length, so zero bytes inside it count.
  const std::string_view k(key != nullptr ? key : "", static_cast<std::size_t>(key_len));
  auto* decoder = new corvane::sdk::quorin_decoder{KeyedTransform(k)};
  if (log != nullptr) {
    log->write(kLogDebug, "decoder",
               "quorin_decoder_create: key of " + std::to_string(key_len) + " bytes");
  }
  return decoder;
}

void decode(corvane::sdk::quorin_decoder_handle handle, char* buffer, std::uint64_t len,
            std::uint64_t offset) {
  // offset belongs to the first byte of buffer; when decoding in pieces, pass each piece's own
  // start.
  if (handle != nullptr && buffer != nullptr) handle->transform.apply(buffer, len, offset);
}

void destroy_decoder(corvane::sdk::quorin_decoder_handle handle, const Log* log) {
  // Deleting a null handle does nothing, so the result of a failed create may be passed here.
  delete handle;
  if (log != nullptr) log->write(kLogDebug, "decoder", "quorin_decoder_destroy");
}

}  // namespace corvane::sim
