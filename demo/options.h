// The demo's command line: what it asks for, or what was wrong with it. Each option is one
// row of a table (name, the values it takes, what it does with them), so a new option is one
// more row. Checks that need the file system (a file to decode that cannot be read, a decode
// into its own input) are made here, before the session starts, so a mistake is reported at
// once with its reason rather than at the step that meets it. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::demo {

// A file of the user's own to decode; the texts are UTF-8.
struct DecodeJob {
  bool video = false;
  std::string key;
  std::string in;
  std::string out;
};

struct Options {
  std::optional<std::string> text;  // UTF-8
  std::vector<DecodeJob> decodes;
  std::optional<std::filesystem::path> folder;
  // Where the tracing vendor library, loaded in front of the vendor library, records the
  // session; the demo names it to that library and checks that it was written.
  std::optional<std::filesystem::path> trace;
  bool light_terminal = false;
  bool help = false;
};

// The command line, argv[0] included, in UTF-8.
struct Parsed {
  Options options;
  std::string error;  // empty when the command line was understood
  // Things the user should know before the session starts (a non-ASCII folder).
  std::vector<std::string> warnings;
};
Parsed parse_arguments(const std::vector<std::string>& args);

// The usage text.
std::string usage();

}  // namespace corvane::demo
