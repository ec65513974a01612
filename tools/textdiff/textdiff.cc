// corvane_textdiff: the text differential test between the Windows build (under Wine) and
// the native build. One program, built by both:
//   corvane_textdiff generate CORPUS [SEED [RANDOM_COUNT]]   (native build)
//   corvane_textdiff dump CORPUS OUT [--process-code-page] [--wine-as-is]   (both builds)
//   corvane_textdiff compare CORPUS NATIVE WINDOWS            (native build)
// `dump` runs every text helper on every corpus row (see runs.h); `compare` finds the two
// dumps equal byte for byte or names each row that differs, with its input, and fails.
// Files are read and written in binary mode, so Windows writes no carriage returns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/textdiff/corpus.h"
#include "tools/textdiff/runs.h"

namespace corvane::textdiff {
namespace {

// Makes a corpus of entries, dumps this build's results for it, or compares two such dumps line by
// line, as the command line asks. The steps pass data only through files, so both dumps and the
// comparison need the same corpus: rows are paired by position and name their entry by index
// alone. A dump starts with a header line, which must match before rows are compared. A file that
// cannot be opened throws, and main turns that into exit status 1.
constexpr uint64_t kDefaultSeed = 20240517;
constexpr size_t kDefaultRandomCount = 4000;
// Only this many differences are printed in full; later ones still count in the totals and in the
// exit status.
constexpr size_t kDifferencesShown = 40;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never gets the null of a
// failed fopen.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open(const char* path, const char* mode) {
  File f(std::fopen(path, mode));
  if (!f) throw std::runtime_error(std::string("cannot open ") + path);
  return f;
}

std::vector<Entry> load(const char* path) { return read_corpus(open(path, "rb").get()); }

std::string read_file(const char* path) {
  File f = open(path, "rb");
  std::string content;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;)
    content.append(buffer, n);
  return content;
}

// The lines of `content`, which must outlive them.
std::vector<std::string_view> lines_of(const std::string& content) {
  std::vector<std::string_view> lines;
  // A line end closes a line and does not start another: "a\nb\n" gives "a" and "b", as `at` is
  // then 4, the size. In "a\nb" the last line runs to the end and `at` becomes 4, past the size of
  // 3, which also ends the loop.
  for (size_t at = 0; at < content.size();) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    lines.push_back(std::string_view(content).substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int generate(int argc, char** argv) {
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : kDefaultSeed;
  const size_t count = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : kDefaultRandomCount;
  const std::vector<Entry> corpus = make_corpus(seed, count);
  write_corpus(open(argv[2], "wb").get(), corpus);
  std::printf("textdiff: %zu rows (seed %llu, %zu random rows a family) in %s\n", corpus.size(),
              static_cast<unsigned long long>(seed), count, argv[2]);
  return 0;
}

int dump(int argc, char** argv) {
  CodePages pages = CodePages::kFixed;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--process-code-page") == 0) pages = CodePages::kProcess;
    if (std::strcmp(argv[i], "--wine-as-is") == 0) set_windows_end_of_input_rule(false);
  }
  const std::vector<Entry> corpus = load(argv[2]);
  File out = open(argv[3], "wb");
  std::string text = dump_header(pages) + "\n";
  for (size_t i = 0; i < corpus.size(); ++i) {
    dump_entry(i, corpus[i], pages, text);
    // Rows gather in memory and go out once they pass 1 MiB; the last row writes what is left,
    // however little.
    if (text.size() > (1u << 20) || i + 1 == corpus.size()) {
      std::fwrite(text.data(), 1, text.size(), out.get());
      text.clear();
    }
  }
  std::printf("textdiff: %s: %zu rows dumped to %s\n", dump_header(pages).c_str(), corpus.size(),
              argv[3]);
  return 0;
}

void show_difference(const std::vector<Entry>& corpus, std::string_view native,
                     std::string_view windows) {
  // strtoull needs a zero-terminated text, which a view into the dump is not, hence the copy. It
  // stops at the space after the index.
  const size_t index = std::strtoull(std::string(native).c_str(), nullptr, 10);
  if (index < corpus.size()) {
    const Entry& e = corpus[index];
    std::printf("row %zu (%s, %s %s)\n", index, e.label.c_str(), e.is_text ? "units" : "bytes",
                e.is_text ? hex(e.text).c_str() : hex(e.bytes).c_str());
  }
  std::printf("  native:  %.*s\n  windows: %.*s\n", static_cast<int>(native.size()), native.data(),
              static_cast<int>(windows.size()), windows.data());
}

// The run's name: the second field of a row.
std::string run_of(std::string_view line) {
  // For "12 widen 41", a is 2 and b is 8, so the 5 characters from 3 are taken: "widen". Without a
  // second space b is npos and substr cuts the oversized count at the line's end; without any
  // space the whole line is the name.
  const size_t a = line.find(' '), b = line.find(' ', a + 1);
  return std::string(a == std::string::npos ? line : line.substr(a + 1, b - a - 1));
}

int compare(char** argv) {
  const std::vector<Entry> corpus = load(argv[2]);
  const std::string native_dump = read_file(argv[3]), windows_dump = read_file(argv[4]);
  // The views point into the two strings above, which must stay alive and unchanged for the whole
  // comparison.
  const std::vector<std::string_view> native = lines_of(native_dump),
                                      windows = lines_of(windows_dump);
  if (native.empty() || windows.empty() || native[0] != windows[0]) {
    const std::string a(native.empty() ? "" : native[0]), b(windows.empty() ? "" : windows[0]);
    std::printf("textdiff: the dumps are of different kinds: \"%s\" and \"%s\"\n", a.c_str(),
                b.c_str());
    return 1;
  }
  // With a row missing on one side, the pairs after it would no longer belong together, so
  // different counts end the comparison here.
  if (native.size() != windows.size()) {
    std::printf("textdiff: %zu native rows, %zu Windows rows\n", native.size(), windows.size());
    return 1;
  }
  size_t differences = 0;
  std::map<std::string, size_t> by_run;
  for (size_t i = 1; i < native.size(); ++i) {
    if (native[i] == windows[i]) continue;
    if (++differences <= kDifferencesShown) show_difference(corpus, native[i], windows[i]);
    ++by_run[run_of(native[i])];
  }
  for (const auto& [run, count] : by_run)
    std::printf("  %-24s %zu rows differ\n", run.c_str(), count);
  std::printf("textdiff: %s: %zu corpus rows, %zu results compared, %zu differ\n",
              std::string(native[0]).c_str(), corpus.size(), native.size() - 1, differences);
  return differences == 0 ? 0 : 1;
}

// Status 2 keeps a wrong command line apart from 1, which means differing dumps or a failure.
int usage() {
  std::fprintf(stderr,
               "usage: corvane_textdiff generate CORPUS [SEED [RANDOM_COUNT]]\n"
               "       corvane_textdiff dump CORPUS OUT [--process-code-page] [--wine-as-is]\n"
               "       corvane_textdiff compare CORPUS NATIVE WINDOWS\n");
  return 2;
}

// The argument counts are checked here, so the commands read their required arguments without a
// test; generate and dump look for the optional ones themselves.
int run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && argc >= 3) return generate(argc, argv);
  if (command == "dump" && argc >= 4) return dump(argc, argv);
  if (command == "compare" && argc == 5) return compare(argv);
  return usage();
}

}  // namespace
}  // namespace corvane::textdiff

int main(int argc, char** argv) {
  try {
    return corvane::textdiff::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane_textdiff: %s\n", e.what());
    return 1;
  }
}
