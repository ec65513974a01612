// A record is built as one line of JSON in the order head, "args", "out", "result", then
// "dur_ns"; each part is opened when its first member comes.
#include "trace/crossing.h"

#include "trace/records.h"
#include "trace/tracer.h"

namespace corvane::trace {

bool Crossing::enabled() { return Tracer::get() != nullptr; }

Crossing::Crossing(Type type, std::string_view name) noexcept : on_(enabled()) {
  add([&] { begin(type, name); });
}

void Crossing::begin(Type type, std::string_view name) {
  Tracer* tracer = Tracer::get();
  start_ = std::chrono::steady_clock::now();
  line_.reserve(256);
  line_ += "{\"v\":1,\"type\":";
  line_ += type == Type::kCall ? "\"call\"" : "\"callback\"";
  line_ += ",\"name\":";
  append_json_string(line_, name);
  line_ += ",\"seq\":";
  append_unsigned(line_, tracer->next_seq());
  line_ += ",\"thread\":";
  append_unsigned(line_, Tracer::thread_number());
  line_ += ",\"ts_ns\":";
  append_integer(
      line_,
      std::chrono::duration_cast<std::chrono::nanoseconds>(start_ - tracer->start()).count());
}

void Crossing::enter(Part part) {
  if (part_ == Part::kArgs || part_ == Part::kOut) line_ += '}';
  part_ = part;
  if (part == Part::kArgs) line_ += ",\"args\":{";
  if (part == Part::kOut) line_ += ",\"out\":{";
  if (part == Part::kResult) line_ += ",\"result\":";
}

std::string& Crossing::arg(std::string_view name) {
  if (part_ != Part::kArgs) {
    enter(Part::kArgs);
  } else {
    line_ += ',';
  }
  append_json_string(line_, name);
  line_ += ':';
  return line_;
}

void Crossing::int_arg(std::string_view name, std::int64_t value) noexcept {
  add([&] { append_integer(arg(name), value); });
}

void Crossing::uint_arg(std::string_view name, std::uint64_t value) noexcept {
  add([&] { append_unsigned(arg(name), value); });
}

void Crossing::bool_arg(std::string_view name, bool value) noexcept {
  add([&] { arg(name) += value ? "true" : "false"; });
}

void Crossing::text_arg(std::string_view name, const char* value) noexcept {
  add([&] { append_text(arg(name), value); });
}

void Crossing::bytes_arg(std::string_view name, const char* data, std::size_t size) noexcept {
  add([&] {
    std::string& to = arg(name);
    if (data == nullptr) {
      to += "null";
    } else {
      append_bytes(to, std::string_view(data, size));
    }
  });
}

std::string& Crossing::out(std::string_view name) {
  if (part_ != Part::kOut) {
    enter(Part::kOut);
  } else {
    line_ += ',';
  }
  append_json_string(line_, name);
  line_ += ':';
  return line_;
}

std::string& Crossing::result() {
  enter(Part::kResult);
  return line_;
}

void Crossing::int_result(std::int64_t value) noexcept {
  add([&] { append_integer(result(), value); });
}

void Crossing::bool_result(bool value) noexcept {
  add([&] { result() += value ? "true" : "false"; });
}

void Crossing::finish() noexcept {
  add([&] { end(); });
  on_ = false;
}

void Crossing::end() {
  Tracer* tracer = Tracer::get();
  if (part_ == Part::kArgs || part_ == Part::kOut) line_ += '}';
  line_ += ",\"dur_ns\":";
  append_integer(line_, std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count());
  line_ += '}';
  tracer->write(std::move(line_));
}

}  // namespace corvane::trace
