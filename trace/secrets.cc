// The known secrets form a list that only grows, each node published with one atomic store
// and never freed, so a thread that is redacting walks it without a lock while another adds.
#include "trace/secrets.h"

#include <atomic>
#include <mutex>

namespace corvane::trace {

struct Secret {
  // The bytes, then their hexadecimal spellings.
  std::string forms[3];
  const Secret* next;
};

namespace {

std::atomic<const Secret*> g_secrets{nullptr};
std::mutex g_adding;

std::string hex(std::string_view bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    out += digits[u >> 4];
    out += digits[u & 15];
  }
  return out;
}

// `text` with every `form` replaced by kRedacted.
std::string replaced(std::string_view text, std::string_view form) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(form, from)) != std::string_view::npos;
       from = at + form.size()) {
    out.append(text.substr(from, at - from));
    out += kRedacted;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

void add_secret(std::string_view secret) {
  if (secret.size() < kShortestSecret) return;
  std::lock_guard<std::mutex> hold(g_adding);
  const Secret* head = g_secrets.load(std::memory_order_relaxed);
  for (const Secret* s = head; s != nullptr; s = s->next) {
    if (s->forms[0] == secret) return;
  }
  // Never freed: a redacting thread may be reading any node.
  g_secrets.store(new Secret{{std::string(secret), hex(secret, "0123456789abcdef"),
                              hex(secret, "0123456789ABCDEF")},
                             head},
                  std::memory_order_release);
}

const Secret* known_secrets() { return g_secrets.load(std::memory_order_acquire); }

std::string_view redact(std::string_view bytes, std::string& scratch, const Secret* known) {
  for (const Secret* s = known; s != nullptr; s = s->next) {
    for (const std::string& form : s->forms) {
      if (bytes.find(form) == std::string_view::npos) continue;
      scratch = replaced(bytes, form);
      bytes = scratch;
    }
  }
  return bytes;
}

}  // namespace corvane::trace
