/*
 * Builds web addresses in two ways and requires them to agree: once through the template
 * functions, and once through the printf family or by plain joining. A template's conversions take
 * the values in order, then the keys such as "&lan=" follow, then an optional tail. The host comes
 * from a named setting that has to be in place while the address is built, so each test holds a
 * ScopedSetting across the call. The last test skips hosts and settings and checks the filling
 * step alone.
 */
#include "web/UrlTemplate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "support/ScopedSetting.h"
#include "win32/Settings.h"
#include "win32/WideFormat.h"

namespace {

using ostrel_test::ScopedSetting;
using ostrel_test::SettingsSnapshot;

// The settings text an address carries: host, project id, language.
struct Settings {
  std::wstring host;
  std::wstring proj;
  std::wstring lan;
};

// Holds no "%", so its fields can be pasted into a printf format without changing how that format
// is read. The reference addresses depend on this.
const Settings kPlain = {L"127.0.0.1:8080", L"88", L"en"};
// A "%" in each setting: as a format these would read arguments that are
// not there.
const std::vector<Settings> kWithPercent = {
    {L"h%s%n.test", L"88", L"en"},
    {L"127.0.0.1:8080", L"%d%s%n", L"en"},
    {L"127.0.0.1:8080", L"88", L"%s%S%n%%"},
    {L"p%d%f.test", L"%n%p", L"zh%"},
};

// GoogleTest builds a new fixture for each test, so the snapshot is taken before any ScopedSetting
// in the test body and destroyed after all of them.
class UrlTemplateTest : public ::testing::Test {
 protected:
  SettingsSnapshot snapshot_;
};

// Search, main-host form: the UTF-8 of host + template + keys formatted
// with narrow printf rules.
TEST_F(UrlTemplateTest, SearchAddressEqualsTheFormattedFormAndTakesPercentLiterally) {
  const std::wstring path = L"service.ashx?act=0&platform=%d&fw=%s&pad=%d&%s&keyword=%s&page=1&size=%d";
  // Six values for the six conversions, in template order. The keyword holds "%" itself and must
  // come out unchanged, because a value is inserted and not read as a template.
  const std::vector<UrlValue> values = {4, L"9.3", 1, L"nobcid=32", L"%E4%B8%AD%20a", 20};
  auto build = [&](const Settings& s) {
    // Lives until the lambda returns, so the host is set while the address is being built.
    ScopedSetting host(L"Host.Search.A", s.host);
    return FormatWebUrlUtf8(WebHostKind::Search, WebHostFamily::A, path, values,
                            {{L"proj", s.proj}, {L"lan", s.lan}});
  };
  {
    ScopedSetting host(L"Host.Search.A", kPlain.host);
    // The keys are joined on before formatting, so the whole text passes through printf once.
    const std::string format = CCodeOperation::UnicodeToUTF_8(
        BuildWebUrl(WebHostKind::Search, WebHostFamily::A, path) + L"&proj=" + kPlain.proj +
        L"&lan=" + kPlain.lan);
    char buf[1024];
    // A failed call returns a negative count, and the ASSERT then stops the test before buf is
    // compared.
    ASSERT_GT(sprintf_s(buf, format.c_str(), 4, "9.3", 1, "nobcid=32", "%E4%B8%AD%20a", 20), 0);
    EXPECT_EQ(build(kPlain), buf);
  }
  for (const Settings& s : kWithPercent) {
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(s.host + L" " + s.proj + L" " + s.lan));
    EXPECT_EQ(build(s), CCodeOperation::UnicodeToUTF_8(
                            L"http://" + s.host +
                            L"/service.ashx?act=0&platform=4&fw=9.3&pad=1&nobcid=32"
                            L"&keyword=%E4%B8%AD%20a&page=1&size=20&proj=" +
                            s.proj + L"&lan=" + s.lan));
  }
}

