// Recommendations for an installed application through the test host: the
// launch (one worker per identifier), the list address built for an iOS
// device or taken from the request, the item messages and icons, and the
// final answer in every case.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "catalogue/RecommendSoftMsg.h"
#include "common/CCodeOperation.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::Gate;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Follows a recommendation request for one installed application from launch to final answer. The
// worker builds the list address itself for an iOS device or takes it from the request, then posts
// a header, one message per application and later icon updates, and ends with a single result
// message. Tests register replies and connect a device, call GetData and wait for the workers
// before counting messages. The result says whether the work ran through, not whether a list was
// obtained: bad lists still count as success.
constexpr char kSoftListPath[] = "/xmlcontroller.ashx";
constexpr char kStorePath[] = "/controller.ashx";
constexpr char kListPath[] = "/list";

// With the default iTunes id of 0 the installed application carries no usable id, so the worker
// has to ask the service for one.
SimulatedDeviceProperties Iphone(const std::wstring& resolution = L"640*1136", long long itunesId = 0) {
  SimulatedDeviceProperties p;
  p.deviceId = L"ios-1";
  p.deviceType = 1;
  p.firmwareVersion = L"7.1.2";
  p.modelName = L"iPhone 5s";
  p.resolution = resolution;
  p.apps = {{L"com.x.app", L"X", 0, itunesId, L"", L""}};
  return p;
}

SimulatedDeviceProperties Android() {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.firmwareVersion = L"4.4.2";
  return p;
}

RequestRecommendSoftMsg Request(const std::wstring& deviceId, const std::wstring& url,
                                const ModuleHost& host, const std::wstring& language = L"en") {
  RequestRecommendSoftMsg r;
  r.deviceId = deviceId;
  r.identifier = L"com.x.app";
  // The path names a file, not a folder; the icons land in an "Icons" folder beside it, here
  // base/Icons.
  r.basePath = host.data.file(std::wstring(L"base/app.dat"));
  r.url = url;
  r.language = language;
  r.projectId = L"P";
  return r;
}

std::wstring ListUrl(const ModuleHost& host, const std::string& query) {
  return CCodeOperation::UTF_8ToUnicode(host.familyA.url(std::string(kListPath) + query));
}

std::string Element(const std::string& title, const std::string& identifier,
                    const std::string& iconUrl) {
  // The values are pasted into the JSON without escaping, so they must not contain quotes or
  // backslashes. Every element carries the same codes, 12 and 7, in its download URL.
  return R"({"id":"1","title":")" + title + R"(","identifier":")" + identifier +
         R"(","iconurl":")" + iconUrl + R"(","downloadurl":"http://d/?safetyTipsCodes=12,7&p=1"})";
}

ResponseRecommendSoftMsg* Final(ModuleHost& host) {
  auto all = host.window.All<ResponseRecommendSoftMsg>();
  // Null for none and also for more than one, so each use of this helper also checks that the
  // final answer was not sent twice.
  return all.size() == 1 ? all[0] : nullptr;
}

TEST(RecommendSoft, IosWithoutUrlLooksUpButFetchesNothing) {
  ModuleHost host;
  // Maps the identifier to the id 77, the number that turns up as itunesid when the address is
  // built.
  host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, "<fileinfo><soft>77|com.x.app</soft></fileinfo>"));
  ModuleHost::Connect(Iphone());
  RequestRecommendSoftMsg request = Request(L"ios-1", L"", host);
  request.GetData();
  EXPECT_NE(0, request.answerTaskId);
  ASSERT_TRUE(host.WaitForWorkers());
  const auto requests = host.familyA.requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  // The lookup sends the identifier with a closing semicolon, even for a single one.
  EXPECT_EQ("com.x.app;", requests[0].body);
  ASSERT_EQ(1u, host.window.Count());
  ResponseRecommendSoftMsg* final = Final(host);
  ASSERT_NE(nullptr, final);
  // Without a URL in the request the work stops after the lookup, and that counts as success: the
  // window gets just the final answer, with no header.
  EXPECT_TRUE(final->success);
  EXPECT_EQ(request.answerTaskId, final->workerTaskId);
  EXPECT_EQ(L"com.x.app", final->identifier);
  EXPECT_EQ(L"ios-1", final->deviceId);
}

