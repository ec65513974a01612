#include "corvane/host/string.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace corvane {
namespace {

// A block of room for `room` units keeps its room when its text came out shorter, unless
// more than a quarter of it and more than this many units went unused: a host string may be
// kept for long, so its block should not be much larger than its text.
constexpr size_t kKeptSlackUnits = 32;

bool worth_shrinking(size_t room, size_t length) {
  const size_t unused = room - length;
  return unused > kKeptSlackUnits && unused > room / 4;
}

}  // namespace

String::String(const std::u16string& text) : String(std::u16string_view(text)) {}

String::String(std::u16string_view text)
    : String(make(text.size(), [&](char16_t* units) { text.copy(units, text.size()); })) {}

String::String(const char16_t* text) {
  if (text != nullptr) *this = String(std::u16string_view(text));
}

String::Block* String::allocate(size_t length) {
  constexpr size_t kMaxLength = (PTRDIFF_MAX - sizeof(Block)) / sizeof(char16_t) - 1;
  if (length > kMaxLength) throw std::length_error("corvane::String: text too long");
  void* memory = ::operator new(sizeof(Block) + (length + 1) * sizeof(char16_t));
  return new (memory) Block{{1}, length};
}

void String::free_block(Block* block) noexcept {
  block->~Block();
  ::operator delete(block);
}

String String::finish(Block* block, size_t length) {
  if (length == 0) {
    if (block != nullptr) free_block(block);
    // Constant-initialised, so a string made during another file's static start-up finds it.
    struct Empty {
      Block header{{0}, 0};
      char16_t zero = u'\0';
    };
    static constinit Empty empty;
    static_assert(offsetof(Empty, zero) == sizeof(Block));
    return String(&empty.header, kAdopt);
  }
  if (worth_shrinking(block->length, length)) {
    Block* fitted = nullptr;
    try {
      fitted = allocate(length);
    } catch (...) {
      free_block(block);
      throw;
    }
    std::memcpy(units(fitted), units(block), length * sizeof(char16_t));
    free_block(block);
    block = fitted;
  }
  block->length = length;
  units(block)[length] = u'\0';
  return String(block, kAdopt);
}

}  // namespace corvane
