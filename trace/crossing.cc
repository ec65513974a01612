// A record is collected in the order head, "args", "out", "result", then "dur_ns"; each part is
// opened when its first member comes. Each thread keeps one Values per level of nesting, cleared
// and used again by the next crossing at that level, so their storage is allocated once; they
// live with the thread's buffer in the writer (freed after the thread ends).
#include "trace/crossing.h"

#include <memory>
#include <vector>

#include "trace/tracer.h"

namespace corvane::trace {
namespace {

// Builds one trace record while a crossing runs and hands it to the writer at finish. Construction
// takes the thread's next level, announces the crossing and writes the head; parts open and close
// as values arrive; the destructor gives the level back. Crossings on a thread must therefore end
// in the reverse order of their start, as scoped objects do. The Values are held by pointer
// because an outer crossing keeps its address while a nested one may grow the vector.
struct Levels {
  std::vector<std::unique_ptr<Values>> values;
  std::size_t depth = 0;
};

}  // namespace

bool Crossing::enabled() { return Tracer::get() != nullptr; }

Crossing::Crossing(Type type, std::string_view name) noexcept : on_(enabled()) {
  add([&] { begin(type, name); });
}

// Both steps depend on how far begin came, not on on_, which finish or a failure may have cleared.
// A crossing nested too deep holds a level but was not opened; one made with tracing off has
// neither, so the null Tracer is not touched.
Crossing::~Crossing() {
  if (open_) Tracer::get()->writer().closed(depth_);
  if (values_ != nullptr) --Tracer::get()->writer().thread_storage<Levels>().depth;
}

void Crossing::begin(Type type, std::string_view name) {
  Levels& levels = Tracer::get()->writer().thread_storage<Levels>();
  if (levels.values.size() == levels.depth) {
    levels.values.push_back(std::make_unique<Values>());
    levels.values.back()->reserve(1024);
  }
  depth_ = static_cast<std::uint32_t>(levels.depth);
  values_ = levels.values[levels.depth++].get();
  values_->clear();
  // Checked after the level is taken, so the destructor's decrement balances at this depth too.
  if (depth_ >= Writer::kDepths) {
    on_ = false;
    return;
  }
  Tracer* tracer = Tracer::get();
  tracer->writer().opening(depth_);
  open_ = true;
  start_ = std::chrono::steady_clock::now();
  tracer->writer().opened(Writer::Start{start_ns(), depth_});
  Values& v = *values_;
  v += type == Type::kCall ? R"({"v":1,"type":"call","name":")"
                           : R"({"v":1,"type":"callback","name":")";
  v += name;
  v += R"(","seq":)";
  v.seq();
  v += R"(,"thread":)";
  v.unsigned_integer(Tracer::thread_number());
  v += R"(,"ts_ns":)";
  // Counted from the tracer's start, while start_ns counts from the clock's own epoch.
  v.integer(std::chrono::duration_cast<std::chrono::nanoseconds>(start_ - tracer->start()).count());
}

void Crossing::enter(Part part) {
  if (part_ == Part::kArgs || part_ == Part::kOut) *values_ += '}';
  part_ = part;
  if (part == Part::kArgs) *values_ += R"(,"args":{)";
  if (part == Part::kOut) *values_ += R"(,"out":{)";
  if (part == Part::kResult) *values_ += R"(,"result":)";
}

// The first argument opens "args" and passes `first` as true; the second only adds its key. Values
// of one part must come together, since returning to a part already left would open it a second
// time.
Values& Crossing::member(Part part, std::string_view name) {
  const bool first = part_ != part;
  if (first) enter(part);
  values_->key(name, first);
  return *values_;
}

Values& Crossing::arg(std::string_view name) { return member(Part::kArgs, name); }

void Crossing::int_arg(std::string_view name, std::int64_t value) noexcept {
  add([&] { arg(name).integer(value); });
}

void Crossing::uint_arg(std::string_view name, std::uint64_t value) noexcept {
  add([&] { arg(name).unsigned_integer(value); });
}

void Crossing::bool_arg(std::string_view name, bool value) noexcept {
  add([&] { arg(name) += value ? "true" : "false"; });
}

void Crossing::text_arg(std::string_view name, const char* value) noexcept {
  add([&] { append_text(arg(name), value); });
}

void Crossing::bytes_arg(std::string_view name, const char* data, std::size_t size) noexcept {
  add([&] {
    Values& to = arg(name);
    // A null pointer is recorded as null whatever the size says, and no byte is read.
    if (data == nullptr) {
      to += "null";
    } else {
      append_bytes(to, std::string_view(data, size));
    }
  });
}

Values& Crossing::out(std::string_view name) { return member(Part::kOut, name); }

Values& Crossing::result() {
  enter(Part::kResult);
  return *values_;
}

void Crossing::int_result(std::int64_t value) noexcept {
  add([&] { result().integer(value); });
}

void Crossing::bool_result(bool value) noexcept {
  add([&] { result() += value ? "true" : "false"; });
}

// Clearing on_ makes later additions and a second finish do nothing. A record abandoned before
// this point is not written.
void Crossing::finish() noexcept {
  add([&] { end(); });
  on_ = false;
}

void Crossing::end() {
  Tracer* tracer = Tracer::get();
  // A result opens no brace, so only "args" or "out" can leave one to close.
  if (part_ == Part::kArgs || part_ == Part::kOut) *values_ += '}';
  *values_ += R"(,"dur_ns":)";
  values_->integer(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start_)
                       .count());
  *values_ += '}';
  tracer->write(*values_, Writer::Start{start_ns(), depth_});
}

std::int64_t Crossing::start_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(start_.time_since_epoch()).count();
}

}  // namespace corvane::trace
