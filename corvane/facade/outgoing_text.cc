// The checks of outgoing_text.h, made by the text helpers the operations themselves use, so
// that a text is judged by exactly the conversion that would send it.
#include "corvane/facade/outgoing_text.h"

#include <string_view>

#include "corvane/text/text.h"

namespace corvane {

TextFit locale_text_fit(const String& text) {
  switch (StringToAscIICharsChecked(text).status) {
    case LocaleTextStatus::kConverted:
      return TextFit::kAsIs;
    case LocaleTextStatus::kTooLong:
      return TextFit::kTooLong;
    case LocaleTextStatus::kUnrepresentable:
      break;
  }
  return TextFit::kUnrepresentable;
}

// _device_init's conversion of the folder, and the way back from the ANSI code page.
TextFit ansi_text_fit(const String& text) {
  const std::string sent = UTF8_To_Std_Str(StringUtf8ToAscIIChars(text));
  const String back = UTF8_To_Managed_Str(Std_Str_TO_UTF8(sent));
  const std::u16string_view whole = text.view();
  return back.view() == whole.substr(0, whole.find(u'\0')) ? TextFit::kAsIs
                                                           : TextFit::kUnrepresentable;
}

}  // namespace corvane
