// Tutorial addresses, guide tutorials, local guide pages and the minimum
// iTunes check through the test host. The tutorial service is a loopback
// fixture: family A's navigation host is its main host + "/nav".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "content/GuideMsg.h"
#include "content/ItunesMiniVerMsg.h"
#include "content/TutorialMsg.h"
#include "content/TutorialUrls.h"
#include "framework/CConfig.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "support/HostAnswer.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

constexpr char kNavA[] = "/nav/controller.ashx";  // family A navigation, and the "/nav" main-host paths
constexpr char kNavB[] = "/controller.ashx";      // family B navigation host

// Status 200 goes with whatever body is given, so a case served through here that fails must fail
// on its text and not on its status.
LoopbackServer::Reply Json(const std::string& body) { return LoopbackServer::Reply::Page(200, body); }

// The address template is cached outside this object and would carry one test's language and hosts
// into the next, so the fixture clears it on both sides of a test. The host member is built before
// the constructor body and destroyed after the destructor body, so both resets happen while the
// host exists.
class TutorialTest : public ::testing::Test {
 protected:
  TutorialTest() { TutorialUrlTemplate::ResetForTest(); }
  ~TutorialTest() override {
    // Workers end before the reset. One still running could use the template afterwards and leave
    // it built for the next test.
    host.WaitForWorkers();
    TutorialUrlTemplate::ResetForTest();
  }

  // Here n counts from one over the whole test, not per request: the window keeps earlier answers,
  // so the third request of a loop passes 3 and reads index 2. The result is null when the nth
  // answer does not come in time, so callers test it before use. The object stays with the window
  // and is not deleted here.
  template <class Answer>
  Answer* Nth(size_t n) {
    if (!host.window.WaitForType<Answer>(n)) return nullptr;
    return host.window.All<Answer>().at(n - 1);
  }

  // The number 42 and the text "c" mean nothing to the service. They are there to show that the
  // answer brings back the caller's own values. The request stays alive until the answer has been
  // waited for.
  ResponseConnectModelTutorialMsg* AskConnect(size_t n, const std::wstring& brand = L"HTC",
                                              const std::wstring& model = L"One",
                                              const std::wstring& fw = L"4.4") {
    RequestConnectModelTutorialMsg request;
    request.brand = brand;
    request.model = model;
    request.fwVersion = fw;
    request.number = 42;
    request.callerText = L"c";
    request.Send();
    auto* answer = Nth<ResponseConnectModelTutorialMsg>(n);
    if (answer != nullptr) {
      EXPECT_EQ(answer->number, 42);
      EXPECT_EQ(answer->callerText, L"c");
    }
    return answer;
  }

  // This request goes by GetData, which writes a task id into the request before it returns, so
  // the answer can be matched to it. An id is expected even when no guide is needed and nothing is
  // fetched.
  ResponseGuidInfo* AskGuide(size_t n, int platform, int guideType, const std::wstring& maker,
                             const std::wstring& fw, bool flag = false,
                             const std::wstring& deviceId = L"dev") {
    RequestGuidInfo request;
    request.deviceId = deviceId;
    request.platform = platform;
    request.guideType = guideType;
    request.manufacturer = maker;
    request.fwVersion = fw;
    request.guideFlag = flag;
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    auto* answer = Nth<ResponseGuidInfo>(n);
    if (answer != nullptr) {
      EXPECT_EQ(answer->taskId, request.taskId);
    }
    return answer;
  }

  ModuleHost host;
};

