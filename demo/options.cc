// The demo's command line, as a table of options.
#include "demo/options.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>

#include "demo/command_line.h"

namespace corvane::demo {
namespace {

using Values = std::vector<std::string>;

// Turns the argument list into a Parsed by finding each option in one static table and running the
// function stored in its row. The words in a row's value names decide how many arguments
// parse_arguments takes after the option, and the usage text is built from the same rows, so the
// two stay in step. Parsing stops at the first error text. The decode rows look at the file system
// while parsing, before their job is stored.
struct Option {
  std::string_view name;
  std::string_view values;  // the names of its values, as the usage shows them; empty: none
  std::string_view help;
  // Applies the option; the text of what was wrong, or empty.
  std::function<std::string(Parsed&, const Values&)> apply;
};

// Why `path` cannot be read as a file, or empty when it can.
std::string unreadable(const std::filesystem::path& path) {
  // Failures come back in `error` rather than as an exception, so they can become part of the
  // message.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return error.message();
  // Tested before opening, since on Linux a stream can open a folder and fail only at the first
  // read.
  if (std::filesystem::is_directory(status)) return "it is a folder";
  // Cleared so that a stale value from an earlier call is not reported as the reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno != 0 ? std::strerror(errno) : "it cannot be opened";
  return {};
}

// Whether `in` and `out` name the same file, also through another spelling of the path.
bool same_file(const std::filesystem::path& in, const std::filesystem::path& out) {
  // equivalent compares file identity, so it also sees through links, but it needs existing files.
  // For an OUT that does not exist yet, the normalized paths are compared instead.
  std::error_code error;
  if (std::filesystem::equivalent(in, out, error)) return true;
  return std::filesystem::weakly_canonical(in, error) ==
         std::filesystem::weakly_canonical(out, error);
}

// Relies on parse_arguments having supplied three values, as the rows name KEY IN OUT. A failed
// check returns before the job is stored.
std::string decode(Parsed& parsed, const Values& v, bool video) {
  const DecodeJob job{video, v[0], v[1], v[2]};
  const std::filesystem::path in = path_from_utf8(job.in);
  if (const std::string why = unreadable(in); !why.empty()) {
    return "cannot read " + job.in + ": " + why;
  }
  if (same_file(in, path_from_utf8(job.out))) {
    return "cannot decode " + job.in + " into itself: give another file as OUT";
  }
  // Appended, so repeated decode options add up, while a repeated --text replaces the earlier
  // text.
  parsed.options.decodes.push_back(job);
  return {};
}

bool ascii(std::string_view text) {
  for (char c : text) {
    // Where char is signed, the byte 0xC3 would compare as -61 and pass for ASCII without the
    // cast.
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// Built at the first call and kept until the program ends, so the pointers that find returns stay
// valid.
const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"--text", "TEXT", "also send TEXT as a text request and show the answer",
       [](Parsed& p, const Values& v) {
         p.options.text = v[0];
         return std::string();
       }},
      {"--decode", "KEY IN OUT", "also decode the protected audio file IN into OUT",
       [](Parsed& p, const Values& v) { return decode(p, v, false); }},
      {"--decode-video", "KEY IN OUT", "also decode the protected video file IN into OUT",
       [](Parsed& p, const Values& v) { return decode(p, v, true); }},
      {"--folder", "DIR",
       "the device's local folder (kept); default: a fresh temporary folder, removed at the "
       "end. It reaches the vendor library in the ANSI code page: on Linux keep it ASCII",
       [](Parsed& p, const Values& v) {
         p.options.folder = path_from_utf8(v[0]);
         // Only a warning: the folder is already stored and parsing goes on.
         if (!ascii(v[0])) {
           p.warnings.push_back(
               "the folder " + v[0] +
               " is not ASCII: it reaches the vendor library in the ANSI code page, which "
               "cannot hold every character of it (on Linux none beyond ASCII), so the "
               "vendor library may not be able to write its QR image there");
         }
         return std::string();
       }},
      {"--trace", "FILE",
       "record the session into FILE (JSON Lines; replaced) with the tracing vendor library, "
       "which must be loaded in front of the vendor library: ./build.sh demo --trace FILE "
       "loads it and writes the session's timeline beside FILE",
       [](Parsed& p, const Values& v) {
         // An empty argument still counts as a value, so the count check in parse_arguments lets
         // it through to here.
         if (v[0].empty()) return std::string("--trace needs a FILE name");
         p.options.trace = path_from_utf8(v[0]);
         return std::string();
       }},
      {"--light-terminal", "", "draw the QR code for a terminal with a light background",
       [](Parsed& p, const Values&) {
         p.options.light_terminal = true;
         return std::string();
       }},
      {"--help", "", "show this text",
       [](Parsed& p, const Values&) {
         p.options.help = true;
         return std::string();
       }},
  };
  return table;
}

std::vector<std::string> split(std::string_view words) {
  std::vector<std::string> out;
  for (size_t at = 0; at < words.size();) {
    // The last word has no space after it, so npos is cut to the size. "KEY IN OUT" ends its words
    // at 3, 6 and 10, and `at` becomes 11, which ends the loop.
    const size_t end = std::min(words.find(' ', at), words.size());
    out.emplace_back(words.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// `text` in lines of at most `width` characters, each behind `indent` spaces but the first.
std::string wrapped(std::string_view text, size_t indent, size_t width) {
  std::string out;
  size_t line = 0;
  for (const std::string& word : split(text)) {
    // The 1 is the space before the word; the indent is not counted. At width 58 with 50
    // characters used, a word of 7 fits and one of 8 moves down. A word longer than the width
    // still gets its own line.
    if (line > 0 && line + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      line = 0;
    }
    if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
  }
  return out;
}

const Option* find(std::string_view name) {
  // The short form is not a row of the table, so the usage does not list it.
  if (name == "-h") name = "--help";
  for (const Option& o : options()) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

}  // namespace

Parsed parse_arguments(const std::vector<std::string>& args) {
  Parsed parsed;
  for (size_t i = 1; i < args.size(); ++i) {
    const Option* option = find(args[i]);
    if (option == nullptr) {
      parsed.error = "unknown option " + args[i];
      return parsed;
    }
    const size_t wanted = split(option->values).size();
    const size_t left = args.size() - i - 1;
    if (left < wanted) {
      const std::vector<std::string> names = split(option->values);
      std::string missing;
      // The values given fill the first names, so the missing ones start at index `left`.
      // "--decode KEY" has left 1 and wanted 3, which reports IN OUT.
      for (size_t k = left; k < wanted; ++k) missing += (missing.empty() ? "" : " ") + names[k];
      parsed.error = std::string(option->name) + " needs " + std::string(option->values) +
                     "; missing: " + missing;
      return parsed;
    }
    // Values are taken as they stand, even when they look like options: "--text --help" sets the
    // text to "--help".
    const Values values(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        args.begin() + static_cast<std::ptrdiff_t>(i + 1 + wanted));
    i += wanted;
    parsed.error = option->apply(parsed, values);
    if (!parsed.error.empty()) return parsed;
  }
  return parsed;
}

std::string usage() {
  std::string text =
      "usage: corvane-demo [options]\n"
      "Runs a whole device session through corvane on the vendor library it is linked with\n"
      "and prints every host event as it happens.\n\n";
  for (const Option& o : options()) {
    std::string left = "  ";
    left += o.name;
    if (!o.values.empty()) {
      left += ' ';
      left += o.values;
    }
    constexpr size_t kColumn = 30;
    // Pads to column 30 but keeps at least one space, so a longer left part would push its help
    // text right instead of touching it.
    left.resize(std::max(left.size() + 1, kColumn), ' ');
    text += left + wrapped(o.help, kColumn, 58) + "\n";
  }
  text += "\nTexts and paths are UTF-8. The exit status is 0 when every step passed.\n";
  return text;
}

}  // namespace corvane::demo
