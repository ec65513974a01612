// The Windows console and command line in UTF-8, and paths shown and read as UTF-8.
#include "demo/command_line.h"

#include "corvane/host/utf8.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>
#endif

namespace corvane::demo {

std::string shown(const std::filesystem::path& path) { return to_utf8(path.u16string()); }

std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u16string(from_utf8(text).view()));
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) {
    args.push_back(to_utf8(reinterpret_cast<const char16_t*>(wide[i])));
  }
  LocalFree(wide);
#else
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

void prepare_console() {
#if defined(_WIN32)
  SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace corvane::demo
