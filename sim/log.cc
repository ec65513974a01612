// Log lines: the registered function and level are atomics, read once per line.
#include "sim/log.h"

#include <string_view>

namespace corvane::sim {
namespace {

std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "std::int32_t corvane::sim::Sim::init(const ...)" gives "Sim::init".
std::string short_function(std::string_view pretty) {
  // Cutting at the parenthesis comes first: parameters may contain spaces, and the last space must
  // be the one before the qualified name.
  pretty = pretty.substr(0, pretty.find('('));
  const auto space = pretty.find_last_of(' ');
  if (space != std::string_view::npos) pretty = pretty.substr(space + 1);
  constexpr std::string_view kOurs = "corvane::sim::";
  if (pretty.substr(0, kOurs.size()) == kOurs) pretty.remove_prefix(kOurs.size());
  return std::string(pretty);
}

}  // namespace

void Log::set(corvane::sdk::device_log_func func, std::int32_t level) {
  // The level goes in before the function and write() loads them in the opposite order, so a line
  // that sees the new function does not use the older level.
  level_.store(level);
  func_.store(func);
}

void Log::write(std::int32_t level, const char* tag, const std::string& text,
                std::source_location where) const {
  const auto func = func_.load();
  if (func == nullptr || level > level_.load()) return;
  // These strings die when write() returns, so the log function must copy whatever text it wants
  // to keep.
  const std::string file(base_name(where.file_name()));
  const std::string function = short_function(where.function_name());
  func(level, tag, file.c_str(), static_cast<std::int32_t>(where.line()), function.c_str(),
       text.c_str());
}

}  // namespace corvane::sim
