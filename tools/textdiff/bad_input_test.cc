// Host text that the Microsoft C runtime would refuse by calling its invalid-parameter
// handler, which ends the process by default: a text whose locale-encoded form needs 512
// bytes or more does not fit StringToAscIIChars' buffer. On Windows this test installs a
// handler that counts its calls and checks that none comes, while each text gives the empty
// narrow string; it first shows, with the runtime's own wcstombs_s, that every row is one
// the runtime refuses. (Wine's msvcrt.dll reports such input with ERANGE and never calls
// the handler, so under Wine the count stays zero whatever the library does; on Windows it
// is the check.) Natively there is no such handler; the same rows check the results.
// Which locale a row needs is part of the row: the default "C" locale, in which U+0001 to
// U+00FF are one byte each, and a double-byte locale (936 on Windows, UTF-8 natively, where
// U+4E2D takes two and three bytes), which a host may set.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "corvane/testing/ctype_locale.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

#if defined(_WIN32)
int g_invalid_parameter_calls = 0;
void count_invalid_parameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  ++g_invalid_parameter_calls;
}
#endif

// Counts the invalid-parameter handler's calls while it lives (Windows only).
class InvalidParameterWatch {
 public:
  InvalidParameterWatch() {
#if defined(_WIN32)
    g_invalid_parameter_calls = 0;
    previous_ = _set_invalid_parameter_handler(&count_invalid_parameter);
#endif
  }
  ~InvalidParameterWatch() {
#if defined(_WIN32)
    _set_invalid_parameter_handler(previous_);
#endif
  }
  int calls() const {
#if defined(_WIN32)
    return g_invalid_parameter_calls;
#else
    return 0;
#endif
  }

 private:
#if defined(_WIN32)
  _invalid_parameter_handler previous_ = nullptr;
#endif
};

using testing::CtypeLocale;

struct Case {
  const char* name;
  std::u16string text;
};

// The runtime's own answer to the row, without the library's guard: ERANGE where it hands
// the text to the invalid-parameter handler (here the counting one, which returns, so the
// runtime returns its error instead of ending the process).
int runtime_status(const std::u16string& text) {
#if defined(_WIN32)
  InvalidParameterWatch watch;
  char buffer[512];
  size_t converted = 0;
  return ::wcstombs_s(&converted, buffer, sizeof buffer,
                      reinterpret_cast<const wchar_t*>(text.c_str()), sizeof buffer);
#else
  (void)text;
  return ERANGE;
#endif
}

void expect_refused_quietly(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(runtime_status(c->text), ERANGE) << c->name << ": not a row the runtime refuses";
    InvalidParameterWatch watch;
    EXPECT_EQ(StringToAscIIChars(String(c->text)), "") << c->name;
    EXPECT_EQ(watch.calls(), 0) << c->name;
  }
}

TEST(OversizedLocaleText, NeverReachesTheInvalidParameterHandlerInTheCLocale) {
  const Case cases[] = {
      {"512 one-byte characters", std::u16string(512, u'a')},
      {"513", std::u16string(513, u'\u00E9')},
      {"far too long", std::u16string(100000, u'x')},
  };
  expect_refused_quietly(std::begin(cases), std::end(cases));
  // The last text that fits still converts.
  EXPECT_EQ(StringToAscIIChars(String(std::u16string(511, u'a'))), std::string(511, 'a'));
}

TEST(OversizedLocaleText, NeverReachesTheInvalidParameterHandlerInADoubleByteLocale) {
  CtypeLocale locale(testing::kMultiByteLocale);
  const size_t zhong_bytes = testing::kZhongBytes;
  if (!locale.ok()) GTEST_SKIP() << "no double-byte locale here";
  const size_t fitting = 511 / zhong_bytes;  // whole characters in 511 bytes
  const Case cases[] = {
      {"one character more than fits", std::u16string(fitting + 1, u'\u4E2D')},
      {"fits as characters, not as bytes", std::u16string(400, u'\u4E2D')},
      {"far too long", std::u16string(50000, u'\u4E2D')},
  };
  expect_refused_quietly(std::begin(cases), std::end(cases));
  EXPECT_EQ(StringToAscIIChars(String(std::u16string(fitting, u'\u4E2D'))).size(),
            fitting * zhong_bytes);
}

}  // namespace
}  // namespace corvane
