#include "corvane/host/string.h"

namespace corvane {

String::String(std::u16string text)
    : text_(std::make_shared<const std::u16string>(std::move(text))) {}

String::String(std::u16string_view text) : String(std::u16string(text)) {}

String::String(const char16_t* text) {
  if (text != nullptr) text_ = std::make_shared<const std::u16string>(text);
}

std::u16string_view String::view() const {
  return text_ ? std::u16string_view(*text_) : std::u16string_view();
}

}  // namespace corvane
