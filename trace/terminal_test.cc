/*
 * Runs one table of texts through both printable and svg_text, so each row shows that the SVG form
 * differs from the terminal form by its XML entities alone.
 */
#include "trace/terminal.h"

#include <gtest/gtest.h>

namespace corvane::trace {
namespace {

TEST(Terminal, PrintableEscapesWhatActsOnATerminalAndKeepsText) {
  struct Case {
    std::string text;
    const char* shown;
    const char* svg;
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"Gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd", "Gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd",
       "Gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd"},
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"two\nlines\r\t", "two\\x0alines\\x0d\\x09", "two\\x0alines\\x0d\\x09"},
      {std::string("zero\0byte", 9), "zero\\x00byte", "zero\\x00byte"},
      {"\x7f \xc2\x9b \xe2\x80\xae \xef\xbf\xbe", "\\x7f \\u{009b} \\u{202e} \\u{fffe}",
       "\\x7f \\u{009b} \\u{202e} \\u{fffe}"},
      {"caf\xe9 \xc3", "caf\\xe9 \\xc3", "caf\\xe9 \\xc3"},
      {"a\\b", "a\\\\b", "a\\\\b"},
      {"<b> & \"q\"", "<b> & \"q\"", "&lt;b&gt; &amp; &quot;q&quot;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(svg_text(c.text), c.svg) << c.shown;
  }
}

}  // namespace
}  // namespace corvane::trace
