/// \file
/// The host string: nullable, immutable UTF-16 text. Absent and empty are different values
/// and stay different wherever a record stores or returns them. Copies share one immutable
/// buffer, so a string may be read from any number of threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "corvane/export.h"

namespace corvane {

/// A host string: UTF-16 text, or absent.
///
/// Thread safety: distinct objects: safe; shared objects: safe (immutable).
class CORVANE_API String final {
 public:
  /// The absent string.
  String() = default;
  /// Present strings; a null pointer gives the absent string.
  ///@{
  String(std::u16string text);  // NOLINT(google-explicit-constructor): host text converts freely
  String(std::u16string_view text);  // NOLINT(google-explicit-constructor)
  String(const char16_t* text);      // NOLINT(google-explicit-constructor)
  ///@}

  /// True for the absent string.
  bool is_absent() const { return text_ == nullptr; }
  /// The text; empty for the absent string.
  std::u16string_view view() const;
  /// The number of UTF-16 units; 0 for the absent string.
  size_t length() const { return view().size(); }
  /// True when there are no units: the empty and the absent string.
  bool empty() const { return length() == 0; }
  /// The unit at `i`, which must be below length().
  char16_t operator[](size_t i) const { return view()[i]; }

  /// True when both are absent, or both present with the same units.
  friend bool operator==(const String& a, const String& b) {
    return a.is_absent() == b.is_absent() && a.view() == b.view();
  }

 private:
  std::shared_ptr<const std::u16string> text_;
};

}  // namespace corvane
