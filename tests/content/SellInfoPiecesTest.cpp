// The sale look-up's own pieces: the date reader, the two answer parsers,
// the addresses and the report's hex text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/GetDeviceSellInfo.h"
#include "support/ScopedSetting.h"

using ostrel_test::ScopedSetting;

namespace {

TEST(FormatSellDateTable, Dates) {
  struct Case {
    std::wstring text;
    int year, month, day;
  };
  // Numbers are taken in order, and missing parts are 0. In "-5-3-1" the leading dash leaves the
  // year empty, so 5 and 3 become month and day and the 1 is dropped. 99999 is held at 65535, the
  // largest 16-bit value, instead of wrapping round.
  const std::vector<Case> cases = {
      {L"2016年05月20日", 2016, 5, 20},
      {L"已过期", 999, 0, 0},
      {L"2016-05-20 10:00", 2016, 5, 20},
      {L"2016-5", 2016, 5, 0},
      {L"2016", 2016, 0, 0},
      {L"", 0, 0, 0},
      {L"2006年01月01日", 2006, 1, 1},
      {L"-5-3-1", 0, 5, 3},
      {L"99999-1-1", 65535, 1, 1},
  };
  for (const Case& c : cases) {
    const SellDate d = FormatSellDate(c.text);
    EXPECT_EQ(d.wYear, c.year);
    EXPECT_EQ(d.wMonth, c.month);
    EXPECT_EQ(d.wDay, c.day);
    // The fields are unsigned, so the sum is 0 just when all five are 0.
    EXPECT_EQ(d.wDayOfWeek + d.wHour + d.wMinute + d.wSecond + d.wMilliseconds, 0);
  }
  EXPECT_TRUE(IsValidSellDate(FormatSellDate(L"2016年05月20日")));
  // Validity is not a plain lower bound: year 999 passes although 2006 fails and 2007 passes.
  EXPECT_TRUE(IsValidSellDate(FormatSellDate(L"已过期")));
  EXPECT_FALSE(IsValidSellDate(FormatSellDate(L"2006年01月01日")));
  EXPECT_TRUE(IsValidSellDate(FormatSellDate(L"2007-01-01")));
}

TEST(SellAnswers, DeviceRecordXmlAndSiteJson) {
  SellInfoRecord a;
  // The literals are split before "05" and "20" because a hex escape takes in all hex digits that
  // follow it.
  ASSERT_TRUE(ParsePhoneDeviceAnswer(
      "<d><CovEndDate>2016\xe5\xb9\xb4" "05\xe6\x9c\x88" "20\xe6\x97\xa5</CovEndDate>"
      "<Hash>AbC</Hash></d>",
      a));
  EXPECT_EQ(a.hash, "AbC");
  EXPECT_EQ(a.coverageEndDate.wYear, 2016);
  // The start date is the end date with its year lowered by one.
  EXPECT_EQ(a.coverageStartDate.wYear, 2015);
  EXPECT_EQ(a.coverageStartDate.wDay, 20);

  SellInfoRecord none;
  EXPECT_FALSE(ParsePhoneDeviceAnswer("<d><Hash>x</d>", none));
  EXPECT_TRUE(ParsePhoneDeviceAnswer("<d><CovEndDate/></d>", none));
  EXPECT_EQ(none.coverageStartDate.wYear, 0);  // year 0 is not lowered

  SellInfoRecord b;
  // The lower-case key is accepted here, while a number, an empty text or a non-object below
  // leaves the year at 0.
  ParseSnSearchAnswer(R"({"repairs":"已过期"})", b);
  EXPECT_EQ(b.coverageEndDate.wYear, 999);
  EXPECT_EQ(b.coverageStartDate.wYear, 998);
  for (const char* bad : {R"({"Repairs":""})", R"({"Repairs":2016})", "[1]", "{", ""}) {
    SellInfoRecord r;
    ParseSnSearchAnswer(bad, r);
    EXPECT_EQ(r.coverageEndDate.wYear, 0) << bad;
  }
}

TEST(SellAddresses, SettingsAreTextNotFormats) {
  ScopedSetting a(L"Host.DeviceRecord.A", L"rec%s-a.test");
  ScopedSetting b(L"Host.DeviceRecord.B", L"rec-b.test");
  ScopedSetting site(L"Host.SerialNumberSite", L"sn%d.test");
  // The percent sequences must come out unchanged, which fails if a setting or argument is used as
  // a format string.
  EXPECT_EQ(GetPhoneDeviceUrl(L"e%sn", L"C8Q", L"abc", L"17"),
            L"http://rec%s-a.test/controller.ashx?Action=getphonedevice&sn=C8Q&datatype=xml"
            L"&checkcode=abc&now=17&lan=e%sn");
  EXPECT_EQ(GetAddPhoneDeviceUrl(L"zh"), L"http://rec-b.test/controller.ashx?Action=AddPhoneDevice&lan=zh");
  EXPECT_EQ(GetSNSearchUrl(L"%s"), L"http://sn%d.test/Ajax/SNSearch/?sn=%s&net4=0.9635331779718399");
  // A serial of 3000 characters would expose a fixed-size address buffer.
  const std::wstring longSerial(3000, L'Q');
  EXPECT_EQ(GetSNSearchUrl(longSerial),
            L"http://sn%d.test/Ajax/SNSearch/?sn=" + longSerial + L"&net4=0.9635331779718399");
  // The length is given because the text begins with a zero byte; 9F and AB would show sign
  // extension.
  EXPECT_EQ(UpperHex(std::string("\x00\x9f\xab", 3)), "009FAB");
}

TEST(SellRetryDelay, HeldToZeroToOneMinute) {
  struct Case {
    const wchar_t* setting;  // null: not set
    long long ms;
  };
  for (const Case& c : {Case{nullptr, 3000}, Case{L"-1", 0}, Case{L"-4294967296", 0},
                        Case{L"0", 0}, Case{L"250", 250}, Case{L"60000", 60000},
                        Case{L"60001", 60000}, Case{L"4294967295", 60000},
                        Case{L"99999999999999999999", 60000}, Case{L"soon", 3000}}) {
    SCOPED_TRACE(c.setting ? c.setting : L"(none)");
    std::optional<ScopedSetting> set;
    if (c.setting) set.emplace(L"Sell.RetryDelayMs", c.setting);
    EXPECT_EQ(SellRetryDelayMs(), c.ms);
  }
}

}  // namespace