TEST(RecommendSoft, IosBuiltAddress) {
  // The resolution is passed on only when both sides of the asterisk are present, as "640,1136";
  // otherwise the value is left empty. The device's own id 55 is used directly, while 0 and
  // 5000000000, which does not fit in 32 bits, fall back to the looked-up 77.
  struct Case {
    std::wstring resolution;
    long long itunesId;
    std::string expected;
  } cases[] = {
      {L"640*1136", 0, "itunesid=77&K2ver=3.2.1.0&platform=iPhone&fw=7.1.2&resolution=640,1136"},
      {L"*1136", 55, "itunesid=55&K2ver=3.2.1.0&platform=iPhone&fw=7.1.2&resolution="},
      {L"6401136", 5000000000LL, "itunesid=77&K2ver=3.2.1.0&platform=iPhone&fw=7.1.2&resolution="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ModuleHost host;
    host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, "<fileinfo><soft>77|com.x.app</soft></fileinfo>"));
    host.familyA.Serve(kStorePath, LoopbackServer::Reply::Page(200, R"({"Result":{"Soft":[]}})"));
    ModuleHost::Connect(Iphone(c.resolution, c.itunesId));
    // The URL only has to be non-empty on iOS; its text is not used, because the address is built
    // from the device and the request.
    Request(L"ios-1", L"http://ignored.invalid/x", host).GetData();
    ASSERT_TRUE(host.WaitForWorkers());
    std::string target;
    // The id lookup goes to the same server, so the list request has to be picked out by its path.
    for (const auto& r : host.familyA.requests()) {
      if (r.path == kStorePath) target = r.target;
    }
    // The whole target is compared, so both the order of the parameters and the %20 in the model
    // name are fixed.
    EXPECT_EQ(
        "/controller.ashx?act=getreccommendsoftsbyidentifer&isrecommend=0&datatype=json"
        "&lan=en&country=in&isK2ipa=1&" + c.expected + "&jb=0&mobileType=iPhone%205s",
        target);
    ASSERT_NE(nullptr, Final(host));
    EXPECT_TRUE(Final(host)->success);
  }
}

