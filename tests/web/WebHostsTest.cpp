/*
 * Checks how a host kind, a host family and the configured language turn into a URL. The tests
 * write host settings through SetSetting and the language through the CConfig singleton, then
 * compare what BuildWebUrl and its helpers return with literal text. Both stores outlive a single
 * test, so the fixture puts them back in TearDown. JoinUrlParams depends on neither of them, so
 * its table runs without the fixture.
 */
#include "web/WebHosts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/CConfig.h"
#include "support/ScopedSetting.h"
#include "win32/Settings.h"

namespace {

// The loops below visit just the kinds listed here, so a new kind stays untested until it is
// added, and adding it also changes the number of keys that the defaults test expects.
constexpr WebHostKind kAllKinds[] = {
    WebHostKind::Main,    WebHostKind::Store,        WebHostKind::Navigation,
    WebHostKind::Suggestion, WebHostKind::Search,    WebHostKind::SecondSearch,
    WebHostKind::Picture, WebHostKind::Update,       WebHostKind::DeviceRecord,
    WebHostKind::AddonUpdate, WebHostKind::WhiteList, WebHostKind::SerialNumberSite,
};

// Restores the settings store and the configured language after each test.
class WebHostsTest : public ::testing::Test {
 protected:
  void SetUp() override { savedLanguage_ = CConfig::GetInstance()->language; }
  void TearDown() override {
    settings_.Restore();
    CConfig::GetInstance()->language = savedLanguage_;
  }

  // Points every host setting at its own name, as a test points them at the
  // loopback service.
  void SetAllHosts() {
    for (WebHostKind k : kAllKinds) {
      for (WebHostFamily f : {WebHostFamily::A, WebHostFamily::B}) {
        const std::wstring key = WebHostSettingKey(k, f);
        // An empty key means the host has no setting of its own, so there is nothing to write.
        // substr(5) drops the leading "Host.", so Host.Main.A receives the value Main.A.test:81.
        if (!key.empty()) ostrel_platform::SetSetting(key, key.substr(5) + L".test:81");
      }
    }
  }

 private:
  ostrel_test::SettingsSnapshot settings_;
  std::wstring savedLanguage_;
};

TEST_F(WebHostsTest, FamilyRule) {
  struct Row {
    const wchar_t* language;
    WebHostFamily family;
  };
  // Only the exact lower-case "zh" selects family B. Another case, a region suffix, a trailing
  // blank, a mere prefix and the empty language all give family A.
  const Row rows[] = {
      {L"zh", WebHostFamily::B},  {L"", WebHostFamily::A},     {L"ZH", WebHostFamily::A},
      {L"Zh", WebHostFamily::A},  {L"zh-CN", WebHostFamily::A}, {L"zh ", WebHostFamily::A},
      {L"en", WebHostFamily::A},  {L"z", WebHostFamily::A},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "language \"" << r.language << "\"");
    EXPECT_EQ(HostFamilyForLanguage(r.language), r.family);
    // The language must be set before the next two calls, because both take the family from the
    // configuration instead of from an argument.
    CConfig::GetInstance()->language = r.language;
    EXPECT_EQ(ConfiguredHostFamily(), r.family);
    EXPECT_EQ(BuildWebUrl(WebHostKind::Store, L"/x"),
              BuildWebUrl(WebHostKind::Store, r.family, L"/x"));
  }
}

TEST_F(WebHostsTest, DefaultsAreReservedNamesAndKeysAreDistinct) {
  std::map<std::wstring, int> keys;
  for (WebHostKind k : kAllKinds) {
    for (WebHostFamily f : {WebHostFamily::A, WebHostFamily::B}) {
      const std::wstring host = WebHostName(k, f);
      // The .invalid ending is reserved and never resolves, so a host left without a setting
      // cannot reach a real server.
      EXPECT_NE(host.find(L".invalid"), std::wstring::npos) << host;
      const std::wstring key = WebHostSettingKey(k, f);
      // Counts how many pairs of kind and family share a key. A key used by one pair ends at 1,
      // the serial-number site's at 2.
      if (!key.empty()) ++keys[key];
    }
  }
  // 11 kinds with two families, less the derived navigation A, plus the
  // serial-number site's single key counted for both families.
  EXPECT_EQ(keys.size(), 10u * 2 + 1 + 1);
  // This lookup has to follow the size check, since operator[] would insert a key that is absent
  // and so change the count.
  EXPECT_EQ(keys[L"Host.SerialNumberSite"], 2);
  EXPECT_EQ(WebHostName(WebHostKind::Main, WebHostFamily::A), L"main-a.invalid");
  EXPECT_EQ(WebHostSettingKey(WebHostKind::Main, WebHostFamily::A), L"Host.Main.A");
}

TEST_F(WebHostsTest, EveryKindBuildsFromItsSetting) {
  SetAllHosts();
  for (WebHostKind k : kAllKinds) {
    for (WebHostFamily f : {WebHostFamily::A, WebHostFamily::B}) {
      // Navigation in family A is built from the main host plus "/nav", so the formula below does
      // not hold for it. NavigationFamilyAIsMainHostWithNav covers it.
      if (k == WebHostKind::Navigation && f == WebHostFamily::A) continue;
      const std::wstring key = WebHostSettingKey(k, f);
      EXPECT_EQ(BuildWebUrl(k, f, L"/p?q=1"), L"http://" + key.substr(5) + L".test:81/p?q=1");
    }
  }
  EXPECT_EQ(BuildWebUrl(WebHostKind::SerialNumberSite, WebHostFamily::A, L"/s"),
            BuildWebUrl(WebHostKind::SerialNumberSite, WebHostFamily::B, L"/s"));
}

