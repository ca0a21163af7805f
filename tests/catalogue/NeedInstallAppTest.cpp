// The must-install page decision: the decision over the service's answer as
// data, and the worker end to end through the test host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/LoadNeedInstallAppThread.h"
#include "catalogue/NeedInstallAppMsg.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "web/NetInfoHeler.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// The title expected when the answer yields none, whether the parameter is absent, empty or hidden
// behind a longer name.
constexpr wchar_t kDefaultTitle[] = L"\u8d44\u6e90\u63a8\u8350";  // 资源推荐

// Each answer goes through NeedInstallPage and then DecideNeedInstall, as plain data without a
// server. The tab and title numbers do not match up: tab 1 takes title1, tab 2 takes title3 and
// tab 3 takes title2. When no tab is chosen, the plain title is used.
TEST(NeedInstallDecision, AnswersToPageTabAndTitle) {
  struct Case {
    const char* name;
    std::string answer;
    bool isUserSetting;
    std::vector<std::wstring> actNames;
    bool show;
    int tab;
    std::wstring title;
    std::wstring actname;
  };
  // Tab 3 needs an activity name that is not in actNames. With x already known, the decision falls
  // through to tab 2 if the answer has it, and otherwise shows nothing. A parameter is looked up
  // by the first part that begins with its key, so tab10 hides a later tab1 and title1 hides a
  // later title. With the user's setting on, no case here shows a page.
  const Case cases[] = {
      {"tab 1", "http://p/?tab1=true&title1=First&title=Plain", false, {}, true, 1, L"first", L""},
      {"tab 1 under the user's setting", "http://p/?title=Plain&tab1=true&title1=First", true, {},
       false, 0, L"plain", L""},
      // "title1" is the first part that begins with "title".
      {"title behind title1", "http://p/?tab1=true&title1=First&title=Plain", true, {}, false, 0,
       kDefaultTitle, L""},
      {"user's setting, no title", "http://p/?tab1=true&title1=First", true, {}, false, 0,
       kDefaultTitle, L""},
      {"new activity: tab 3", "http://p/?tab3=true&actname=x&title2=b", false, {L"y"}, true, 3,
       L"b", L"x"},
      {"known activity with tab 2", "http://p/?tab3=true&actname=x&title2=b&tab2=true&title3=c",
       false, {L"x"}, true, 2, L"c", L"x"},
      {"known activity without tab 2", "http://p/?tab3=true&actname=x&title2=b", false, {L"x"},
       false, 0, kDefaultTitle, L"x"},
      {"tab 3 without an activity name", "http://p/?tab3=true&tab2=true&title3=c", false, {}, true,
       2, L"c", L""},
      {"tab 2", "http://p/?tab2=true&title3=c&title2=b", false, {}, true, 2, L"c", L""},
      {"tab 2 under the user's setting", "http://p/?tab2=true&title3=c", true, {}, false, 0,
       kDefaultTitle, L""},
      {"only the first part beginning with the key", "http://p/?tab10=true&tab1=true&title1=a",
       false, {}, false, 0, kDefaultTitle, L""},
      {"a value with a second '='", "http://p/?title=c&tab1=true&title1=a=b", false, {}, true, 1,
       L"c", L""},
      {"decoded title", "http://p/?tab2=true&title3=%E8%B5%84%E6%BA%90", false, {}, true, 2,
       L"\u8d44\u6e90", L""},
      {"value trimmed of \\r\\n", "http://p/?title1=abc\r\n&tab1=true", false, {}, true, 1, L"abc",
       L""},
      {"no query", "http://p/page", false, {}, false, 0, kDefaultTitle, L""},
      {"upper case", "HTTP://P/?TAB1=TRUE&TITLE1=ABC", false, {}, true, 1, L"abc", L""},
      {"tab 1 not exactly true", "http://p/?tab1=yes&title=t", false, {}, false, 0, L"t", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The conversion lowers the whole answer, which is why TAB1=TRUE still matches and why titles
    // are expected in lower case.
    const std::wstring page = NeedInstallPage(c.answer);
    const NeedInstallDecision d = DecideNeedInstall(page, c.isUserSetting, c.actNames);
    EXPECT_EQ(d.show, c.show);
    EXPECT_EQ(d.tab, c.tab);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.actname, c.actname);
    // The page keeps the full address with its query, still encoded. Just the single values are
    // decoded and trimmed.
    EXPECT_EQ(d.page, CCodeOperation::StringToWstring(CStrOperation::toLower(c.answer)));
  }
}

