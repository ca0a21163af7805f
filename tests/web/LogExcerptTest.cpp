// What a log line may show of outside text: excerpts with their length, the
// "pi" value hidden, control characters escaped.
#include "web/LogExcerpt.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScopedSetting.h"

namespace {

using ostrel_test::ScopedSetting;

TEST(LogExcerptTest, AnswersAreCutToTheSettingWithTheirLength) {
  const std::string page(64 * 1024, 'x');
  EXPECT_EQ(LogExcerpt::Head(page).size(), 4096u);
  EXPECT_EQ(LogExcerpt::Of(page), L"(65536 bytes, first 4096 shown) " + std::wstring(4096, L'x'));
  EXPECT_EQ(LogExcerpt::Of("short"), L"(5 bytes) short");
  EXPECT_EQ(LogExcerpt::Of(""), L"(0 bytes) ");

  // A cut never splits a UTF-8 letter: "中" is three bytes, the last at 4096.
  const std::string letters = std::string(4094, 'a') + "\xE4\xB8\xAD" + "tail";
  EXPECT_EQ(LogExcerpt::Head(letters), std::string(4094, 'a'));

  ScopedSetting small(L"Log.ExcerptBytes", L"3");
  EXPECT_EQ(LogExcerpt::Of("abcdef"), L"(6 bytes, first 3 shown) abc");
  ScopedSetting none(L"Log.ExcerptBytes", L"-1");
  EXPECT_EQ(LogExcerpt::Of("abc"), L"(3 bytes, first 0 shown) ");
}

TEST(LogExcerptTest, PiValuesAreHidden) {
  struct Case {
    const char* text;
    const char* logged;
  } cases[] = {
      {"http://x/go?a=1&pi=QUJD_-2&os=iOS", "http://x/go?a=1&pi=<hidden>&os=iOS"},
      {"http://x/go?pi=QUJD2", "http://x/go?pi=<hidden>"},
      {"pi=A&pi=B", "pi=<hidden>&pi=<hidden>"},
      {"&pi=", "&pi=<hidden>"},
      {"&api=1&pid=2&xpi=3", "&api=1&pid=2&xpi=3"},  // other keys stay
      {"http://x/go?a=1&pi=QUJD#top", "http://x/go?a=1&pi=<hidden>#top"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogExcerpt::MaskPi(std::string(c.text)), c.logged) << c.text;
    EXPECT_EQ(LogExcerpt::MaskPi(std::wstring(c.text, c.text + std::char_traits<char>::length(c.text))),
              std::wstring(c.logged, c.logged + std::char_traits<char>::length(c.logged)))
        << c.text;
  }
}

TEST(LogExcerptTest, ControlCharactersAreEscaped) {
  EXPECT_EQ(LogExcerpt::EscapeControls(L"a\nb\r\tc"), L"a\\nb\\r\\tc");
  EXPECT_EQ(LogExcerpt::EscapeControls(L"\x1b[2J\x7f\x85"), L"\\u001B[2J\\u007F\\u0085");
  EXPECT_EQ(LogExcerpt::EscapeControls(L"x\u2028y"), L"x\\u2028y");
  EXPECT_EQ(LogExcerpt::EscapeControls(L"a\\n"), L"a\\\\n");  // a real backslash stays told apart
  EXPECT_EQ(LogExcerpt::EscapeControls(L"名字.png"), L"名字.png");
}

}  // namespace