// Store download address: "%f" in the "C" locale, whatever the process
// locale says, and the item addresses' common tail after the keys.
TEST_F(UrlTemplateTest, StoreDownloadAddressFormatsPriceAndKeepsTailAfterKeys) {
  const std::wstring path =
      L"xmlController.ashx?action=dostat&position=%d&ClientVer=%s&f_id=%d&price=%f&f_name=%s"
      L"&f_version=%s&f_img=%s&f_identifier=%s&f_summary=%s&secure=SAFE&ext=ipa&keyword=%s";
  const std::wstring tail = L"&pi=abc%3D&mac=00";
  // "%f" gives six decimals, so 6.0 / 7.0 becomes 0.857143 and -2.25 becomes -2.250000; the values
  // cover zero, rounding and a sign.
  for (double price : {0.0, 1.5, 6.0 / 7.0, -2.25}) {
    SCOPED_TRACE(price);
    ScopedSetting host(L"Host.Store.B", kPlain.host);
    const std::wstring format =
        BuildWebUrl(WebHostKind::Store, WebHostFamily::B, path) + L"&lan=zh";
    const std::string narrow = CCodeOperation::UnicodeToUTF_8(format);
    char buf[2048];
    ASSERT_GT(sprintf_s(buf, narrow.c_str(), 1110011, "5.0.1.2", 77, price, "a%20b", "1.0",
                        "http://i/x.png", "com.a", "", "k%25"),
              0);
    // The tail is joined to buf only after printf has run, since its "%3D" would otherwise start a
    // conversion. The empty summary value leaves "&f_summary=&secure=SAFE".
    EXPECT_EQ(FormatWebUrlUtf8(WebHostKind::Store, WebHostFamily::B, path,
                               {1110011, L"5.0.1.2", 77, price, L"a%20b", L"1.0",
                                L"http://i/x.png", L"com.a", L"", L"k%25"},
                               {{L"lan", L"zh"}}, tail),
              std::string(buf) + CCodeOperation::UnicodeToUTF_8(tail));
  }
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the returned pointer
  // refers to.
  const std::string saved = old ? old : "C";
  // Null means the locale is not installed, and the check is then skipped. German uses a decimal
  // comma, so a locale-bound "%f" would give "1,500000".
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_EQ(FillUrlTemplate(L"price=%f", {1.5}), L"price=1.500000");
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

// Must-install page, main-host form: the tail is the last "%s" value and
// "&lan=" follows it; wide printf rules.
TEST_F(UrlTemplateTest, MustInstallAddressCarriesTheTailBeforeTheLanguage) {
  const std::wstring path =
      L"app/service/do?act=checkpcsuitepop&IsOldUser=%s&IsGreaterWeek=%s&savecookie=1&%s";
  // Starts with its own "&" although the template ends in "&%s", so the address holds "&&imei=".
  // Both signs are kept.
  const std::wstring tail = L"&imei=35%2B&pi=x";
  {
    ScopedSetting host(L"Host.Main.A", kPlain.host);
    const std::wstring format =
        BuildWebUrl(WebHostKind::Main, WebHostFamily::A, path) + L"&lan=" + kPlain.lan;
    wchar_t buf[4096];
    ASSERT_GT(swprintf_s(buf, format.c_str(), L"true", L"false", tail.c_str()), 0);
    EXPECT_EQ(FormatWebUrl(WebHostKind::Main, WebHostFamily::A, path,
                           {L"true", L"false", tail}, {{L"lan", kPlain.lan}}),
              buf);
  }
  // Only the host and the language vary here, because this address takes no project id.
  for (const Settings& s : kWithPercent) {
    ScopedSetting host(L"Host.Main.A", s.host);
    EXPECT_EQ(FormatWebUrl(WebHostKind::Main, WebHostFamily::A, path,
                           {L"true", L"false", tail}, {{L"lan", s.lan}}),
              L"http://" + s.host +
                  L"/app/service/do?act=checkpcsuitepop&IsOldUser=true&IsGreaterWeek=false"
                  L"&savecookie=1&&imei=35%2B&pi=x&lan=" +
                  s.lan);
  }
}

// Device record and navigation addresses as the wide 1024-character format
// gave them, and with no cut where that format cut.
TEST_F(UrlTemplateTest, WideFormattedAddressesMatchAndAreNeverCut) {
  const std::wstring path =
      L"/controller.ashx?Action=getphonedevice&sn=%s&datatype=xml&checkcode=%s&now=%s";
  ScopedSetting host(L"Host.DeviceRecord.B", kPlain.host);
  const std::wstring format =
      BuildWebUrl(WebHostKind::DeviceRecord, WebHostFamily::B, path) + L"&lan=zh";
  EXPECT_EQ(FormatWebUrl(WebHostKind::DeviceRecord, WebHostFamily::B, path,
                         {L"C39", L"ab12", L"2026-12-26 10:00:00"}, {{L"lan", L"zh"}}),
            FormatW(format.c_str(), L"C39", L"ab12", L"2026-12-26 10:00:00"));

  // Far beyond 1024 characters, so a cut at that length would show in the size and in the missing
  // end.
  const std::wstring longSn(3000, L'S');
  const std::wstring url = FormatWebUrl(WebHostKind::DeviceRecord, WebHostFamily::B, path,
                                        {longSn, L"c", L"n"}, {{L"lan", L"zh"}});
  // The three "%s" take up 6 characters of the format; the 3000-character value and two values of
  // one character replace them.
  EXPECT_EQ(url.size(), format.size() - 6 + longSn.size() + 2);
  EXPECT_EQ(url.substr(url.size() - 7), L"&lan=zh");

  // Family A navigation: main host + "/nav" + path.
  ScopedSetting main(L"Host.Main.A", L"m.test");
  EXPECT_EQ(FormatWebUrl(WebHostKind::Navigation, WebHostFamily::A,
                         L"/download.aspx?id=appsync&fwversion=%s&Model=%s", {L"9.3", L"iPhone8,1"},
                         {{L"lan", L"en"}}),
            L"http://m.test/nav/download.aspx?id=appsync&fwversion=9.3&Model=iPhone8,1&lan=en");
}

TEST(UrlTemplateFillTest, ConversionsTakeValuesInOrder) {
  // The rules, by example: "%S" acts like "%s"; a number is converted to suit its conversion, so
  // 2.9 under "%d" gives 2 and 7 under "%f" gives 7.000000. A conversion with no value left gives
  // nothing, and surplus values are dropped. "%x", "%u" and a lone "%" at the end are copied as
  // they stand.
  const struct {
    const wchar_t* tmpl;
    std::vector<UrlValue> values;
    const wchar_t* out;
  } cases[] = {
      {L"a=%d&b=%s&c=%S", {-5, L"x", L"y"}, L"a=-5&b=x&c=y"},
      {L"n=%d", {3000000000LL}, L"n=3000000000"},
      {L"r=%d", {2.9}, L"r=2"},
      {L"f=%f", {7}, L"f=7.000000"},
      {L"s=%s", {12}, L"s=12"},
      {L"p=%%&q=%d", {1}, L"p=%&q=1"},
      {L"missing=%s&%d", {L"only"}, L"missing=only&"},
      {L"extra=%s", {L"a", L"b"}, L"extra=a"},
      {L"other=%x%u%", {1}, L"other=%x%u%"},
      {L"v=%s", {L"%s%n%d"}, L"v=%s%n%d"},
      {L"none", {}, L"none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(c.tmpl));
    EXPECT_EQ(FillUrlTemplate(c.tmpl, c.values), c.out);
  }
}

}  // namespace