TEST(RecommendSoft, RequestUrlCarriesTheLanguage) {
  // An existing language parameter is found whatever its case and replaced where it stands, in
  // lower case, with the rest of the query kept in order. If there is none, it is added at the
  // end.
  struct Case {
    std::string query;
    std::string sent;
  } cases[] = {
      {"?a=1&LAN=en&x=1", "?a=1&lan=zh&x=1"},
      {"?a=1&lan=fr", "?a=1&lan=zh"},
      {"?a=1", "?a=1&lan=zh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ModuleHost host;
    host.familyA.Serve(kListPath, LoopbackServer::Reply::Page(200, R"({"Code":"0","Soft":[]})"));
    ModuleHost::Connect(Android());
    Request(L"android-1", ListUrl(host, c.query), host, L"zh").GetData();
    ASSERT_TRUE(host.WaitForWorkers());
    const auto requests = host.familyA.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ(std::string(kListPath) + c.sent, requests[0].target);
    EXPECT_EQ(2u, host.window.Count());  // the header and the final answer
  }
}

TEST(RecommendSoft, FailureCodeSendsOnlyTheFinalAnswer) {
  ModuleHost host;
  host.familyA.Serve(kListPath, LoopbackServer::Reply::Page(
                                    200, R"({"Code":"1","Soft":[)" + Element("T", "a", "") + "]}"));
  ModuleHost::Connect(Android());
  Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_EQ(1u, host.window.Count());
  ASSERT_NE(nullptr, Final(host));
  EXPECT_TRUE(Final(host)->success);
}

TEST(RecommendSoft, IconsOnDiskMissingAndNeverArriving) {
  ModuleHost host;
  std::atomic<int> neverAsked{0};
  host.familyA.Serve("/icon/b.png", LoopbackServer::Reply::Page(200, "PNG-B"));
  host.familyA.Serve("/icon/c.png", [&](const LoopbackServer::Request&) {
    ++neverAsked;
    // The third icon never arrives, which brings out the retries and what is announced after them.
    return LoopbackServer::Reply::Page(404, "none");
  });
  const std::string icon = host.familyA.url("/icon/");
  host.familyA.Serve(kListPath,
                     LoopbackServer::Reply::Page(
                         200, R"({"Soft":[)" + Element("TitleA", "a.a", icon + "a.png") + "," +
                                  Element("TitleB", "b.b", icon + "b.png") + "," +
                                  Element("TitleC", "c.c", icon + "c.png") + "]}"));
  // Puts the first icon in place before the request. The file name is 32 hexadecimal digits
  // followed directly by the identifier, here "a.a", and the extension; any other name would not
  // be found and would cause a download.
  ASSERT_TRUE(host.data.write("base/Icons/8af8d6d8257b62f34ff551796317af0aa.a.png", "PNG-A"));
  ModuleHost::Connect(Android());
  RequestRecommendSoftMsg request = Request(L"android-1", ListUrl(host, "?a=1"), host);
  request.GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  auto items = host.window.All<ResponseInsertRecommendSoftMsg>();
  // One header, three applications and two icon updates. The first application needs no update
  // because its icon was already on disk.
  ASSERT_EQ(6u, items.size());
  EXPECT_EQ(L"com.x.app", items[0]->identifier);  // the header
  EXPECT_TRUE(items[0]->title.empty());
  std::vector<std::wstring> order;
  // Starts at 1 to leave out the header. All applications are announced before any icon update, so
  // the list can be shown without waiting for downloads.
  for (size_t i = 1; i < items.size(); ++i) order.push_back(items[i]->identifier);
  EXPECT_EQ((std::vector<std::wstring>{L"a.a", L"b.b", L"c.c", L"b.b", L"c.c"}), order);
  EXPECT_FALSE(items[1]->iconPath.empty());
  EXPECT_FALSE(items[1]->isIconUpdate);
  EXPECT_TRUE(items[2]->iconPath.empty());
  EXPECT_TRUE(items[3]->iconPath.empty());
  EXPECT_TRUE(items[4]->isIconUpdate && items[5]->isIconUpdate);
  EXPECT_EQ(L"PNG-B", CCodeOperation::UTF_8ToUnicode(
                          host.data.read("base/Icons/e63322dc49983a37522680693487f190b.b.png")));
  EXPECT_FALSE(items[5]->iconPath.empty());  // set although the file is missing
  // A missing icon is requested four times before the worker gives up, and its update message is
  // sent all the same.
  EXPECT_EQ(4, neverAsked.load());
  EXPECT_EQ((std::vector<std::wstring>{L"12", L"7"}), items[1]->safetyTipsCodes);
  // The header, the items and the updates all carry the number the request received, which ties
  // them to one launch.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(request.answerTaskId, items[i]->workerTaskId);
  ASSERT_NE(nullptr, Final(host));
  EXPECT_TRUE(Final(host)->success);
}

TEST(RecommendSoft, IdentifierCannotLeaveTheIconFolder) {
  ModuleHost host;
  host.familyA.Serve("/icon/e.png", LoopbackServer::Reply::Page(200, "PNG-E"));
  host.familyA.Serve(kListPath, LoopbackServer::Reply::Page(
                                    200, R"({"Soft":[)" +
                                             Element("Esc", "../../x", host.familyA.url("/icon/e.png")) +
                                             "]}"));
  ModuleHost::Connect(Android());
  Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  // Two levels above base/Icons is the root of the test data, where the icon would land if the
  // identifier's parent steps were followed.
  EXPECT_FALSE(host.data.exists("x.png"));
  EXPECT_FALSE(host.data.exists("91f4253ca587ca8ac4e63b9ceb351f5d../../x.png"));
  // Each slash in the identifier becomes an underscore, so "../../x" ends up as ".._.._x" inside
  // one plain file name.
  EXPECT_EQ("PNG-E", host.data.read("base/Icons/91f4253ca587ca8ac4e63b9ceb351f5d.._.._x.png"));
}

// A name the check still refuses after cleaning: sent once, without an
// icon, and nothing is downloaded for it.
TEST(RecommendSoft, RefusedIconNameIsSentOnceWithoutIcon) {
  ModuleHost host;
  std::atomic<int> asked{0};
  host.familyA.Serve("/icon/r.png", [&](const LoopbackServer::Request&) {
    ++asked;
    return LoopbackServer::Reply::Page(200, "PNG-R");
  });
  host.familyA.Serve(kListPath, LoopbackServer::Reply::Page(
                                    200, R"({"Soft":[)" +
                                             Element("R", "a\u0085b", host.familyA.url("/icon/r.png")) +
                                             "]}"));
  ModuleHost::Connect(Android());
  Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  auto items = host.window.All<ResponseInsertRecommendSoftMsg>();
  // No third message follows: without an accepted file name there is no icon update to wait for.
  ASSERT_EQ(2u, items.size());  // the header and the application
  EXPECT_EQ(L"a\u0085b", items[1]->identifier);
  EXPECT_TRUE(items[1]->iconPath.empty());
  EXPECT_EQ(0, asked.load());
  ASSERT_NE(nullptr, Final(host));
  EXPECT_TRUE(Final(host)->success);
}

TEST(RecommendSoft, FailuresAnswerFalse) {
  {
    ModuleHost host;
    // No device is connected at all, yet a final answer comes. An unknown device gives a failure
    // here rather than silence.
    Request(L"nobody", L"", host).GetData();
    ASSERT_TRUE(host.WaitForWorkers());
    ASSERT_EQ(1u, host.window.Count());
    ASSERT_NE(nullptr, Final(host));
    EXPECT_FALSE(Final(host)->success);
  }
  {
    ModuleHost host;
    SimulatedDeviceProperties failing = Iphone();
    // The device is known but its calls fail. Trouble with the device answers false, while trouble
    // with the list service answers true.
    failing.failCalls = true;
    ModuleHost::Connect(failing);
    Request(L"ios-1", L"", host).GetData();
    ASSERT_TRUE(host.WaitForWorkers());
    ASSERT_NE(nullptr, Final(host));
    EXPECT_FALSE(Final(host)->success);
  }
}

TEST(RecommendSoft, SkipWhileRunningAndStop) {
  ModuleHost host;
  Gate gate;
  host.familyA.Serve(kListPath, [&gate](const LoopbackServer::Request&) {
    // Holds the first worker inside its download, so the second request is certain to find it
    // still running.
    gate.Wait();
    return LoopbackServer::Reply::Page(200, R"({"Soft":[{"title":"T","identifier":"a"}]})");
  });
  ModuleHost::Connect(Android());
  RequestRecommendSoftMsg first = Request(L"android-1", ListUrl(host, "?a=1"), host);
  first.GetData();
  // Without this wait the second request could come before the first worker had reached the
  // service.
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  RequestRecommendSoftMsg second = Request(L"android-1", ListUrl(host, "?a=1"), host);
  second.GetData();
  // The second request joins the running worker and receives its number instead of starting
  // another, so only one list request and one final answer follow.
  EXPECT_EQ(first.answerTaskId, second.answerTaskId);
  // The stop is asked for by the worker's name, which contains the identifier. It comes before the
  // gate opens, so the worker finds it already set when the reply arrives.
  Singleton::GetThreadManager()->ExitThread("LoadRecommendSoftThread-com.x.app");
  gate.Open();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(1u, host.familyA.requestCount());
  ASSERT_EQ(1u, host.window.Count());
  ASSERT_NE(nullptr, Final(host));
  // A stopped worker still sends its final answer, but with success false and without the header
  // or the application it had just received.
  EXPECT_FALSE(Final(host)->success);
  EXPECT_EQ(first.answerTaskId, Final(host)->workerTaskId);
}

}  // namespace

