// The Windows console and command line in UTF-8, and paths shown and read as UTF-8.
#include "demo/command_line.h"

#include <cstdlib>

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

void set_environment(const std::string& name, const std::string& value) {
#if defined(_WIN32)
  // The runtime's wide environment, which it keeps its narrow one in step with.
  const std::u16string wide_name(from_utf8(name).view()), wide_value(from_utf8(value).view());
  _wputenv_s(reinterpret_cast<const wchar_t*>(wide_name.c_str()),
             reinterpret_cast<const wchar_t*>(wide_value.c_str()));
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace corvane::demo