// Tests the lookup on its own, where a missing parameter and an empty one both give an empty text.
TEST(NeedInstallDecision, ParameterReader) {
  struct Case {
    const wchar_t* url;
    const wchar_t* key;
    const wchar_t* value;
  };
  // Parts begin after the first '?' and are split at '&'. In "x=1?a=2&a=3" the second '?' belongs
  // to the value of x, so a is 3. Spaces are trimmed before decoding: " %20b " becomes "%20b" and
  // then " b", with the decoded space kept.
  const Case cases[] = {
      {L"  http://p/?a=1&b=2  ", L"b", L"2"},
      {L"http://p/?a=1", L"c", L""},
      {L"http://p/a=1", L"a", L""},
      {L"http://p/?a=", L"a", L""},
      {L"http://p/?a", L"a", L""},
      {L"http://p/?x=1?a=2&a=3", L"a", L"3"},
      {L"http://p/?a= %20b ", L"a", L" b"},
      {L"http://p/?a=%u4e50", L"a", L"\u4e50"},
      {L"http://p/?&&a=1", L"a", L"1"},
  };
  for (const Case& c : cases) {
    // The trace needs narrow text, so the wide address is converted first.
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(c.url));
    EXPECT_EQ(ReadNeedInstallParam(c.url, c.key), c.value);
  }
}

// The firmware version follows the device type: 4.4.2 for type 0, 7.1.2 for any other. The
// jailbreak state is set separately because it decides which host an iOS device asks.
SimulatedDeviceProperties Device(const wchar_t* id, int type, int jailbroken) {
  SimulatedDeviceProperties p;
  p.deviceId = id;
  p.deviceType = type;
  p.firmwareVersion = type == 0 ? L"4.4.2" : L"7.1.2";
  p.jailBreakedState = jailbroken;
  return p;
}

// The two ids must reach the server joined as "a|b". The known activity is "old", so an answer
// that names another one counts as new.
RequestNeedInstallAppMsg Ask(const std::wstring& deviceId) {
  RequestNeedInstallAppMsg r;
  r.deviceId = deviceId;
  r.ids = {L"a", L"b"};
  r.actNames = {L"old"};
  r.IsOldUser = true;
  r.IsGreaterWeek = false;
  return r;
}

// Leads to tab 3, because the activity "new" is not among the known names of Ask. The title comes
// from title2 and is lowered to "two".
constexpr char kAnswer[] = "http://page/?tab3=true&actname=new&title2=Two";

// Runs the whole way from request to window message for three kinds of device. The answer is the
// same each time, so the cases differ in the host, the path and the query.
TEST(NeedInstallApp, RequestsByDeviceKind) {
  struct Case {
    const char* name;
    SimulatedDeviceProperties device;
    bool store;
    // The text ends with the start of the device tail. The main host's query has two '&' in front
    // of "device=" and the store's has one, and the comparison below is exact about this.
    const char* before;  // the query up to the tail
    EnumPhoneOS os;
  };
  const Case cases[] = {
      {"Android: main host", Device(L"android-1", 0, 0), false,
       "act=checkpcsuitepop&IsOldUser=true&IsGreaterWeek=false&savecookie=1&&device=",
       EnumPhoneOS_Android},
      {"jailbroken iOS: main host", Device(L"ios-jb", 1, 1), false,
       "act=checkpcsuitepop&IsOldUser=true&IsGreaterWeek=false&savecookie=1&&device=",
       EnumPhoneOS_iOS},
      {"iOS not jailbroken: store host", Device(L"ios-1", 1, 0), true,
       "act=checkpcsuitepop&IsOldUser=true&IsGreaterWeek=false&savecookie=1&device=",
       EnumPhoneOS_iOS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    LoopbackServer store;
    // Points the store host at the local server for this case. Locals are destroyed in reverse
    // order, so the setting is put back before that server goes away.
    ScopedSetting storeHost(WebHostSettingKey(WebHostKind::Store, WebHostFamily::A),
                            CCodeOperation::UTF_8ToUnicode(store.hostPort()));
    ModuleHost::Connect(c.device);
    LoopbackServer& server = c.store ? store : host.familyA;
    const char* path = c.store ? "/controller.ashx" : "/app/service/do";
    server.Serve(path, LoopbackServer::Reply::Page(200, kAnswer));

    RequestNeedInstallAppMsg request = Ask(c.device.deviceId);
    request.GetData();
    ASSERT_NE(request.answerTaskId, 0);
    ASSERT_TRUE(host.window.WaitForType<ResponeNeedInstallAppMsg>(1));
    // The answer alone does not prove that the worker has ended. Waiting here lets the exact
    // request count below cover its whole run.
    ASSERT_TRUE(host.WaitForWorkers());

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, path);
    EXPECT_EQ(requests[0].body, "Ids=a|b");
    // The expected tail is computed by the same call for the same device, so the test does not
    // depend on the values inside it.
    const std::wstring tail =
        NetInfoHeler::GetInstance()->GetGlobalParam(c.device.deviceId, c.os, false);
    const std::string query = requests[0].query;
    EXPECT_EQ(query.rfind(c.before, 0), 0u) << query;
    // The tail brings its own "&device=", so that piece is cut from the prefix before the two are
    // joined. For the main host this leaves "savecookie=1&" plus "&device=...", which gives the
    // double '&'.
    EXPECT_EQ(query, std::string(c.before).substr(0, std::string(c.before).size() -
                                                         std::string("&device=").size()) +
                         CCodeOperation::UnicodeToUTF_8(tail) + "&lan=en");

    auto* answer = host.window.All<ResponeNeedInstallAppMsg>().at(0);
    EXPECT_EQ(answer->deviceId, c.device.deviceId);
    // The id that GetData left on the request comes back in the answer, so a caller can match the
    // two.
    EXPECT_EQ(answer->workerTaskId, request.answerTaskId);
    EXPECT_TRUE(answer->show);
    EXPECT_EQ(answer->tab, 3);
    EXPECT_EQ(answer->title, L"two");
    EXPECT_EQ(answer->actname, L"new");
    EXPECT_EQ(answer->url, L"http://page/?tab3=true&actname=new&title2=two");
  }
}