TEST_F(WebHostsTest, NavigationFamilyAIsMainHostWithNav) {
  // Each setting gets its own port, so the port in the result shows which setting was used.
  ostrel_platform::SetSetting(L"Host.Main.A", L"127.0.0.1:8080");
  ostrel_platform::SetSetting(L"Host.Main.B", L"127.0.0.1:8081");
  ostrel_platform::SetSetting(L"Host.Navigation.B", L"127.0.0.1:8082");
  const std::wstring path = L"/controller.ashx?action=GetTutorial";
  EXPECT_EQ(BuildWebUrl(WebHostKind::Navigation, WebHostFamily::A, path),
            L"http://127.0.0.1:8080/nav/controller.ashx?action=GetTutorial");
  EXPECT_EQ(BuildWebUrl(WebHostKind::Navigation, WebHostFamily::B, path),
            L"http://127.0.0.1:8082/controller.ashx?action=GetTutorial");
  // The "/nav" endpoints of the main host keep their prefix in both families.
  EXPECT_EQ(BuildWebUrl(WebHostKind::Main, WebHostFamily::B, L"/nav/controller.ashx"),
            L"http://127.0.0.1:8081/nav/controller.ashx");
}

TEST_F(WebHostsTest, FamilyBOnlyEndpointsIgnoreTheLanguage) {
  SetAllHosts();
  for (const wchar_t* lang : {L"en", L"", L"zh"}) {
    CConfig::GetInstance()->language = lang;
    // No family is passed here. Under "en" and the empty language the family would be A, yet the
    // URL must still name the B host.
    EXPECT_EQ(BuildWebUrl(WebHostKind::Main, kHotRecommendedPath),
              L"http://Main.B.test:81/protocol/gethotrecommended");
    // Even a family A given explicitly is overridden for this path.
    EXPECT_EQ(BuildWebUrl(WebHostKind::Main, WebHostFamily::A, kRecommendSoftsAndActivityPath),
              L"http://Main.B.test:81/protocol/GetRecommendSoftsAndActivity");
  }
  // Same words on another kind, another case, or another main path: the
  // family asked for.
  EXPECT_EQ(BuildWebUrl(WebHostKind::Store, WebHostFamily::A, kHotRecommendedPath),
            L"http://Store.A.test:81/protocol/gethotrecommended");
  // The endpoint is matched with its exact case, so this spelling counts as an ordinary path and
  // keeps family A.
  EXPECT_EQ(BuildWebUrl(WebHostKind::Main, WebHostFamily::A, L"/protocol/GetHotRecommended"),
            L"http://Main.A.test:81/protocol/GetHotRecommended");
  EXPECT_EQ(BuildWebUrl(WebHostKind::Main, WebHostFamily::A, L"/protocol/GetRankSofts"),
            L"http://Main.A.test:81/protocol/GetRankSofts");
  // The query is left out of the match, so parameters after the path do not hide the endpoint.
  EXPECT_TRUE(IsFamilyBOnlyEndpoint(WebHostKind::Main, L"/protocol/gethotrecommended?&a=1"));
}

TEST_F(WebHostsTest, ExactlyOneSlashBetweenHostAndPath) {
  // The setting ends in a slash. "/a" brings a second one, which must be dropped, while "app/x"
  // brings none and relies on the one in the setting.
  ostrel_platform::SetSetting(L"Host.Store.A", L"127.0.0.1:9/");
  EXPECT_EQ(BuildWebUrl(WebHostKind::Store, WebHostFamily::A, L"/a"), L"http://127.0.0.1:9/a");
  EXPECT_EQ(BuildWebUrl(WebHostKind::Store, WebHostFamily::A, L"app/x"), L"http://127.0.0.1:9/app/x");
  EXPECT_EQ(BuildWebUrlUtf8(WebHostKind::Store, WebHostFamily::A, L"/a"), "http://127.0.0.1:9/a");
}

TEST(JoinUrlParams, Table) {
  struct Row {
    std::vector<std::wstring> keys, values;
    std::wstring joined;
  };
  // Each pair is appended as "&key=value" with nothing escaped, so "a&b" stays as it is. When the
  // lists differ in length the shorter one decides: keys a, b, c with the single value 1 give
  // "&a=1".
  const Row rows[] = {
      {{L"lan", L"proj"}, {L"en", L"7"}, L"&lan=en&proj=7"},
      {{L"lan", L"q"}, {L"a&b", L"x y"}, L"&lan=a&b&q=x y"},
      {{L"lan"}, {L""}, L"&lan="},
      {{}, {}, L""},
      {{L"a", L"b", L"c"}, {L"1"}, L"&a=1"},
      {{L"a"}, {L"1", L"2"}, L"&a=1"},
  };
  for (const Row& r : rows) EXPECT_EQ(JoinUrlParams(r.keys, r.values), r.joined);
}

}  // namespace