// Of the four languages only the exact text "zh" selects family B; "ZH" and "zh-CN" go to family A
// and appear in lan= unchanged. The blanks around the equals sign of "brands = " reach the server
// as %20, while the plus in "One+X" is sent as it stands. For the first case the target is
// /controller.ashx?action=GetTutorial&lan=zh&brands%20=%20K2device_HTC&model=One+X&fwversion=4.4.
TEST_F(TutorialTest, ConnectAddressKeepsItsBlanksAndRawValuesInEveryFamily) {
  struct Case {
    std::wstring language;
    bool familyB;
    std::string lan;
  };
  const std::vector<Case> cases = {
      {L"zh", true, "zh"}, {L"ZH", false, "ZH"}, {L"zh-CN", false, "zh-CN"}, {L"en", false, "en"}};
  // The two families give different addresses, so the url in the answer already tells which one
  // was asked.
  host.familyA.Serve(kNavA, Json(R"({"url":"http://t/a"})"));
  host.familyB.Serve(kNavB, Json(R"({"url":"http://t/b"})"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.lan);
    CConfig::GetInstance()->language = c.language;
    // Clearing both logs makes the count of one below belong to this case alone. The window is not
    // cleared, hence i + 1 in the next call.
    host.familyA.clearRequests();
    host.familyB.clearRequests();
    auto* answer = AskConnect(i + 1, L"HTC", L"One+X", L"4.4");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->url, c.familyB ? L"http://t/b" : L"http://t/a");
    LoopbackServer& server = c.familyB ? host.familyB : host.familyA;
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target,
              std::string(c.familyB ? kNavB : kNavA) + "?action=GetTutorial&lan=" + c.lan +
                  "&brands%20=%20K2device_HTC&model=One+X&fwversion=4.4");
  }
}

// The configured language is left alone here, and other tests that leave it alone see lan=en.
// Reaching family B with lan=zh therefore shows that the language field of the request decides
// both the host and the query.
TEST_F(TutorialTest, UsbRequestUsesItsOwnLanguage) {
  host.familyB.Serve(kNavB, Json(R"({"url":"http://t/usb"})"));
  RequestUSBTutorialMsg request;
  request.brand = L"Xiaomi";
  request.model = L"MI";
  request.fwVersion = L"5.0";
  request.number = 7;
  request.callerText = L"u";
  request.language = L"zh";
  request.Send();
  auto* answer = Nth<ResponseUSBTutorialMsg>(1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->url, L"http://t/usb");
  EXPECT_EQ(answer->number, 7);
  EXPECT_EQ(answer->callerText, L"u");
  ASSERT_EQ(host.familyB.requestCount(), 1u);
  EXPECT_EQ(host.familyA.requestCount(), 0u);
  EXPECT_EQ(host.familyB.requests()[0].query,
            "action=GetTutorial&lan=zh&brands%20=%20K2device_Xiaomi&model=MI&fwversion=5.0");
}

// A failed fetch or an unusable reply still produces an answer, with an empty url, so a caller
// waiting for its tutorial is not left hanging.
TEST_F(TutorialTest, AnswersGiveTheAddressOrNothingInTime) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  LoopbackServer::Reply stalled = Json(R"({"url":"late"})");
  stalled.fault = LoopbackServer::Fault::Stall;
  // The server would stay silent for up to 5 seconds, longer than the 4 seconds allowed below. The
  // stall case passes only if the client gives up by itself, which the 300 ms setting lets it do
  // early.
  stalled.stallLimit = std::chrono::milliseconds(5000);
  // The key matches in upper case too, and a number is not turned into text. The status plays no
  // part: a 404 page whose body holds a url yields that url.
  const std::vector<std::tuple<const char*, LoopbackServer::Reply, std::wstring>> cases = {
      {"string url", Json(R"({"url":"http://t/1"})"), L"http://t/1"},
      {"upper-case key", Json(R"({"URL":"http://t/2"})"), L"http://t/2"},
      {"numeric url", Json(R"({"url":12})"), L""},
      {"not json", Json("<html>hi</html>"), L""},
      {"empty", Json(""), L""},
      {"404 page", LoopbackServer::Reply::Page(404, R"({"url":"http://t/404"})"), L"http://t/404"},
      {"stall", stalled, L""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::get<0>(cases[i]));
    host.familyA.Serve(kNavA, std::get<1>(cases[i]));
    const auto start = std::chrono::steady_clock::now();
    auto* answer = AskConnect(i + 1);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->url, std::get<2>(cases[i]));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

// The three escaped bytes are one character in UTF-8. The answer must hold it as the single wide
// character compared at the end, not as three.
TEST_F(TutorialTest, DebugAddressByFlagAndItsUtf8Answer) {
  host.familyA.Serve(kNavA, Json("{\"url\":\"http://t/\xe5\x9b\xbe\"}"));
  // The second request is sent without waiting for the first, so the two may reach the server in
  // either order.
  for (bool flag : {false, true}) {
    RequestGetDebugURL request;
    request.debugFlag = flag;
    request.Send();
  }
  ASSERT_TRUE(host.window.WaitForType<ReponseGetDebugURL>(2));
  ASSERT_TRUE(host.WaitForWorkers());
  std::vector<std::string> targets;
  for (const auto& r : host.familyA.requests()) targets.push_back(r.target);
  // Sorting removes the dependence on arrival order. '&' comes before 'K', so the address with the
  // empty brand is expected first.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "/nav/controller.ashx?action=gettutorial&brand=&model=&fwversion=&lan=en",
                         "/nav/controller.ashx?action=gettutorial&brand=K2usb1&lan=en&model=&fwversion=",
                     }));
  for (auto* answer : host.window.All<ReponseGetDebugURL>()) EXPECT_EQ(answer->url, L"http://t/图");
}

TEST_F(TutorialTest, GuideDecisionsAndTheirQueries) {
  struct Case {
    const char* name;
    int platform, guideType;
    std::wstring maker, fw;
    bool flag;
    std::wstring deviceId;
    // An empty string is not the same as "-": the request is still made, with nothing after
    // brand=.
    std::string brand;  // "-": no request
  };
  // On platform 1 the rows below firmware 7 need a guide, and guideType picks its name. Type 5 has
  // no name but is asked for all the same. "10.2" would come before "7" as text, so that row shows
  // the parts are compared as numbers. On platform 0 the maker must match in case, which is why
  // "xiaomi" gets no guide although "Xiaomi" does.
  const std::vector<Case> cases = {
      {"ios 6.1.3", 1, 0, L"Apple", L"6.1.3", false, L"dev", "K2tutorial_ios2"},
      {"ios type 1", 1, 1, L"Apple", L"6.0", false, L"dev", "K2tutorial_ios1"},
      {"ios type 2", 1, 2, L"Apple", L"5.1", false, L"dev", "K2tutorial_ios3"},
      {"ios type 5", 1, 5, L"Apple", L"6.0", false, L"dev", ""},
      {"ios 10.2", 1, 0, L"Apple", L"10.2", false, L"dev", "-"},
      {"ios 7", 1, 0, L"Apple", L"7", false, L"dev", "-"},
      {"ios 7.0", 1, 0, L"Apple", L"7.0", false, L"dev", "-"},
      {"ios 8.1", 1, 0, L"Apple", L"8.1", false, L"dev", "-"},
      {"xiaomi flag", 0, 0, L"Xiaomi", L"4.4", true, L"dev", "K2tutorial_tag3"},
      {"xiaomi", 0, 0, L"Xiaomi", L"4.4", false, L"dev", "K2tutorial_tag7"},
      {"htc flag", 0, 0, L"HTC", L"4.4", true, L"dev", "K2tutorial_tag4"},
      {"htc", 0, 0, L"HTC", L"4.4", false, L"dev", "K2tutorial_tag8"},
      {"lower-case maker", 0, 0, L"xiaomi", L"4.4", true, L"dev", "-"},
      {"platform 2", 2, 0, L"Nokia", L"1.0", false, L"dev", ""},
      {"no device id", 1, 0, L"Apple", L"6.0", false, L"", "-"},
  };
  // The code 3 differs from the -1 of an answer without a fetch, so finding it shows that the
  // reply was read.
  host.familyA.Serve(kNavA, Json(R"({"Code":3,"url":"http://g/x"})"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    host.familyA.clearRequests();
    auto* answer = AskGuide(i + 1, c.platform, c.guideType, c.maker, c.fw, c.flag, c.deviceId);
    ASSERT_NE(answer, nullptr);
    // An answer alone does not prove that no request follows it. The zero count below means
    // something only once the workers have ended.
    ASSERT_TRUE(host.WaitForWorkers());
    if (c.brand == "-") {
      EXPECT_EQ(host.familyA.requestCount(), 0u);
      EXPECT_FALSE(answer->needsGuide);
      EXPECT_EQ(answer->code, -1);
      EXPECT_TRUE(answer->url.empty());
      continue;
    }
    EXPECT_TRUE(answer->needsGuide);
    EXPECT_EQ(answer->code, 3);
    EXPECT_EQ(answer->url, "http://g/x");
    ASSERT_EQ(host.familyA.requestCount(), 1u);
    // The decided name goes into brand= and the maker into model=. "ios type 1" gives
    // brand=K2tutorial_ios1&model=Apple&fwversion=6.0&lan=en.
    EXPECT_EQ(host.familyA.requests()[0].target,
              "/nav/controller.ashx?action=gettutorial&brand=" + c.brand +
                  "&model=" + CCodeOperation::UnicodeToUTF_8(c.maker) +
                  "&fwversion=" + CCodeOperation::UnicodeToUTF_8(c.fw) + "&lan=en");
  }
}

// The first request builds the template with lan=en and family A's host. Switching the
// configuration to "zh" afterwards changes neither, so the second target equals the first and
// family B hears nothing. This relies on the fixture's reset, without which the first use could
// have been in an earlier test.
TEST_F(TutorialTest, GuideTemplateKeepsTheLanguageOfItsFirstUse) {
  host.familyA.Serve(kNavA, Json(R"({"Code":0})"));
  ASSERT_NE(AskGuide(1, 1, 0, L"Apple", L"6.0"), nullptr);
  CConfig::GetInstance()->language = L"zh";
  auto* later = AskGuide(2, 1, 0, L"Apple", L"6.0");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->code, 0);
  EXPECT_EQ(host.familyB.requestCount(), 0u);
  ASSERT_EQ(host.familyA.requestCount(), 2u);
  EXPECT_EQ(host.familyA.requests()[1].target, host.familyA.requests()[0].target);
}

TEST_F(TutorialTest, InstallPermissionGuideAsksForTheMajorVersion) {
  struct Case {
    std::wstring fw;
    std::string major;  // empty: no request
    bool needsGuide;
  };
  // The major version is the text before the first dot with blanks trimmed, so " 9.3 " asks for 9.
  // With nothing before the dot, as in ".5", 7 is asked for. An empty firmware stops before any
  // request. In these rows a guide is needed for 9 and 10 but not for 7.
  const std::vector<Case> cases = {{L"7.1.2", "7", false},
                                   {L" 9.3 ", "9", true},
                                   {L"", "", false},
                                   {L".5", "7", false},
                                   {L"10", "10", true}};
  host.familyA.Serve(kNavA, Json(R"({"code":1,"url":"http://g/allow"})"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.major);
    host.familyA.clearRequests();
    ReuqestiOSAllowInstallMsg request;
    request.fwVersion = c.fw;
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    auto* answer = Nth<ResponseiOSAllowInstallMsg>(i + 1);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->taskId, request.taskId);
    // This flag comes from the firmware and not from the reply: "7.1.2" is answered with
    // needsGuide false and still carries the code and url that were fetched.
    EXPECT_EQ(answer->needsGuide, c.needsGuide);
    ASSERT_TRUE(host.WaitForWorkers());
    if (c.major.empty()) {
      EXPECT_EQ(host.familyA.requestCount(), 0u);
      EXPECT_EQ(answer->code, -1);
      continue;
    }
    EXPECT_EQ(answer->code, 1);
    EXPECT_EQ(answer->url, "http://g/allow");
    ASSERT_EQ(host.familyA.requestCount(), 1u);
    // Unlike the guide address above, this one ends in project=0 and has no lan= part, so the
    // language shows only in which host is asked.
    EXPECT_EQ(host.familyA.requests()[0].target,
              "/nav/controller.ashx?action=gettutorial&brand=ios_allowapp&model=default&fwversion=" +
                  c.major + "&project=0");
  }
}

// Language "zh" moves the request to family B's host but keeps the "/nav" path. The navigation
// address of that family, used by the connect tutorial, has no such prefix, so the two must not be
// merged.
TEST_F(TutorialTest, InstallPermissionGuideKeepsNavOnTheFamilyBMainHost) {
  CConfig::GetInstance()->language = L"zh";
  host.familyB.Serve(kNavA, Json(R"({"code":0,"url":"u"})"));
  ReuqestiOSAllowInstallMsg request;
  request.fwVersion = L"8.0";
  request.GetData();
  auto* answer = Nth<ResponseiOSAllowInstallMsg>(1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->url, "u");
  ASSERT_EQ(host.familyB.requestCount(), 1u);
  EXPECT_EQ(host.familyB.requests()[0].path, kNavA);
}

// Types 0 to 5 have a page. Values on either side, 6 and -1, leave pagePath and taskId as the
// caller set them.
TEST_F(TutorialTest, LocalPagePathsAnsweredInPlace) {
  for (int type : {0, 1, 2, 3, 4, 5}) {
    RequestGetGuidDeaultUrl request;
    request.pageType = type;
    request.GetData();
    EXPECT_NE(request.pagePath.find("Resource\\WebHtmlCache\\"), std::string::npos) << type;
  }
  RequestGetGuidDeaultUrl five;
  five.pageType = 5;
  five.GetData();
  const std::string tail = "Resource\\WebHtmlCache\\IOSNotAllowInstallGuid\\index.html";
  ASSERT_GE(five.pagePath.size(), tail.size());
  // Only the end is compared, because the front depends on the folder the test program runs from.
  EXPECT_EQ(five.pagePath.substr(five.pagePath.size() - tail.size()), tail);
  for (int type : {6, -1}) {
    RequestGetGuidDeaultUrl other;
    other.pageType = type;
    other.pagePath = "kept";
    other.GetData();
    EXPECT_EQ(other.pagePath, "kept");
    EXPECT_EQ(other.taskId, 0);
  }
  // The path is written into the request itself, so no message may reach the window.
  EXPECT_EQ(host.window.Count(), 0u);
}

// The check starts from a device notice instead of a request, and it answers only when an update
// is needed. Silence is thus the expected result for several cases.
TEST_F(TutorialTest, ItunesMinimumCheck) {
  struct Case {
    const char* name;
    int selector;
    std::wstring fw;
    std::string web;        // the service's answer
    std::wstring hostMin;   // what the host fills
    std::wstring installed;
    bool asksWeb;
    bool answers;
  };
  const std::vector<Case> cases = {
      {"web minimum", 1, L"7.0.1", R"({"code":0,"url":"12.1.0.0"})", L"", L"12.0.1.26", true, true},
      {"built-in minimum", 1, L"8.0", R"({"code":1,"url":"1.0"})", L"", L"12.1.3.6", true, true},
      {"host minimum", 1, L"8.0", "not json", L"11.0", L"10.5", true, true},
      {"code as text", 1, L"8.0", R"({"code":"0","url":"1.0"})", L"", L"12.1.3.6", true, true},
      {"no code", 1, L"8.0", R"({"url":"99.0"})", L"", L"12.2.0.0", true, false},
      {"equal", 1, L"8.0", R"({"Code":0,"url":"12.1.0.0"})", L"", L"12.1.0.0", true, false},
      {"no itunes", 1, L"8.0", R"({"code":0,"url":"12.1.0.0"})", L"", L"", true, false},
      {"firmware 7.0", 1, L"7.0", R"({"code":0,"url":"99"})", L"", L"1.0", false, false},
      {"selector 0", 0, L"9.0", R"({"code":0,"url":"99"})", L"", L"1.0", false, false},
  };
  // The lambda holds this by reference, so one handler serves the whole loop and fills in the
  // value of the current case.
  std::wstring hostMin;
  ostrel_test::HostAnswer<RequestItunesMiniVerReqMsg> hostAnswer(
      [&hostMin](RequestItunesMiniVerReqMsg& m) { m.miniVersion = hostMin; });
  // A running total, because the window keeps the answers of earlier cases.
  size_t answers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostMin = c.hostMin;
    ScopedSetting installed(L"Desktop.ItunesVersion", c.installed);
    host.familyA.Serve(kNavA, Json(c.web));
    host.familyA.clearRequests();
    ResponseDeviceBaseInfoMsg notice;
    notice.deviceId = L"dev";
    notice.checkSelector = c.selector;
    notice.fwVersion = c.fw;
    notice.Send();
    // A silent case gives no message to wait for, so the end of the workers is the sign that the
    // check is over.
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.familyA.requestCount(), c.asksWeb ? 1u : 0u);
    if (c.asksWeb) {
      EXPECT_EQ(host.familyA.requests()[0].target,
                "/nav/controller.ashx?action=gettutorial&brand=itunes_mini_ver&model=default"
                "&fwversion=default&project=0");
    }
    if (c.answers) ++answers;
    ASSERT_EQ(host.window.CountOf<ResponseItunesMiniVerReqMsg>(), answers);
    if (c.answers) {
      // The newest answer is the last one; those before it belong to earlier cases.
      auto* answer = host.window.All<ResponseItunesMiniVerReqMsg>().back();
      EXPECT_EQ(answer->deviceId, L"dev");
      EXPECT_TRUE(answer->needUpdate);
      EXPECT_EQ(answer->itunesVersion, c.installed);
      EXPECT_EQ(answer->taskId, 0);
    }
  }
}

}  // namespace
