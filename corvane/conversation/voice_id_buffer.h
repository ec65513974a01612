// The 100-byte buffer into which the vendor library writes the id of a new request. It is
// zero-filled first, so an id the vendor never wrote reads as empty, and it is read back
// within its 100 bytes even when the vendor left no zero byte in it.
#pragma once

#include "corvane/host/string.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"

namespace corvane {

class VoiceIdBuffer final {
 public:
  char* data() { return bytes_; }
  // The id as a host string, widened byte by byte.
  String text() const { return StringFromAscIIChars(inline_text(bytes_)); }

 private:
  char bytes_[sdk::kVoiceIdBufferSize] = {};
};

}  // namespace corvane
