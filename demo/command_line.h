// The demo's edge with its platform: the program's arguments and paths in UTF-8 and a
// terminal that shows UTF-8, whatever the platform's own encodings. Host strings are made
// from that UTF-8 with the public bridge, corvane/host/utf8.h. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::demo {

// A path in UTF-8, whatever the platform's own encoding of paths.
std::string shown(const std::filesystem::path& path);

// A path from UTF-8 text.
std::filesystem::path path_from_utf8(const std::string& text);

// The program's arguments in UTF-8 (argv[0] included). On Windows they are read from the
// wide command line, since argv there is in the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes the terminal show UTF-8 output (Windows consoles need the code page set).
void prepare_console();

// Sets the environment variable `name` to `value` (UTF-8) for this process and the libraries
// it has loaded.
void set_environment(const std::string& name, const std::string& value);

}  // namespace corvane::demo