TEST(NeedInstallApp, RegisteredDeviceSendsItsRecord) {
  ModuleHost host;
  ModuleHost::Connect(Device(L"android-2", 0, 0));
  DeviceInfoForOstrel info;
  info.deviceId = L"android-2";
  info.platform = 0;
  // With a record registered for the device, the query tail starts with "platform=" where the
  // tests above expect "device=".
  NetInfoHeler::GetInstance()->InitData(L"android-2", info);
  host.familyA.Serve("/app/service/do", LoopbackServer::Reply::Page(200, kAnswer));
  RequestNeedInstallAppMsg request = Ask(L"android-2");
  request.GetData();
  ASSERT_TRUE(host.window.WaitForType<ResponeNeedInstallAppMsg>(1));
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.rfind(
                "act=checkpcsuitepop&IsOldUser=true&IsGreaterWeek=false&savecookie=1&&platform=",
                0),
            0u)
      << requests[0].query;
  // The language still comes last, after the longer tail.
  EXPECT_TRUE(requests[0].query.ends_with("&lan=en")) << requests[0].query;
}

// A long answer is logged twice as the service's two lines say, each with
// its length and no more than its first 4 KiB; the page goes to the host whole.
TEST(NeedInstallApp, LongAnswerIsLoggedAsAnExcerpt) {
  ModuleHost host;
  ModuleHost::Connect(Device(L"android-1", 0, 0));
  std::string answer = std::string(kAnswer) + "&pad=";
  answer += std::string(64 * 1024 - answer.size(), 'x');
  host.familyA.Serve("/app/service/do", LoopbackServer::Reply::Page(200, answer));
  RequestNeedInstallAppMsg request = Ask(L"android-1");
  request.GetData();
  ASSERT_TRUE(host.window.WaitForType<ResponeNeedInstallAppMsg>(1));
  EXPECT_EQ(host.window.All<ResponeNeedInstallAppMsg>().at(0)->url.size(), answer.size());
  ASSERT_TRUE(host.WaitForWorkers());
  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  for (const char* label : {"\xE8\xA3\x85\xE6\x9C\xBA\xE5\xBF\x85\xE5\xA4\x87",  // 装机必备
                            "webResultString"}) {
    SCOPED_TRACE(label);
    const size_t at = log.find(label);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 500);
    const size_t end = log.find('\n', at);
    EXPECT_NE(log.substr(at, end - at).find("(65536 bytes, first 4096 shown) http://page/"),
              std::string::npos);
    EXPECT_LT(end - at, 4096u + 100);
  }
  EXPECT_LT(log.size(), 16u * 1024);
}

TEST(NeedInstallApp, NoAnswerWithoutAPage) {
  struct Case {
    const char* name;
    bool connect;
    LoopbackServer::Reply reply;
  };
  // A reply that stops before any of its body is sent, so the worker has to give up by its own
  // timeout.
  LoopbackServer::Reply stall = LoopbackServer::Reply::Stalled(kAnswer, 0);
  const Case cases[] = {
      {"empty answer", true, LoopbackServer::Reply::Page(200, "")},
      {"unknown device", false, LoopbackServer::Reply::Page(200, kAnswer)},
      {"stalled service", true, stall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    // Shortens the stall timeout to 300 ms so that the stalled case ends soon. It is in force for
    // the other cases too, which answer at once.
    ScopedSetting quickStall(L"Net.StallTimeoutMs", L"300");
    if (c.connect) ModuleHost::Connect(Device(L"android-1", 0, 0));
    host.familyA.Serve("/app/service/do", c.reply);
    RequestNeedInstallAppMsg request = Ask(L"android-1");
    request.GetData();
    ASSERT_NE(request.answerTaskId, 0);
    // No message is expected, so there is none to wait for. The end of the workers is the point
    // after which an empty window means something.
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.Count(), 0u);
    // An unknown device must not reach the server at all. In the other two cases the request was
    // made and the answer gave no page.
    EXPECT_EQ(host.familyA.requestCount(), c.connect ? 1u : 0u);
  }
}

}  // namespace
