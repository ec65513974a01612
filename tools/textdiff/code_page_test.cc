// What depends on the process's own ANSI code page, checked without any override: each test
// runs in a process whose code page the environment chose (Windows takes it from the
// system locale, which Wine reads from LC_ALL; the portable layer reads
// CORVANE_ANSI_CODEPAGE), and CORVANE_TEST_ANSI_CODEPAGE names the page the test expects.
// ctest runs this program twice in each build, once for 936 and once for 1252, so the
// device start-up's local folder is seen to reach the vendor library in the bytes of the
// system's code page (U+4E2D as D6 D0 under 936) on the real Win32 calls as well as on the
// portable layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/platform/platform.h"
#include "corvane/text/text.h"
#include "tools/textdiff/corpus.h"

#if defined(CORVANE_HAS_DEVICE_INIT)
#include "corvane/facade/class_device_sdk.h"
#include "corvane/testing/fake_sdk.h"
#endif

namespace corvane {
namespace {

using textdiff::hex;

uint32_t expected_code_page() {
  const char* setting = std::getenv("CORVANE_TEST_ANSI_CODEPAGE");
  return setting != nullptr ? static_cast<uint32_t>(std::strtoul(setting, nullptr, 10)) : 0;
}

class ProcessCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = expected_code_page();
    ASSERT_TRUE(page_ == 936 || page_ == 1252)
        << "run with CORVANE_TEST_ANSI_CODEPAGE=936 or 1252 (ctest sets it)";
    ASSERT_EQ(platform::ansi_code_page(), page_)
        << "the environment did not give the process the expected ANSI code page";
  }
  // The row's bytes for this process's page.
  std::string_view pick(std::string_view in_936, std::string_view in_1252) const {
    return page_ == 936 ? in_936 : in_1252;
  }
  uint32_t page_ = 0;
};

struct FolderCase {
  const char* name;
  std::u16string folder;
  std::string_view in_936;
  std::string_view in_1252;
};

const FolderCase kFolders[] = {
    {"zhong", u"\u4E2D", "\xD6\xD0", "?"},
    {"a Chinese path", u"C:\\\u6570\u636E\\\u4E2D", "C:\\\xCA\xFD\xBE\xDD\\\xD6\xD0", "C:\\??\\?"},
    {"e acute", u"\u00E9", "\xA8\xA6", "\xE9"},
    {"euro", u"\u20AC", "\x80", "\x80"},
    {"A macron, pinyin in 936, best fit in 1252", u"\u0100", "\xA8\xA1", "A"},
    {"alef in neither", u"\u05D0", "?", "?"},
    {"a pair, as two three-byte forms", u"\U0001F600", "????", "????"},
    {"ascii", u"D:\\data", "D:\\data", "D:\\data"},
};

// Device start-up sends the local folder as UTF-8 made unit by unit, then in the ANSI code
// page; the QR-code path comes back the other way.
TEST_F(ProcessCodePage, LocalFolderTakesTheBytesOfTheSystemCodePage) {
  for (const FolderCase& c : kFolders) {
    const std::string ansi = UTF8_To_Std_Str(StringUtf8ToAscIIChars(String(c.folder)));
    EXPECT_EQ(hex(ansi), hex(pick(c.in_936, c.in_1252))) << c.name;
  }
}

TEST_F(ProcessCodePage, AnsiTextComesBackAsUtf8) {
  struct Case {
    const char* name;
    std::string_view ansi;
    std::string_view utf8_936;
    std::string_view utf8_1252;
  };
  const Case cases[] = {
      {"zhong in 936", "\xD6\xD0", "\xE4\xB8\xAD", "\xC3\x96\xC3\x90"},
      {"euro", "\x80", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"lone lead byte", "a\xD6", "a?", "a\xC3\x96"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(Std_Str_TO_UTF8(std::string(c.ansi))), hex(pick(c.utf8_936, c.utf8_1252)))
        << c.name;
  }
}

#if defined(CORVANE_HAS_DEVICE_INIT)
TEST_F(ProcessCodePage, DeviceStartUpHandsTheVendorTheFolderInTheSystemCodePage) {
  for (const FolderCase& c : kFolders) {
    testing::fake().reset();
    ClassDeviceSDK sdk;
    sdk._device_init(u"sn", u"license", u"appid", String(c.folder), 1, 1, 1, 0);
    const auto& call = testing::fake().last("device_init");
    EXPECT_EQ(hex(call.str("path.localfolder").value_or("<null>")), hex(pick(c.in_936, c.in_1252)))
        << c.name;
  }
}
#endif

// A narrow path would go through the ANSI code page and lose what it lacks: U+4E2D, U+6570
// and U+636E, U+05D0 and the pair are not in 1252, the page of the process this runs in
// (the 936 run leaves it out: with LC_ALL=zh_CN.UTF-8 and no such glibc locale, Wine's own
// file names fall back to ASCII and it can create none of these). The names must arrive as
// given, as the directory listing shows them.
TEST(NonAsciiPaths, OpenAsGivenWithCharactersTheCodePageLacks) {
  const std::u16string name = u"corvane_\u4E2D\u00E9\u05D0\U0001F600.bin";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / u"corvane_\u6570\u636E_paths";
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::u16string path = (dir / name).u16string();
  std::FILE* out = platform::wfopen(path.c_str(), u"wb");
  ASSERT_NE(out, nullptr);
  std::fputs("corvane", out);
  std::fclose(out);

  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++entries;
    EXPECT_EQ(hex(entry.path().filename().u16string()), hex(name));
    EXPECT_EQ(std::filesystem::file_size(entry.path()), 7u);
  }
  EXPECT_EQ(entries, 1);
  std::FILE* in = platform::wfopen(path.c_str(), u"rb");
  ASSERT_NE(in, nullptr);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, in), 7u);
  std::fclose(in);
  EXPECT_STREQ(text, "corvane");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvane
