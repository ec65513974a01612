// Text from a trace made safe to show: on a terminal, where a control byte (an escape
// sequence) could move the cursor, recolour or retitle the window, and in an SVG picture,
// where it would make the document invalid XML. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace corvane::trace {

// `text` with every byte or character that is not plain printable text written as an escape:
// control bytes (line breaks included) and bytes that are not UTF-8 as \xNN, C1 controls,
// the direction overrides and the two non-characters U+FFFE and U+FFFF as \u{NNNN}; a
// backslash as \\. Printable UTF-8 stays as it is.
std::string printable(std::string_view text);

// printable(text) with <, >, & and " as XML entities: text for an SVG element or attribute.
std::string svg_text(std::string_view text);

}  // namespace corvane::trace
