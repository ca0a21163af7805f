/*
 * Checks the printf-style formatters against Windows rules, where %s means text of the format's
 * own width and %S text of the other width. The variadic helpers W, Count and Truncating turn a
 * plain argument list into the va_list that the tested functions take. The later tests settle what
 * happens when the output is too long, since some formatters cut the text and others fail.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>

#include "win32/Settings.h"
#include "win32/WideFormat.h"

namespace {

// The call is stored as a function because each case passes its own number and types of arguments.
struct Case {
  const char* what;
  std::function<std::wstring()> run;
  std::wstring expected;
};

// Besides formatting, this checks for every case that the returned length is the number of
// characters before the terminator.
std::wstring W(const wchar_t* fmt, ...) {
  wchar_t buf[kWsprintfMaxChars];
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(buf, fmt, ap);
  va_end(ap);
  EXPECT_EQ(static_cast<size_t>(n), std::wstring(buf).size());
  return buf;
}

TEST(WideFormatTest, WindowsConversions) {
  // %ld and %lu read 32 bits, as LONG and DWORD are, even where the platform's own long has 64. In
  // the GB2312 case four bytes become two wide characters.
  const Case cases[] = {
      {"wide %s and narrow %S in one format",
       [] { return W(L"%s=%S;%s", L"key", "value", L"end"); }, L"key=value;end"},
      {"explicit widths %ls %hs", [] { return W(L"%ls|%hs", L"w", "n"); }, L"w|n"},
      {"%c wide, %C narrow", [] { return W(L"%c%C", L'x', 'y'); }, L"xy"},
      {"null strings", [] { return W(L"%s %S", static_cast<const wchar_t*>(nullptr),
                                      static_cast<const char*>(nullptr)); },
       L"(null) (null)"},
      {"signed and unsigned", [] { return W(L"%d %i %u", -5, 7, 4000000000u); },
       L"-5 7 4000000000"},
      {"hex", [] { return W(L"%x %X %#x", 255, 255, 16); }, L"ff FF 0x10"},
      {"zero padding", [] { return W(L"%02d:%04d-%02d", 7, 2024, 12); }, L"07:2024-12"},
      {"widths and left", [] { return W(L"[%5s][%-5s][%5d][%-3d]", L"ab", L"cd", 42, 1); },
       L"[   ab][cd   ][   42][1  ]"},
      {"precision on strings", [] { return W(L"%.3s|%.2S", L"abcdef", "xyz"); }, L"abc|xy"},
      {"star width", [] { return W(L"[%*d]", 4, 9); }, L"[   9]"},
      {"l is 32 bits", [] { return W(L"%ld %lu", static_cast<LONG>(-3), static_cast<DWORD>(3)); },
       L"-3 3"},
      {"64-bit", [] { return W(L"%I64d %lld %I64u", -9000000000LL, 9000000000LL,
                               18000000000ULL); },
       L"-9000000000 9000000000 18000000000"},
      {"floating point", [] { return W(L"%f|%.2f|%g", 1.5, 2.345, 0.25); },
       L"1.500000|2.35|0.25"},
      {"percent", [] { return W(L"100%% %d%%", 5); }, L"100% 5%"},
      {"unknown conversion stays", [] { return W(L"a%yb"); }, L"a%yb"},
      {"trailing percent stays", [] { return W(L"abc%"); }, L"abc%"},
      {"GB2312 narrow text widened",
       [] { return W(L"%S", "\xC4\xE3\xBA\xC3"); }, L"\u4F60\u597D"},
      {"FormatW matches", [] { return FormatW(L"%s-%S-%d", L"a", "b", 3); }, L"a-b-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(WideFormatTest, NarrowFormatsTakeNarrowS) {
  char buf[64];
  EXPECT_EQ(sprintf_s(buf, "%s/%S/%I64d", "n", L"w", 5LL), 5);
  EXPECT_STREQ(buf, "n/w/5");
  EXPECT_EQ(FormatNarrow("%ls|%hs|%02d", L"x", "y", 3), "x|y|03");
}

TEST(WideFormatTest, WsprintfCutsAt1024WithTerminator) {
  std::wstring longText(5000, L'a');
  // The eight extra elements hold '#' marks, so a write past the limit would show.
  wchar_t buf[kWsprintfMaxChars + 8];
  std::fill(std::begin(buf), std::end(buf), L'#');
  // The 5000 letters alone pass the limit, so the number never appears. Of the 1024 places 1023
  // hold letters and the last holds the terminator.
  int n = wsprintfW(buf, L"%s%d", longText.c_str(), 12345);
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buf[1023], L'\0');
  EXPECT_EQ(buf[1024], L'#');  // nothing written past the limit
  EXPECT_EQ(std::wstring(buf), std::wstring(1023, L'a'));

  EXPECT_EQ(FormatW(L"x%s", longText.c_str()).size(), 1023u);
  // Exactly 1023 characters still fit, which fixes the limit from below.
  EXPECT_EQ(FormatW(L"%s", std::wstring(1023, L'b').c_str()).size(), 1023u);
  // This formatter has no such limit: 5000 letters and "!" give 5001.
  EXPECT_EQ(FormatWideUncut(L"%s!", longText.c_str()).size(), 5001u);
}

// Measures the output without writing it, terminator not counted: "abc-42" gives 6.
int Count(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = _vscwprintf(fmt, ap);
  va_end(ap);
  return n;
}

int Truncating(wchar_t* buf, size_t size, size_t count, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnwprintf_s(buf, size, count, fmt, ap);
  va_end(ap);
  return n;
}

TEST(WideFormatTest, SizedFormattersReportOverflow) {
  EXPECT_EQ(Count(L"%s-%d", L"abc", 42), 6);

  wchar_t buf[8];
  // Eight places hold seven characters and the terminator. One character more makes the call
  // return -1 and leave an empty string, not a cut one.
  EXPECT_EQ(swprintf_s(buf, L"%s", L"1234567"), 7);
  EXPECT_STREQ(buf, L"1234567");
  EXPECT_EQ(swprintf_s(buf, L"%s", L"12345678"), -1);
  EXPECT_STREQ(buf, L"");

  // With _TRUNCATE the part that fits is kept, and -1 is the sign that something was cut.
  EXPECT_EQ(Truncating(buf, 8, _TRUNCATE, L"%s", L"123456789"), -1);
  EXPECT_STREQ(buf, L"1234567");
  EXPECT_EQ(Truncating(buf, 8, _TRUNCATE, L"%d", 42), 2);
  // An explicit count below the buffer size limits the text as well: three characters are kept
  // although seven would fit.
  EXPECT_EQ(Truncating(buf, 8, 3, L"%s", L"abcdef"), -1);
  EXPECT_STREQ(buf, L"abc");
}

}  // namespace
