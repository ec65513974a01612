// Error codes keep their values and explain themselves; Result holds a value or an error.
#include "corvane/session/codes.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "corvane/facade/result.h"
#include "corvane/session/result.h"

namespace corvane {
namespace {

// Checks that numbers survive the trip into std::error_code and back, that each category supplies
// its own texts, and that Result carries either a value or such an error. The tests share no state
// and need no device session, so they can run in any order.
TEST(ResultCategory, KeepsTheCodeAndExplainsItWithTheResultText) {
  for (const int32_t code : {result::kFailed, result::kMissingArgument, result::kNotLoggedIn,
                             result::kCalledFromCallback, int32_t{-7}, int32_t{123456}}) {
    const std::error_code e = result_error(code);
    EXPECT_EQ(e.value(), code) << code;
    EXPECT_EQ(&e.category(), &result_category()) << code;
    EXPECT_EQ(e.message(), result_text(code)) << code;
  }
  EXPECT_FALSE(result_error(result::kOk));
  EXPECT_STREQ(result_category().name(), "corvane.result");
}

TEST(SessionCategory, EveryCodeHasItsOwnText) {
  std::set<std::string> texts;
  for (int v = 1; v <= 9; ++v) {
    // This implicit conversion compiles through the is_error_code_enum specialization, which makes
    // std::error_code call make_error_code().
    const std::error_code e = static_cast<session_errc>(v);
    EXPECT_EQ(&e.category(), &session_category()) << v;
    EXPECT_EQ(e.message().find("unknown"), std::string::npos) << v;
    texts.insert(e.message());
  }
  // The set drops duplicates, so nine entries prove that no two codes share a text. A tenth
  // enumerator needs both this count and the loop bound raised.
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_EQ(std::error_code(static_cast<session_errc>(77)).message(), "unknown session error 77");
}

TEST(Result, HoldsAValueOrAnErrorThatValueThrows) {
  const Result<int> good = 42;
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 42);
  EXPECT_FALSE(good.error());

  const Result<int> bad = result_error(result::kNotFound);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().value(), result::kNotFound);
  // A try block rather than EXPECT_THROW, because the code inside the caught exception is compared
  // too.
  try {
    (void)bad.value();
    FAIL() << "value() of an error did not throw";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), bad.error());
  }

  const Result<void> ok;
  EXPECT_TRUE(ok);
  const Result<void> timed_out = session_errc::timed_out;
  EXPECT_EQ(timed_out.error(), session_errc::timed_out);
  EXPECT_THROW(timed_out.value(), std::system_error);
}

}  // namespace
}  // namespace corvane
