/// \file
/// Whether a host string reaches the vendor library as it is, through the encodings in which
/// ClassDeviceSDK sends its fields. ClassDeviceSDK itself never refuses a text: where the C
/// runtime's locale cannot represent a character, or the encoded text needs 512 bytes or more,
/// it sends the empty text; where the ANSI code page lacks a character, it sends a look-alike
/// or '?'. These checks tell a host (and the session layer) that this would happen, before
/// anything is sent, by the very conversions ClassDeviceSDK makes.
///
/// Pure functions: any thread. The locale check reads the C runtime's locale at the moment of
/// the call, as the operations do, so a host that changes its locale checks after the change.
#pragma once

#include "corvane/export.h"
#include "corvane/host/string.h"

namespace corvane {

/// How a text fares in one outgoing encoding.
enum class TextFit {
  kAsIs,             ///< the whole text goes out, up to its first U+0000
  kUnrepresentable,  ///< the encoding cannot hold one of its characters
  kTooLong,          ///< the encoded text does not fit its field
};

/// The fields sent in the C runtime's locale encoding: the identity (sn, license, appid),
/// context ids, user names, aliases, the nickname and the avatar path, commands, cancel ids and
/// decoder keys. kTooLong for 512 bytes or more with the terminator.
[[nodiscard]] CORVANE_API TextFit locale_text_fit(const String& text);

/// The local folder of _device_init, sent in the ANSI code page (by way of UTF-8, each UTF-16
/// unit on its own): kAsIs when those bytes decode back to the same text. A character the code
/// page lacks, and a character beyond U+FFFF, give kUnrepresentable. Never kTooLong.
[[nodiscard]] CORVANE_API TextFit ansi_text_fit(const String& text);

}  // namespace corvane
