// The secrets the tracing library has been handed (the device license, decoder keys), kept so
// that no text or byte field it writes afterwards carries them, even when the vendor library
// repeats one in a log line or a nickname. A secret is removed as its exact bytes and as those
// bytes spelt in hexadecimal (lower or upper case); each occurrence becomes kRedacted. Secrets
// are kept for the life of the process. Safe from any thread: adding takes a lock, redacting
// takes none and costs one atomic load while no secret is known.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::trace {

// Shorter secrets are not kept: they would match ordinary text all over the trace.
inline constexpr std::size_t kShortestSecret = 8;
inline constexpr std::string_view kRedacted = "[redacted]";

// Remembers `secret` (ignored when shorter than kShortestSecret or already known).
void add_secret(std::string_view secret);

// The secrets known at a moment, as a mark that stays valid for the life of the process: the
// list only grows, so a redaction with the mark removes exactly the secrets known when it was
// taken, however late it runs. Null while none is known.
struct Secret;
const Secret* known_secrets();

// `bytes` with every secret of `known` replaced: `bytes` itself when it holds none, else a view
// of `scratch`, which then holds the redacted copy.
std::string_view redact(std::string_view bytes, std::string& scratch,
                        const Secret* known = known_secrets());

}  // namespace corvane::trace
