#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/CCodeOperation.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"

using ostrel_test::ScopedSetting;

namespace {

// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// Chinese text with ASCII, full-width punctuation and a line break.
const char kChineseUtf8[] =
    "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 abc 123\xEF\xBC\x8C"
    "\xE5\xBA\x94\xE7\x94\xA8\xE5\x95\x86\xE5\xBA\x97\n\xE6\x89\x8B\xE6\x9C\xBA";

TEST(CodeOperation, Gb2312MatchesTheSystemConverterBothWays) {
  ostrel_test::TempDir dir;
  ASSERT_TRUE(dir.write("utf8.txt", kChineseUtf8));
  const std::string expected = RunCommand("iconv -f UTF-8 -t CP936 '" + dir.file("utf8.txt") + "'");
  ASSERT_FALSE(expected.empty());

  const std::wstring wide = CCodeOperation::UTF_8ToUnicode(kChineseUtf8);
  EXPECT_EQ(wide.size(), 20u);  // one wchar_t per character
  EXPECT_EQ(CCodeOperation::UnicodeToGB2312(wide), expected);
  EXPECT_EQ(CCodeOperation::UTF_8ToGB2312(kChineseUtf8), expected);
  EXPECT_EQ(CCodeOperation::GB2312ToUnicode(expected), wide);
  EXPECT_EQ(CCodeOperation::GB2312ToUTF_8(expected), kChineseUtf8);
  // The "ANSI" code page defaults to the same code page.
  EXPECT_EQ(CCodeOperation::WstringToString(wide), expected);
  EXPECT_EQ(CCodeOperation::s2ws(expected), wide);
}

TEST(CodeOperation, AnsiCodePageIsASetting) {
  ScopedSetting cp(L"Code.AnsiCodePage", L"65001");
  EXPECT_EQ(CCodeOperation::ws2s(L"\u4E2D"), "\xE4\xB8\xAD");
  EXPECT_EQ(CCodeOperation::StringToWstring("\xE4\xB8\xAD"), L"\u4E2D");
}

TEST(CodeOperation, BadUtf8IsReplacedNeverCut) {
  struct Case {
    const char* name;
    std::string in;
    std::wstring out;
  } cases[] = {
      {"lone continuation", "a\x80" "b", L"a\uFFFDb"},
      {"cut-off sequence at end", "ab\xE4\xB8", L"ab\uFFFD"},
      {"cut-off sequence mid-text", "\xE4\xB8z", L"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"four-byte form", "\xF0\x9F\x98\x80", L"\U0001F600"},
      {"NUL kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(CCodeOperation::UTF_8ToUnicode(c.in), c.out) << c.name;
}

TEST(CodeOperation, BadInputInOtherDirectionsIsReplaced) {
  // A surrogate or out-of-range value in wide text becomes U+FFFD in UTF-8.
  std::wstring bad = L"a";
  bad += static_cast<wchar_t>(0xD800);
  bad += static_cast<wchar_t>(0x110000);
  bad += L"b";
  EXPECT_EQ(CCodeOperation::UnicodeToUTF_8(bad), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  // A character without a GB form becomes "?", the rest is kept.
  EXPECT_EQ(CCodeOperation::UnicodeToGB2312(L"x\U0001F600y\u4E2D"), "x?y\xD6\xD0");
  // A truncated or invalid double-byte sequence becomes U+FFFD.
  EXPECT_EQ(CCodeOperation::GB2312ToUnicode("a\xD6"), L"a\uFFFD");
  EXPECT_EQ(CCodeOperation::GB2312ToUnicode("\xFF" "a"), L"\uFFFDa");
}

// The system's iconv writes nothing for some characters CP936 cannot hold and
// reports success; each must still become one "?". The first case is the
// text-codec fuzz target's crash input.
TEST(CodeOperation, CharactersIconvDropsBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::wstring in;
    std::string gb;
  } cases[] = {
      {"fuzz crash: tag character", L"\U000E0001", "?"},
      {"tag characters between text", L"a\U000E0020\u4E2D\U000E007Fb", "a?\xD6\xD0?b"},
      {"last tag character", L"\U000E007F", "?"},
      {"a dropped one next to an unmappable one", L"\U000E0041\U0001F600", "??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CCodeOperation::UnicodeToGB2312(c.in), c.gb) << c.name;
    EXPECT_EQ(CCodeOperation::WstringToString(c.in), c.gb) << c.name;
    EXPECT_EQ(CCodeOperation::UTF_8ToGB2312(CCodeOperation::UnicodeToUTF_8(c.in)), c.gb) << c.name;
  }
}

}  // namespace
