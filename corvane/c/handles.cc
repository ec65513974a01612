// The handle table, the boundary's failure codes and the string conversions of the C
// interface; see handles.h.
#include "corvane/c/handles.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "corvane/host/utf8.h"

namespace corvane::c {
namespace {

using table::kFirstHandle;
using table::kHandleStep;

struct Slot {
  Kind kind;
  uint64_t references;
  std::shared_ptr<void> object;
};

class Table final {
 public:
  uintptr_t add(Kind kind, std::shared_ptr<void> object) {
    std::unique_lock<std::shared_mutex> hold(mutex_);
    const uintptr_t handle = next_;
    slots_.emplace(handle, Slot{kind, 1, std::move(object)});
    next_ += kHandleStep;
    return handle;
  }

  std::shared_ptr<void> find(uintptr_t handle, Kind kind) const {
    std::shared_lock<std::shared_mutex> hold(mutex_);
    return checked(handle, kind).object;
  }

  void retain(uintptr_t handle, Kind kind) {
    std::unique_lock<std::shared_mutex> hold(mutex_);
    ++checked(handle, kind).references;
  }

  // The object of a handle whose last reference went, for the caller to let go after the
  // lock is released: its destructor may be long, or end other handles' objects.
  std::shared_ptr<void> release(uintptr_t handle, Kind kind) {
    std::unique_lock<std::shared_mutex> hold(mutex_);
    Slot& slot = checked(handle, kind);
    if (--slot.references > 0) return nullptr;
    std::shared_ptr<void> object = std::move(slot.object);
    slots_.erase(handle);
    return object;
  }

  size_t live() const {
    std::shared_lock<std::shared_mutex> hold(mutex_);
    return slots_.size();
  }

  std::shared_ptr<void> take(uintptr_t handle, Kind kind) {
    std::unique_lock<std::shared_mutex> hold(mutex_);
    std::shared_ptr<void> object = std::move(checked(handle, kind).object);
    slots_.erase(handle);
    return object;
  }

 private:
  Slot& checked(uintptr_t handle, Kind kind) const {
    if (handle == 0) throw Refusal{result::kMissingArgument};
    const auto it = slots_.find(handle);
    if (it == slots_.end()) {
      const bool given_out =
          handle >= kFirstHandle && handle < next_ && (handle - kFirstHandle) % kHandleStep == 0;
      throw Refusal{given_out ? result::kReleasedHandle : result::kBadHandle};
    }
    if (it->second.kind != kind) throw Refusal{result::kWrongHandle};
    return it->second;
  }

  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<uintptr_t, Slot> slots_;
  uintptr_t next_ = kFirstHandle;
};

// Never destroyed: a vendor thread may lend a handle while the process exits.
Table& the_table() {
  static Table* const table = new Table;
  return *table;
}

}  // namespace

namespace table {
uintptr_t add(Kind kind, std::shared_ptr<void> object) {
  return the_table().add(kind, std::move(object));
}
std::shared_ptr<void> find(uintptr_t handle, Kind kind) { return the_table().find(handle, kind); }
void retain(uintptr_t handle, Kind kind) { the_table().retain(handle, kind); }
void release(uintptr_t handle, Kind kind) {
  // Let go here, outside the table's lock.
  const std::shared_ptr<void> last = the_table().release(handle, kind);
}
std::shared_ptr<void> take(uintptr_t handle, Kind kind) { return the_table().take(handle, kind); }
size_t live() { return the_table().live(); }
}  // namespace table

int32_t current_failure_code() noexcept {
  try {
    throw;
  } catch (const Refusal& refusal) {
    return refusal.code;
  } catch (const std::bad_alloc&) {
    return result::kNoMemory;
  } catch (const std::length_error&) {
    return result::kBadLength;
  } catch (const std::out_of_range&) {
    return result::kOutOfRange;
  } catch (...) {
    return result::kInternalFailure;
  }
}

const std::string& StringBox::utf8() const {
  std::call_once(utf8_once_, [this] { utf8_ = to_utf8(text_); });
  return utf8_;
}

namespace {

template <class Unit>
size_t checked_length(const Unit* text, size_t length) {
  if (length == CORVANE_NUL_TERMINATED) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0) ++n;
    return n;
  }
  if (text == nullptr && length != 0) throw Refusal{result::kBadLength};
  return length;
}

}  // namespace

String text_in(const uint16_t* units, size_t length) {
  length = checked_length(units, length);
  if (units == nullptr) return String();
  // Allocated first, so a length no allocation can hold fails before anything is read.
  return String::make(length,
                      [&](char16_t* text) { std::memcpy(text, units, length * sizeof(char16_t)); });
}

String text_in(const char* utf8, size_t length) {
  length = checked_length(utf8, length);
  if (utf8 == nullptr) return String();
  return from_utf8(std::string_view(utf8, length));
}

const uint16_t* units_of(const String& text) {
  static_assert(sizeof(char16_t) == sizeof(uint16_t));
  if (text.is_absent()) return nullptr;
  // A present string's view always points at its zero-terminated buffer, empty or not.
  return reinterpret_cast<const uint16_t*>(text.view().data());
}

corvane_string* string_out(const String& text) {
  if (text.is_absent()) return nullptr;
  return new_handle<corvane_string>(std::make_shared<StringBox>(text));
}

}  // namespace corvane::c
