// Result texts and names: every named code has its own name and a text that ends with its
// number, and a code nobody knows says so with the number.
#include "corvane/facade/result.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane {
namespace {

// The codes and names are written out again here instead of being read from the table, so a
// dropped row or a changed name fails. A new code is covered only once it is added to this list
// too.
TEST(ResultText, EveryNamedCodeHasItsOwnNameAndANumberedText) {
  struct Case {
    int32_t code;
    std::string_view name;
  } cases[] = {
      {result::kOk, "ok"},
      {result::kFailed, "failed"},
      {result::kMissingArgument, "missing_argument"},
      {result::kNotInitialized, "not_initialized"},
      {result::kAlreadyInitialized, "already_initialized"},
      {result::kInvalidArgument, "invalid_argument"},
      {result::kServiceNotStarted, "service_not_started"},
      {result::kNotFound, "not_found"},
      {result::kArrayTooSmall, "array_too_small"},
      {result::kCalledFromCallback, "called_from_callback"},
      {result::kFileError, "file_error"},
      {result::kLoginFailed, "login_failed"},
      {result::kNotLoggedIn, "not_logged_in"},
      {result::kServiceFailure, "service_failure"},
      {result::kInternalError, "internal_error"},
      {result::kNoMemory, "no_memory"},
      {result::kOutOfRange, "out_of_range"},
      {result::kBadLength, "bad_length"},
      {result::kBadHandle, "bad_handle"},
      {result::kWrongHandle, "wrong_handle"},
      {result::kReleasedHandle, "released_handle"},
      {result::kInternalFailure, "internal_failure"},
  };
  std::set<std::string> texts;
  for (const Case& c : cases) {
    EXPECT_EQ(result_name(c.code), c.name) << c.code;
    const std::string text = result_text(c.code);
    const std::string number = " (" + std::to_string(c.code) + ")";
    // Guards the subtraction below: the sizes are unsigned, so a text shorter than its number
    // would wrap to a huge position and substr would throw. ASSERT ends the test there, and the
    // strict comparison also demands some words before the number.
    ASSERT_GT(text.size(), number.size()) << c.code;
    // For 5005 the number is " (5005)", 7 characters, so the last 7 characters of the text are
    // compared.
    EXPECT_EQ(text.substr(text.size() - number.size()), number) << c.code;
    EXPECT_EQ(text.find("unknown"), std::string::npos) << c.code;
    EXPECT_TRUE(texts.insert(text).second) << "two codes share the text " << text;
  }
  // One text is pinned whole, with the code as a literal, so a change to the constant's value or
  // to the wording shows up.
  EXPECT_EQ(result_text(5005), "a required argument was absent; nothing was sent (5005)");
}

// The codes sit next to named ones (2 after 1, 5000 before 5001) or at the ends of the int32_t
// range, where the sign and all ten digits must survive.
TEST(ResultText, UnknownCodesSaySoWithTheirNumber) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {
      {2, "unknown result code 2"},
      {-1, "unknown result code -1"},
      {5000, "unknown result code 5000"},
      {INT32_MIN, "unknown result code -2147483648"},
      {INT32_MAX, "unknown result code 2147483647"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_text(c.code), c.text) << c.code;
    EXPECT_EQ(result_name(c.code), "unknown") << c.code;
  }
}

}  // namespace
}  // namespace corvane