namespace {

// Hostile list answers: no item, and the final answer in time.
TEST(RecommendSoft, HostileAnswers) {
  // Builds valid JSON with 200000 empty objects in the part beside the list. The list itself is
  // empty, so the single message expected for this case is the header.
  std::string huge = R"({"CurrentSoft":[)";
  for (int i = 0; i < 200000; ++i) huge += i ? ",{}" : "{}";
  huge += R"(],"Soft":[]})";
  auto stalled = LoopbackServer::Reply::Stalled(R"({"Soft":[{"title":"T"}]})", 5);
  stalled.stallLimit = std::chrono::milliseconds(5000);
  auto truncated = LoopbackServer::Reply::CutShort(R"({"Soft":[{"title":"T"}]})", 12);
  // The garbage reply is built with an explicit length because it starts with a zero byte, which
  // would otherwise end the text at once. In the first four cases no header is sent either.
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
    size_t items;
  } cases[] = {
      {"stalled", stalled, 0},
      {"truncated", truncated, 0},
      {"page", LoopbackServer::Reply::Page(500, "<html>500</html>"), 0},
      {"garbage", LoopbackServer::Reply::Page(200, std::string("\0\xfe{", 3)), 0},
      {"huge array", LoopbackServer::Reply::Page(200, huge), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    // The client gives up after 300 ms without data, well before the stalled service lets go after
    // 5000 ms. It is set before the request so that the worker runs with it.
    ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
    host.familyA.Serve(kListPath, c.reply);
    ModuleHost::Connect(Android());
    Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
    // Waits for the answer first, then for the workers to end, so the counts below can no longer
    // change.
    ASSERT_TRUE(host.window.WaitForType<ResponseRecommendSoftMsg>(1));
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(c.items, host.window.CountOf<ResponseInsertRecommendSoftMsg>());
    ASSERT_NE(nullptr, Final(host));
    EXPECT_TRUE(Final(host)->success);
  }
}

}  // namespace

