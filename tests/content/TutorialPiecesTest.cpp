// The tutorial and guide pieces that need no service: the addresses, the
// template's first-use build, the answer reader, the guide decision and the
// local page paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "content/GuideInfoThreads.h"
#include "content/LocalGuidePages.h"
#include "content/TutorialUrls.h"
#include "framework/CConfig.h"
#include "support/ScopedSetting.h"
#include "web/WebHosts.h"

using ostrel_test::ScopedSetting;

namespace {

// Fixed host names let the tests compare whole addresses. Two settings are enough: family A's
// navigation address is made from its main host plus "/nav", and family B has a navigation host of
// its own.
class TutorialUrlsTest : public ::testing::Test {
 protected:
  ScopedSetting mainA{L"Host.Main.A", L"main-a.test"};
  ScopedSetting navB{L"Host.Navigation.B", L"nav-b.test"};
};

// The blanks in "brands = " are still plain here; they become %20 only when the request is sent.
// Brand, model and firmware are not part of the connect address yet, which is why it ends right
// after K2device_.
TEST_F(TutorialUrlsTest, FamilyByLanguage) {
  struct Case {
    std::wstring language, connect;
  };
  const std::vector<Case> cases = {
      {L"zh", L"http://nav-b.test/controller.ashx?action=GetTutorial&lan=zh&brands = K2device_"},
      {L"ZH", L"http://main-a.test/nav/controller.ashx?action=GetTutorial&lan=ZH&brands = K2device_"},
      {L"zh-CN",
       L"http://main-a.test/nav/controller.ashx?action=GetTutorial&lan=zh-CN&brands = K2device_"},
      {L"en", L"http://main-a.test/nav/controller.ashx?action=GetTutorial&lan=en&brands = K2device_"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildConnectTutorialUrl(c.language), c.connect);
  EXPECT_EQ(BuildUsbDebugTutorialUrl(L"zh"),
            L"http://nav-b.test/controller.ashx?action=gettutorial&brand=K2usb1&lan=zh"
            L"&model=&fwversion=");
  // The values contain %s and %d on purpose. Fill must insert them as plain text and not treat
  // them as format marks.
  EXPECT_EQ(BuildTutorialUrlTemplate(L"en").Fill(L"b%s", L"m%d", L"7.0"),
            L"http://main-a.test/nav/controller.ashx?action=gettutorial&brand=b%s&model=m%d"
            L"&fwversion=7.0&lan=en");
}

TEST_F(TutorialUrlsTest, TemplateIsBuiltOnFirstUseAndKeepsItsLanguage) {
  CConfig* config = CConfig::GetInstance();
  // This fixture has no module host, so the test puts the shared language back by hand.
  const std::wstring before = config->language;
  // Another test in the same process may have built the template already, and then the "zh" set
  // below would come too late.
  TutorialUrlTemplate::ResetForTest();
  config->language = L"zh";
  const std::wstring first = TutorialUrlTemplate::Get().Fill(L"b", L"m", L"f");
  config->language = L"en";
  EXPECT_EQ(TutorialUrlTemplate::Get().Fill(L"b", L"m", L"f"), first);
  EXPECT_EQ(first, L"http://nav-b.test/controller.ashx?action=gettutorial&brand=b&model=m"
                   L"&fwversion=f&lan=zh");
  // The cached template names nav-b.test, which is valid only while this fixture's settings last,
  // so it must not outlive the test.
  TutorialUrlTemplate::ResetForTest();
  config->language = before;
}

TEST(TutorialAnswerReader, CodeAndUrlWhateverTheirCase) {
  struct Case {
    const char* name;
    std::string answer;
    int code;
    std::string url;
  };
  // A result of -1 means that no code was found, whereas a code present as text gives 0 and not
  // its digits, as "1" shows. A number too large for an int, 1e300, ends at 2147483647 instead of
  // overflowing. Only keys at the top level of an object count: a URL inside another object and a
  // Code inside an array are both passed over. A url that is not text stays empty.
  const std::vector<Case> cases = {
      {"both", R"({"Code":0,"url":"http://g/1"})", 0, "http://g/1"},
      {"lower code", R"({"code":3,"URL":"http://g/2"})", 3, "http://g/2"},
      {"code text", R"({"Code":"1","url":5})", 0, ""},
      {"code huge", R"({"Code":1e300})", 2147483647, ""},
      {"url object", R"({"url":{"URL":"x"}})", -1, ""},
      {"not json", "<html>404</html>", -1, ""},
      {"empty", "", -1, ""},
      {"array", R"([{"Code":1}])", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TutorialAnswer out;
    ParseTutorialAnswer(c.answer, out);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.url, c.url);
  }
}

// DecideGuide works from its arguments alone, so these rows need no server. An empty device id
// rules a guide out even for firmware 6.0. Platform 1 does not look at the maker, which is empty
// in those rows, and platform 2 needs a guide without having a name for it.
TEST(GuideDecisionTable, PlatformFirmwareAndMaker) {
  struct Case {
    const wchar_t* device;
    int platform, guideType;
    const wchar_t* maker;
    const wchar_t* fw;
    bool flag;
    bool needs;
    std::string name;
  };
  const std::vector<Case> cases = {
      {L"d", 1, 0, L"", L"6.1.3", false, true, "K2tutorial_ios2"},
      {L"d", 1, 1, L"", L"6.1.3", false, true, "K2tutorial_ios1"},
      {L"d", 1, 2, L"", L"5.0", false, true, "K2tutorial_ios3"},
      {L"d", 1, 5, L"", L"6.0", false, true, ""},
      {L"d", 1, 0, L"", L"10.2", false, false, ""},  // compared as versions
      {L"d", 1, 0, L"", L"7", false, false, ""},
      {L"d", 1, 0, L"", L"7.0", false, false, ""},
      {L"d", 1, 0, L"", L"8.1", false, false, ""},
      {L"d", 0, 0, L"Xiaomi", L"4.4", true, true, "K2tutorial_tag3"},
      {L"d", 0, 0, L"Xiaomi", L"4.4", false, true, "K2tutorial_tag7"},
      {L"d", 0, 0, L"HTC", L"4.4", true, true, "K2tutorial_tag4"},
      {L"d", 0, 0, L"HTC", L"4.4", false, true, "K2tutorial_tag8"},
      {L"d", 0, 0, L"xiaomi", L"4.4", true, false, ""},
      {L"d", 2, 0, L"Xiaomi", L"4.4", true, true, ""},
      {L"", 1, 0, L"", L"6.0", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(std::wstring(c.maker) + L" " + c.fw));
    const GuideDecision d = DecideGuide(c.device, c.platform, c.guideType, c.maker, c.fw, c.flag);
    // Both fields are checked because an empty name is ambiguous: it goes with "no guide" for
    // "xiaomi" and with "guide needed" for platform 2.
    EXPECT_EQ(d.needsGuide, c.needs);
    EXPECT_EQ(d.tutorialName, c.name);
  }
}

// The text up to the first dot is taken, or the whole text when there is no dot, so "10" stays
// "10". With nothing in front, 7 is the default. The install permission request never gets that
// default for an empty firmware, since it stops before asking.
TEST(AllowInstallGuide, MajorVersion) {
  struct Case {
    std::wstring fw, major;
  };
  const std::vector<Case> cases = {
      {L"7.1.2", L"7"}, {L"9.3", L"9"}, {L"", L"7"}, {L".5", L"7"}, {L"10", L"10"}};
  for (const Case& c : cases) EXPECT_EQ(AllowInstallMajorVersion(c.fw), c.major);
}

TEST(LocalGuidePages, SixPathsUnderTheExecutablesFolder) {
  // A known starting value shows that a refused type leaves the output alone as well as returning
  // false.
  std::string path = "unchanged";
  EXPECT_FALSE(LocalGuidePagePath(6, path));
  EXPECT_FALSE(LocalGuidePagePath(-1, path));
  EXPECT_EQ(path, "unchanged");
  // The position in this list is the page type, so the order matters. Types 3 and 4 share a folder
  // and differ only in the file.
  const std::vector<std::string> pages = {
      "IOSAddressICloud\\70up.html",      "IOSPhoto\\70up.html",
      "IOSAppleIDAuthorize\\index.shtml", "AndroidNoOpenSouce\\index.shtml",
      "AndroidNoOpenSouce\\index2.shtml", "IOSNotAllowInstallGuid\\index.html"};
  for (int type = 0; type < 6; ++type) {
    ASSERT_TRUE(LocalGuidePagePath(type, path));
    const std::string suffix = "Resource\\WebHtmlCache\\" + pages[static_cast<size_t>(type)];
    // Strictly longer, so that the index of the character before the suffix cannot wrap below
    // zero.
    ASSERT_GT(path.size(), suffix.size());
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
    // The path mixes separators: the folder part ends in a forward slash and the page part uses
    // backslashes.
    EXPECT_EQ(path[path.size() - suffix.size() - 1], '/');  // right after the folder's separator
    EXPECT_EQ(path.find("test_content"), std::string::npos);  // the executable's name is cut
  }
}

}  // namespace
