// The demo's command line: what each mistake is reported as, and what a good line gives.
#include "demo/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim/test_support.h"

namespace corvane::demo {
namespace {

// Passes whole command lines to parse_arguments and checks the error, options and warnings it
// returns. The fixture puts a real input file into a scratch folder before each of its tests,
// because the decode options examine the disk while parsing. The usage test needs no files and
// therefore runs without the fixture.
class DemoOptions : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // test body runs.
  void SetUp() override { std::ofstream(in_) << "protected bytes"; }

  std::string path(const char* name) const { return (folder_.path() / name).string(); }

  // Must stay declared before in_, whose initializer calls path() and so reads this folder.
  sim::testing::ScratchFolder folder_;
  const std::string in_ = path("in.protected");
};

TEST_F(DemoOptions, EachMistakeSaysWhatWasWrong) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
    // Set where the message ends in operating system text, which differs between platforms and
    // cannot be compared literally.
    bool reason_follows = false;  // the system's own words follow `error`
  } cases[] = {
      {"unknown option", {"--txt", "hello"}, "unknown option --txt"},
      {"a value where an option belongs", {"hello"}, "unknown option hello"},
      {"missing value", {"--text"}, "--text needs TEXT; missing: TEXT"},
      {"missing values", {"--decode", "KEY"}, "--decode needs KEY IN OUT; missing: IN OUT"},
      {"missing folder", {"--light-terminal", "--folder"}, "--folder needs DIR; missing: DIR"},
      {"missing trace file", {"--text", "hi", "--trace"}, "--trace needs FILE; missing: FILE"},
      {"empty trace file name", {"--trace", ""}, "--trace needs a FILE name"},
      {"file that does not exist",
       {"--decode", "k", path("nowhere"), path("out")},
       "cannot read " + path("nowhere") + ": ",
       true},
      {"a folder to decode",
       {"--decode-video", "k", folder_.path().string(), path("out")},
       "cannot read " + folder_.path().string() + ": it is a folder"},
      {"decoding a file into itself",
       {"--decode", "k", in_, in_},
       "cannot decode " + in_ + " into itself: give another file as OUT"},
      {"into itself by another spelling",
       {"--decode-video", "k", in_, (folder_.path() / "." / "in.protected").string()},
       "cannot decode " + in_ + " into itself: give another file as OUT"},
  };
  for (Case& c : cases) {
    // The rows leave out the program name, but parsing starts at index 1, so without this the
    // first option would be skipped.
    c.args.insert(c.args.begin(), "corvane-demo");
    const std::string error = parse_arguments(c.args).error;
    if (c.reason_follows) {
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name;
      // A matching prefix alone would also accept a message whose reason is empty.
      EXPECT_GT(error.size(), c.error.size()) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
}

TEST_F(DemoOptions, AGoodLineGivesEveryOptionAndWarnsOfANonAsciiFolder) {
  // Both jobs read the existing input and name other files as OUT, so they pass the disk checks.
  // The folder is the one value meant to cause a warning.
  const Parsed parsed =
      parse_arguments({"corvane-demo", "--text", "Gr\xC3\xBC\xC3\x9F", "--decode", "k", in_,
                       path("out.wav"), "--trace", path("session.jsonl"), "--decode-video", "k2",
                       in_, path("out.mp4"), "--folder", "/tmp/caf\xC3\xA9", "--light-terminal"});
  ASSERT_EQ(parsed.error, "");
  const Options& o = parsed.options;
  EXPECT_EQ(o.text, "Gr\xC3\xBC\xC3\x9F");
  // Asserted rather than expected, so that a wrong count ends the test before the indexing below
  // runs past the vector.
  ASSERT_EQ(o.decodes.size(), 2u);
  EXPECT_FALSE(o.decodes[0].video);
  EXPECT_EQ(o.decodes[0].out, path("out.wav"));
  EXPECT_TRUE(o.decodes[1].video);
  EXPECT_EQ(o.decodes[1].key, "k2");
  EXPECT_EQ(o.folder, std::filesystem::path(u"/tmp/caf\u00E9"));
  EXPECT_EQ(o.trace, std::filesystem::path(path("session.jsonl")));
  EXPECT_TRUE(o.light_terminal);
  EXPECT_FALSE(o.help);
  ASSERT_EQ(parsed.warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the wording free.
  EXPECT_EQ(parsed.warnings[0].rfind("the folder /tmp/caf\xC3\xA9 is not ASCII", 0), 0u)
      << parsed.warnings[0];

  EXPECT_TRUE(parse_arguments({"corvane-demo", "--folder", "/tmp/plain"}).warnings.empty());
  // The short form is handled in the lookup rather than by a table row, so it needs its own check.
  EXPECT_TRUE(parse_arguments({"corvane-demo", "-h"}).options.help);
}

TEST(DemoUsage, ListsEveryOptionWithItsValues) {
  const std::string text = usage();
  // The trailing space shows that the value names end there; usage puts at least one space before
  // the help text.
  for (const char* line :
       {"  --text TEXT ", "  --decode KEY IN OUT ", "  --decode-video KEY IN OUT ",
        "  --folder DIR ", "  --trace FILE ", "  --light-terminal ", "  --help "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
}  // namespace corvane::demo
