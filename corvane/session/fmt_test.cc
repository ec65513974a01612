// The fmt formatters print host strings as UTF-8, enumerations by name and records whole.
#include "corvane/session/fmt.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FmtFormatters, PrintHostStringsEnumerationsAndRecords) {
  EXPECT_EQ(fmt::format("{}", String(u"Gr\u00fc\u00df \u4f60\u597d")),
            "Gr\xC3\xBC\xC3\x9F \xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(fmt::format("[{:>6}]", String(u"ab")), "[    ab]");
  EXPECT_EQ(fmt::format("{}", String()), "");
  EXPECT_EQ(
      fmt::format("{} {}", QZCA_EVENT_CS::qzca_event_on_response, static_cast<QZCA_EVENT_CS>(20)),
      "qzca_event_on_response QZCA_EVENT_CS(20)");
  EXPECT_EQ(fmt::format("{}", session_errc::cancelled), "cancelled");
  const LogRecord record{LogLevel::info, "device", "stand_in.cc", 230, "StandIn::init", "ready"};
  EXPECT_EQ(fmt::format("{}", record), "info device StandIn::init (stand_in.cc:230): ready");
}

}  // namespace
}  // namespace corvane
