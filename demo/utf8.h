// The demo's own text bridge between the program's UTF-8 (its arguments and terminal output)
// and the host's UTF-16 strings. Proper UTF-8 both ways: a character beyond U+FFFF is one
// four-byte sequence here and one surrogate pair in UTF-16. Malformed UTF-8 and unpaired
// surrogates become U+FFFD, one for each maximal bad subsequence. Pure functions, any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/host/string.h"

namespace corvane::demo {

std::u16string utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);

// A host string's text in UTF-8; the absent string gives the empty text.
std::string utf8(const String& text);
// A host string made from UTF-8 text; always present.
String host_string(std::string_view utf8_text);

// A path in UTF-8, whatever the platform's own encoding of paths.
std::string shown(const std::filesystem::path& path);

// The program's arguments in UTF-8 (argv[0] included). On Windows they are read from the
// wide command line, since argv there is in the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes the terminal show UTF-8 output (Windows consoles need the code page set).
void prepare_console();

}  // namespace corvane::demo
