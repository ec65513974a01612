// The boundary of the C interface: each kind of failure becomes its own code and nothing
// escapes guard(); the table tells a null, unknown, wrong-kind and released handle apart.
#include "corvane/c/handles.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

namespace corvane::c {
namespace {

// Each row's lambda captures nothing, so it converts to the plain function pointer in raise. The
// expected codes are the public CORVANE_ names, while guard() answers with result:: constants, so
// the rows also lean on the static_asserts in handles.h that tie the two sets together.
TEST(CInterfaceGuard, EachKindOfFailureHasItsCode) {
  struct Case {
    const char* name;
    void (*raise)();
    int32_t code;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, CORVANE_NO_MEMORY},
      {"out_of_range", [] { throw std::out_of_range("index 3"); }, CORVANE_OUT_OF_RANGE},
      {"length_error", [] { throw std::length_error("too long"); }, CORVANE_BAD_LENGTH},
      {"refusal", [] { throw Refusal{CORVANE_WRONG_HANDLE}; }, CORVANE_WRONG_HANDLE},
      {"runtime_error", [] { throw std::runtime_error("x"); }, CORVANE_INTERNAL_FAILURE},
      {"system_error",
       [] {
         // std::system_error derives from std::runtime_error, and neither has a handler of its own
         // in current_failure_code(), so both end in its catch (...).
         throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
       },
       CORVANE_INTERNAL_FAILURE},
      {"not an exception", [] { throw 42; }, CORVANE_INTERNAL_FAILURE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard([&]() -> int32_t {
                c.raise();
                return CORVANE_OK;
              }),
              c.code)
        << c.name;
  }
  // With no exception, the body's return value comes back as it is, even a number that is not one
  // of the boundary's own codes.
  EXPECT_EQ(guard([] { return int32_t{5003}; }), 5003);
}

TEST(CInterfaceHandles, NullUnknownWrongKindAndReleasedAreToldApart) {
  corvane_binder* binder = new_handle<corvane_binder>(std::make_shared<QZ_BINDER_INFO_CS>());
  EXPECT_NE(object_of(binder), nullptr);
  auto code_of = [](auto* handle) {
    return guard([&] {
      object_of(handle);
      return CORVANE_OK;
    });
  };
  EXPECT_EQ(code_of(static_cast<corvane_binder*>(nullptr)), CORVANE_MISSING_ARGUMENT);
  // 0x10001 is 1 past kFirstHandle, not a multiple of kHandleStep, so it is unknown whatever
  // number of handles earlier tests made.
  EXPECT_EQ(code_of(reinterpret_cast<corvane_binder*>(uintptr_t{0x10001})), CORVANE_BAD_HANDLE);
  EXPECT_EQ(code_of(reinterpret_cast<corvane_context*>(binder)), CORVANE_WRONG_HANDLE);
  EXPECT_EQ(retain_handle(binder), CORVANE_OK);
  EXPECT_EQ(release_handle(binder), CORVANE_OK);
  EXPECT_EQ(code_of(binder), CORVANE_OK);  // one reference left
  EXPECT_EQ(release_handle(binder), CORVANE_OK);
  // The slot is gone, but the number lies below next_ and on a step of 16, which is how checked()
  // knows it was once given out.
  EXPECT_EQ(code_of(binder), CORVANE_RELEASED_HANDLE);
  EXPECT_EQ(release_handle(binder), CORVANE_RELEASED_HANDLE);
}

TEST(CInterfaceHandles, AnObjectOutlivesItsHandleWhileACallHoldsIt) {
  auto record = std::make_shared<QZ_BINDER_INFO_CS>();
  std::weak_ptr<QZ_BINDER_INFO_CS> watch = record;
  corvane_binder* binder = new_handle<corvane_binder>(std::move(record));
  // This shared_ptr is a second owner beside the slot's, so the release below ends the handle but
  // not the record.
  const auto held = object_of(binder);
  EXPECT_EQ(release_handle(binder), CORVANE_OK);
  EXPECT_FALSE(watch.expired());
  held->Setgender(2);
  EXPECT_EQ(held->Getgender(), 2);
}

TEST(CInterfaceHandles, TheLiveCountFollowsTheLastReference) {
  // The table serves the whole process, so the test compares against a starting count instead of
  // assuming zero.
  const size_t before = table::live();
  corvane_binder* binder = new_handle<corvane_binder>(std::make_shared<QZ_BINDER_INFO_CS>());
  EXPECT_EQ(table::live(), before + 1);
  EXPECT_EQ(retain_handle(binder), CORVANE_OK);
  EXPECT_EQ(release_handle(binder), CORVANE_OK);
  EXPECT_EQ(table::live(), before + 1);
  EXPECT_EQ(release_handle(binder), CORVANE_OK);
  EXPECT_EQ(table::live(), before);
  // A refused release must leave the count as it was.
  EXPECT_EQ(release_handle(binder), CORVANE_RELEASED_HANDLE);
  EXPECT_EQ(table::live(), before);
}

}  // namespace
}  // namespace corvane::c