// ---- the icon budget of one answer ---------------------------------------------------

namespace {

// `n` applications with icons of their own names, all at one address.
std::string ListWithIcons(size_t n, const std::string& iconUrl) {
  std::string list = R"({"Soft":[)";
  for (size_t i = 0; i < n; ++i)
    list += (i ? "," : "") + Element("T" + std::to_string(i), "id" + std::to_string(i), iconUrl);
  return list + "]}";
}

size_t IconResends(const ModuleHost& host) {
  size_t n = 0;
  for (auto* m : host.window.All<ResponseInsertRecommendSoftMsg>()) n += m->isIconUpdate;
  return n;
}

TEST(RecommendSoftIcons, DownloadsPastTheCapAreNotMadeAndCountAsMissing) {
  ModuleHost host;
  ScopedSetting cap(L"Icons.MaxDownloadsPerAnswer", L"3");
  std::atomic<int> attempts{0};
  host.familyA.Serve("/icon/x.png", [&](const LoopbackServer::Request&) {
    ++attempts;
    return LoopbackServer::Reply::Page(404, "none");
  });
  host.familyA.Serve(kListPath,
                     LoopbackServer::Reply::Page(200, ListWithIcons(5, host.familyA.url("/icon/x.png"))));
  ModuleHost::Connect(Android());
  Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
  ASSERT_TRUE(host.window.WaitForType<ResponseRecommendSoftMsg>(1));
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(3, attempts.load());
  // Every application is still sent again, with the path of its missing icon.
  EXPECT_EQ(5u, IconResends(host));
  for (auto* m : host.window.All<ResponseInsertRecommendSoftMsg>()) {
    if (m->isIconUpdate) {
      EXPECT_FALSE(m->iconPath.empty());
    }
  }
  ASSERT_NE(nullptr, Final(host));
  EXPECT_TRUE(Final(host)->success);
  const std::string log = host.data.read(LogHelper::kFileName);
  EXPECT_NE(log.find("5 icons not downloaded"), std::string::npos) << log;
}

// Asks for a list of 40 applications whose icon address stalls.
void AskWithStallingIcons(ModuleHost& host) {
  host.familyA.Serve("/icon/x.png", LoopbackServer::Reply::Stalled("PNG", 1));
  host.familyA.Serve(kListPath,
                     LoopbackServer::Reply::Page(200, ListWithIcons(40, host.familyA.url("/icon/x.png"))));
  ModuleHost::Connect(Android());
  Request(L"android-1", ListUrl(host, "?a=1"), host).GetData();
}

TEST(RecommendSoftIcons, StalledIconsEndAtTheDeadline) {
  ModuleHost host;
  ScopedSetting stall(L"Net.StallTimeoutMs", L"200");
  ScopedSetting deadline(L"Icons.DeadlineMs", L"600");
  // Without the deadline: 40 icons x 4 attempts x 200 ms.
  AskWithStallingIcons(host);
  ASSERT_TRUE(host.window.WaitForType<ResponseRecommendSoftMsg>(1, std::chrono::seconds(10)));
  EXPECT_EQ(40u, IconResends(host));
  EXPECT_TRUE(Final(host)->success);
}

TEST(RecommendSoftIcons, StopRequestEndsTheIconsPromptly) {
  ModuleHost host;
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  AskWithStallingIcons(host);
  ASSERT_TRUE(host.familyA.waitForRequests(2, std::chrono::seconds(10)));  // the list, an icon
  Singleton::GetThreadManager()->ExitThread("LoadRecommendSoftThread-com.x.app");
  ASSERT_TRUE(host.window.WaitForType<ResponseRecommendSoftMsg>(1, std::chrono::seconds(5)));
  EXPECT_LE(host.familyA.requestCount(), 3u);
  EXPECT_FALSE(Final(host)->success);
}

}  // namespace
