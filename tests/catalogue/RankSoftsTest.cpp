// Rankings and editor picks, end to end through the test host: requests go
// in through the message center, answers come out as window messages, the
// services are loopback fixtures that record what they were asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Runs ranking and editor-pick requests through a test host and checks both ends: the address and
// query the loopback services received, and the lists in the answer message. Builders encode items
// and groups in the binary answer format, while the Ask helpers send a request, wait for its
// answer and match task and device. A device has to be connected and a reply registered before a
// request is sent. Answers pile up in the window, so tests that ask repeatedly must say how many
// came before.
constexpr char kRankPath[] = "/protocol/GetRankSofts";
constexpr char kEditorPath[] = "/protocol/GetRecommendSoftsByEditer";
constexpr char kStorePath[] = "/controller.ashx";

// With deviceType 0 the queries below carry platform=4 and isipad=0; the firmware and imei
// reappear there as well.
SimulatedDeviceProperties Android() {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.firmwareVersion = L"4.4.2";
  p.imei = L"356938035643809";
  return p;
}

// Device type 1 with the pad flag turns into platform=1 and isipad=1 in the queries.
SimulatedDeviceProperties IPad() {
  SimulatedDeviceProperties p;
  p.deviceId = L"ipad-1";
  p.deviceType = 1;
  p.firmwareVersion = L"7.1.2";
  p.isPad = true;
  p.imei = L"990000862471854";
  return p;
}

// Texts are kept by position, so texts[n] arrives as field text(n+1): clearing texts[2] empties
// text3.
struct Item {
  int id;
  std::vector<std::string> texts;
};

// Each text names its own field and item, for example "t8-1" for text8 of item 1, so a shifted
// read shows up as a wrong value. The ranking tests use eight texts and the editor tests nine.
Item Full(int id, int texts) {
  Item item{id, {}};
  for (int i = 1; i <= texts; ++i) item.texts.push_back("t" + std::to_string(i) + "-" + std::to_string(id));
  return item;
}

// Each item gets a structure of its own, which gives a reader an end to skip to when the item
// holds more fields than it knows.
void WriteItem(NetStreamWriter& w, const Item& item) {
  w.BeginStruct().Int(item.id);
  for (const std::string& t : item.texts) w.String(t);
  w.EndStruct();
}

std::string RankAnswer(const std::vector<std::pair<std::string, std::vector<Item>>>& groups,
                       int status = 1) {
  // Layout: the status, then an outer structure with the group count as a plain integer, then one
  // structure per group holding its name and its item list. A status other than the default 1 lets
  // a test send good data under a failure code.
  NetStreamWriter w;
  w.Int(status).BeginStruct().Int(static_cast<int32_t>(groups.size()));
  for (const auto& [name, items] : groups) {
    w.BeginStruct().String(name).BeginList(static_cast<int32_t>(items.size()));
    for (const Item& item : items) WriteItem(w, item);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

std::string EditorAnswer(const std::vector<Item>& items) {
  NetStreamWriter w;
  // Unlike the rankings there is no group level: the item list sits directly in the outer
  // structure.
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(items.size()));
  for (const Item& item : items) WriteItem(w, item);
  w.EndStruct();
  return w.bytes();
}

std::vector<int> Ids(const std::vector<RankSoftItem>& items) {
  // Keeps the order of arrival, so comparing the ids checks both which items survived and their
  // sequence.
  std::vector<int> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

class RankSoftsTest : public ::testing::Test {
 protected:
  // Sends one ranking request and returns its answer (null when none came).
  ResponseGetRankSoftsInfoMsg* AskRankings(const std::wstring& deviceId, bool jailbroken,
                                           size_t answersBefore = 0) {
    RequestGetRankSoftsInfoMsg request;
    request.deviceId = deviceId;
    request.jailbroken = jailbroken;
    request.GetData();
    // The task number is set by the time GetData returns, which is what allows the answer to be
    // matched to this request.
    EXPECT_NE(request.taskId, 0);
    // Earlier answers remain in the window, so the wait is for one more than were there before.
    // With answersBefore = 1 it waits for two and then reads index 1.
    if (!host.window.WaitForType<ResponseGetRankSoftsInfoMsg>(answersBefore + 1)) return nullptr;
    auto* answer = host.window.All<ResponseGetRankSoftsInfoMsg>().at(answersBefore);
    EXPECT_EQ(answer->taskId, request.taskId);
    EXPECT_EQ(answer->deviceId, deviceId);
    return answer;
  }

  ModuleHost host;
};

TEST_F(RankSoftsTest, AndroidUsesTheMainHostWithImeiWhateverTheFlag) {
  ModuleHost::Connect(Android());
  // An answer with no groups is enough here, since only the outgoing request is checked.
  host.familyA.Serve(kRankPath, LoopbackServer::Reply::Page(200, RankAnswer({})));
  ASSERT_NE(AskRankings(L"android-1", false), nullptr);

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kRankPath);
  // The query starts with an ampersand, and the dots of the firmware version are sent as %2E. Both
  // are part of the exact text the service must receive.
  EXPECT_EQ(requests[0].query, "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809");
  EXPECT_EQ(host.familyB.requestCount(), 0u);
}

TEST_F(RankSoftsTest, IosVariantFollowsTheJailbrokenFlag) {
  // The store host gets a service of its own, so the host kind is checked,
  // not only the path.
  LoopbackServer store;
  // Redirects just the store host of family A to the second server. It has to be in place before
  // the requests below, or they would reach the server all family A hosts share.
  ostrel_platform::SetSetting(WebHostSettingKey(WebHostKind::Store, WebHostFamily::A),
                              CCodeOperation::UTF_8ToUnicode(store.hostPort()));
  ModuleHost::Connect(IPad());
  host.familyA.Serve(kRankPath, LoopbackServer::Reply::Page(200, RankAnswer({})));
  store.Serve(kStorePath, LoopbackServer::Reply::Page(200, RankAnswer({})));

  ASSERT_NE(AskRankings(L"ipad-1", true), nullptr);
  auto main = host.familyA.requests();
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0].path, kRankPath);
  EXPECT_EQ(main[0].query, "&platform=1&fw=7%2E1%2E2&isipad=1&imei=990000862471854");
  // The jailbroken request went to the main host and left the store host alone; the next one must
  // do the reverse.
  EXPECT_EQ(store.requestCount(), 0u);

  // One answer is already in the window, so this call must look for the second.
  ASSERT_NE(AskRankings(L"ipad-1", false, 1), nullptr);
  auto genuine = store.requests();
  ASSERT_EQ(genuine.size(), 1u);
  EXPECT_EQ(genuine[0].path, kStorePath);
  // On the store host the action is named in the query instead of the path, and no imei is sent.
  EXPECT_EQ(genuine[0].query, "act=getranksofts&platform=1&fw=7%2E1%2E2&isipad=1");
  // The count is cumulative: it still stands at one from the first request, so the second did not
  // touch the main host.
  EXPECT_EQ(host.familyA.requestCount(), 1u);
}

TEST_F(RankSoftsTest, GroupsSplitIntoSoftsAndOthersKeepingOnlyShowableItems) {
  ModuleHost::Connect(Android());
  // Three items each lose one text. Losing text3 or text6 drops an item, while losing text1 does
  // not, so 1 and 4 remain out of 1 to 4.
  Item noText3 = Full(2, 8);
  noText3.texts[2].clear();
  Item noText6 = Full(3, 8);
  noText6.texts[5].clear();
  Item noText1 = Full(4, 8);
  noText1.texts[0].clear();
  host.familyA.Serve(kRankPath, LoopbackServer::Reply::Page(200, RankAnswer({
                                    {"softs", {Full(1, 8), noText3, noText6, noText1}},
                                    {"Softs", {Full(5, 8)}},
                                    {"games", {Full(6, 8), Full(7, 8)}},
                                })));

  auto* answer = AskRankings(L"android-1", false);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Ids(answer->softs), (std::vector<int>{1, 4}));
  // The name match is case-sensitive: the "Softs" group goes to the others, ahead of the games,
  // and group order is kept.
  EXPECT_EQ(Ids(answer->others), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(answer->softs[0].text8, "t8-1");
  EXPECT_TRUE(answer->softs[1].text1.empty());
}

TEST_F(RankSoftsTest, GroupThatCannotOpenIsSkipped) {
  ModuleHost::Connect(Android());
  NetStreamWriter w;
  // The count of two includes the empty structure standing where the first group should be. The
  // reader has to count it as used and carry on to the second group rather than end the whole
  // answer.
  w.Int(1).BeginStruct().Int(2).EmptyStruct();
  w.BeginStruct().String("softs").BeginList(1);
  WriteItem(w, Full(7, 8));
  w.EndStruct().EndStruct();
  host.familyA.Serve(kRankPath, LoopbackServer::Reply::Page(200, w.bytes()));

  auto* answer = AskRankings(L"android-1", false);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Ids(answer->softs), (std::vector<int>{7}));
}

TEST_F(RankSoftsTest, LongerItemStructuresAreSkippedToTheirEnd) {
  ModuleHost::Connect(Android());
  Item longer = Full(1, 8);
  // Two texts more than the reader knows. If it stopped after the eighth without moving to the end
  // of the structure, the next item would be read from the middle of this one.
  longer.texts.push_back("unknown field");
  longer.texts.push_back("another one");
  host.familyA.Serve(kRankPath,
                     LoopbackServer::Reply::Page(200, RankAnswer({{"softs", {longer, Full(2, 8)}}})));

  auto* answer = AskRankings(L"android-1", false);
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(Ids(answer->softs), (std::vector<int>{1, 2}));
  // Checks a text as well as the id, since it shows that reading of the second item began at the
  // right place.
  EXPECT_EQ(answer->softs[1].text1, "t1-2");
}

// 300 short items (an id and two texts) read their six missing texts from
// the items after them, taking ids and lengths as text lengths; one full
// 7 KB item follows. Each id is a small number that, read as a length,
// spans whole later items, so every item still gets its texts 3 and 6 and
// is kept; copied, those texts came to about 2 KB per item and met the copy
// bound a third of the way in. The group carries unknown trailing fields,
// which the last short item's extra reads take.
TEST_F(RankSoftsTest, ShortItemsBeforeALongOneAreAllKept) {
  ModuleHost::Connect(Android());
  constexpr int kShort = 300;
  constexpr int kShortBytes = 27;  // length, id, "name-NNN", "pkg"
  std::vector<Item> items;
  char name[16];
  for (int m = 1; m <= kShort; ++m) {
    std::snprintf(name, sizeof name, "name-%03d", m);
    items.push_back({kShortBytes * std::min(40, kShort - m), {name, "pkg"}});
  }
  Item full{4 + 875, {}};  // read as a length, spans its own first text
  for (int t = 1; t <= 8; ++t) full.texts.push_back(std::string(875, static_cast<char>('a' + t)));
  items.push_back(full);
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(1).BeginStruct().String("softs").BeginList(kShort + 1);
  for (const Item& item : items) WriteItem(w, item);
  w.Int(0);
  for (const char* unknown : {"u1", "u2", "u3", "u4", "u5"}) w.String(unknown);
  w.EndStruct().EndStruct();
  host.familyA.Serve(kRankPath, LoopbackServer::Reply::Page(200, w.bytes()));

  auto* answer = AskRankings(L"android-1", false);
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->softs.size(), static_cast<size_t>(kShort + 1));
  for (int m : {1, 150, kShort}) {
    SCOPED_TRACE(m);
    const RankSoftItem& item = answer->softs[static_cast<size_t>(m - 1)];
    std::snprintf(name, sizeof name, "name-%03d", m);
    EXPECT_EQ(item.text1, name);
    EXPECT_EQ(item.text2, "pkg");
  }
  EXPECT_EQ(answer->softs.back().text8, full.texts[7]);
}

// Every failure gives the same sign: an answer with empty lists.
TEST_F(RankSoftsTest, BadAnswersGiveEmptyLists) {
  ModuleHost::Connect(Android());
  const std::string good = RankAnswer({{"softs", {Full(1, 8)}}});
  NetStreamWriter huge;
  // Both counts claim 2147483647 entries while one group with one item follows. The reader must
  // stop where the data ends and still keep the item it has read, hence the expected count of 1
  // for this case.
  huge.Int(1).BeginStruct().Int(0x7fffffff).BeginStruct().String("softs").BeginList(0x7fffffff);
  WriteItem(huge, Full(9, 8));
  huge.EndStruct().EndStruct();

  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
    size_t softs;
  };
  // The first reply carries a valid item under status 0, so its empty result can come only from
  // the status. Cutting five bytes or adding a single one makes the actual size disagree with the
  // encoded lengths, and the whole answer is dropped even though most of it is intact.
  std::vector<Case> cases = {
      {"status 0", LoopbackServer::Reply::Page(200, RankAnswer({{"softs", {Full(1, 8)}}}, 0)), 0},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 5)), 0},
      {"total length off", LoopbackServer::Reply::Page(200, good + "x"), 0},
      {"garbage", LoopbackServer::Reply::Page(200, std::string(300, '\xff')), 0},
      {"empty body", LoopbackServer::Reply::Page(200, ""), 0},
      {"error page", LoopbackServer::Reply::Page(500, "<html>down</html>"), 0},
      {"huge counts", LoopbackServer::Reply::Page(200, huge.bytes()), 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    host.familyA.Serve(kRankPath, cases[i].reply);
    // The index doubles as the number of earlier answers, because each case before this one must
    // have left exactly one in the window.
    auto* answer = AskRankings(L"android-1", false, i);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->softs.size(), cases[i].softs);
    EXPECT_TRUE(answer->others.empty());
  }
}

TEST_F(RankSoftsTest, UnknownDeviceGetsNoRequestAndNoAnswer) {
  RequestGetRankSoftsInfoMsg request;
  request.deviceId = L"not-connected";
  request.GetData();
  // A task number is handed out even though no answer will ever carry it, so a caller cannot take
  // the number as a promise of an answer.
  EXPECT_NE(request.taskId, 0);
  // The workers must finish before the zero counts mean anything; checked earlier, they could pass
  // simply because nothing had happened yet.
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.window.Count(), 0u);
  EXPECT_EQ(host.familyA.requestCount() + host.familyB.requestCount(), 0u);
}

TEST_F(RankSoftsTest, DeviceFailureGivesEmptyAnswer) {
  SimulatedDeviceProperties failing = Android();
  // The device is connected but its calls fail. That still produces an answer, unlike an unknown
  // device, and the service is not contacted.
  failing.failCalls = true;
  ModuleHost::Connect(failing);
  auto* answer = AskRankings(L"android-1", false);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->softs.empty());
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

TEST_F(RankSoftsTest, TwoQuickRequestsGiveTwoAnswersWithTheirOwnTaskIds) {
  ModuleHost::Connect(Android());
  host.familyA.Serve(kRankPath,
                     LoopbackServer::Reply::Page(200, RankAnswer({{"softs", {Full(1, 8)}}})));
  RequestGetRankSoftsInfoMsg first, second;
  first.deviceId = second.deviceId = L"android-1";
  first.GetData();
  second.GetData();
  // The two requests are equal and overlap, yet they are not merged: each gets its own task number
  // and its own answer.
  EXPECT_NE(first.taskId, second.taskId);
  ASSERT_TRUE(host.window.WaitForType<ResponseGetRankSoftsInfoMsg>(2));
  std::vector<int> tasks;
  for (auto* a : host.window.All<ResponseGetRankSoftsInfoMsg>()) tasks.push_back(a->taskId);
  ASSERT_EQ(tasks.size(), 2u);
  // The two answers may arrive in either order, so both are accepted; what matters is that each
  // number appears once.
  EXPECT_TRUE((tasks == std::vector<int>{first.taskId, second.taskId}) ||
              (tasks == std::vector<int>{second.taskId, first.taskId}));
}

TEST_F(RankSoftsTest, EditorPicksKeepShowableItemsInOrder) {
  // The jailbroken flag is left unset here, and the request goes to the store path just as it does
  // with the flag false.
  ModuleHost::Connect(IPad());
  Item noText6 = Full(2, 9);
  // Clears text6, which editor items need just as ranking items do, so item 2 vanishes and item 3
  // moves up to index 1.
  noText6.texts[5].clear();
  host.familyA.Serve(kStorePath,
                     LoopbackServer::Reply::Page(200, EditorAnswer({Full(1, 9), noText6, Full(3, 9)})));

  RequestEditerRecommendInfoMsg request;
  request.deviceId = L"ipad-1";
  request.GetData();
  ASSERT_TRUE(host.window.WaitForType<ResponseEditerRecommendInfoMsg>(1));
  auto* answer = host.window.All<ResponseEditerRecommendInfoMsg>().at(0);
  EXPECT_EQ(answer->taskId, request.taskId);
  ASSERT_EQ(answer->items.size(), 2u);
  EXPECT_EQ(answer->items[0].id, 1);
  EXPECT_EQ(answer->items[1].text9, "t9-3");
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "act=getrecommendsoftsbyediter&platform=1&fw=7%2E1%2E2&isipad=1");
}

TEST(RankSoftsFamilyTest, OnlyZhSelectsFamilyB) {
  struct Case {
    const wchar_t* language;
    bool familyB;
  };
  // The language must equal "zh" exactly: different case, a region suffix or an empty value all
  // lead to family A.
  for (const Case& c : {Case{L"zh", true}, Case{L"", false}, Case{L"ZH", false},
                        Case{L"zh-CN", false}, Case{L"en", false}}) {
    // A new host for each case sets the language and starts both request counters from zero.
    ModuleHost host(c.language);
    ModuleHost::Connect(Android());
    // Both families serve the same bytes, so only the request counters tell which one was chosen.
    const std::string answer = RankAnswer({});
    host.familyA.Serve(kEditorPath, LoopbackServer::Reply::Page(200, answer));
    host.familyB.Serve(kEditorPath, LoopbackServer::Reply::Page(200, answer));
    RequestEditerRecommendInfoMsg request;
    request.deviceId = L"android-1";
    request.GetData();
    ASSERT_TRUE(host.window.WaitForType<ResponseEditerRecommendInfoMsg>(1));
    EXPECT_EQ(host.familyB.requestCount(), c.familyB ? 1u : 0u);
    EXPECT_EQ(host.familyA.requestCount(), c.familyB ? 0u : 1u);
  }
}

// Sends one editor request and returns its answer (null when none came).
ResponseEditerRecommendInfoMsg* AskEditor(ModuleHost& host, const std::wstring& deviceId,
                                          bool jailbroken, size_t answersBefore = 0) {
  RequestEditerRecommendInfoMsg request;
  request.deviceId = deviceId;
  request.jailbroken = jailbroken;
  request.GetData();
  // Waits for one answer beyond those already present; callers that repeat the call on the same
  // host must pass the running number.
  if (!host.window.WaitForType<ResponseEditerRecommendInfoMsg>(answersBefore + 1)) return nullptr;
  auto* answer = host.window.All<ResponseEditerRecommendInfoMsg>().at(answersBefore);
  EXPECT_EQ(answer->taskId, request.taskId);
  EXPECT_EQ(answer->deviceId, deviceId);
  return answer;
}

TEST(EditorPicksTest, AndroidAsksTheMainHostWithImei) {
  ModuleHost host;
  ModuleHost::Connect(Android());
  host.familyA.Serve(kEditorPath, LoopbackServer::Reply::Page(200, EditorAnswer({Full(1, 9)})));
  auto* answer = AskEditor(host, L"android-1", false);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->items.size(), 1u);

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kEditorPath);
  // The query has the same form as for Android rankings; only the path differs.
  EXPECT_EQ(requests[0].query, "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809");
}

// Every failure of the editor picks gives an answer with an empty list.
TEST(EditorPicksTest, BadAnswersGiveAnEmptyList) {
  ModuleHost host;
  ModuleHost::Connect(Android());
  const std::string good = EditorAnswer({Full(1, 9)});
  // The bytes end after the status, so there is no outer structure to open even though the status
  // reports success.
  NetStreamWriter noOuter;
  noOuter.Int(1);
  NetStreamWriter status0;
  // Holds a complete item under status 0, so an empty list can only be the result of the status.
  status0.Int(0).BeginStruct().BeginList(1);
  WriteItem(status0, Full(1, 9));
  status0.EndStruct();

  const std::pair<const char*, LoopbackServer::Reply> cases[] = {
      {"status 0", LoopbackServer::Reply::Page(200, status0.bytes())},
      {"no outer structure", LoopbackServer::Reply::Page(200, noOuter.bytes())},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 5))},
      {"total length off", LoopbackServer::Reply::Page(200, good + "x")},
      {"garbage", LoopbackServer::Reply::Page(200, std::string(300, '\xff'))},
      {"error page", LoopbackServer::Reply::Page(500, "<html>down</html>")},
  };
  size_t asked = 0;
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    host.familyA.Serve(kEditorPath, reply);
    // The value before the increment is passed, so the first case asks with 0 earlier answers, the
    // second with 1 and so on.
    auto* answer = AskEditor(host, L"android-1", false, asked++);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->items.empty());
  }
}

TEST(EditorPicksTest, DeviceFailureGivesAnEmptyList) {
  ModuleHost host;
  SimulatedDeviceProperties failing = Android();
  failing.failCalls = true;
  ModuleHost::Connect(failing);
  auto* answer = AskEditor(host, L"android-1", false);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->items.empty());
  // The device details are needed to build the query, so a failing device ends the work before
  // anything is sent.
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

// A service that stops sending mid-answer ends in the receive time-out, and
// the worker still answers, long before the service would give up.
TEST(EditorPicksTest, StalledServiceGivesAnEmptyAnswerWithinTheTimeOut) {
  ModuleHost host;
  // Set before the request is sent, so that the worker's connection uses the short limit. The
  // setting is declared after the host and therefore goes out of scope first.
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  ModuleHost::Connect(Android());
  LoopbackServer::Reply stalled =
      LoopbackServer::Reply::Page(200, EditorAnswer({Full(1, 9), Full(2, 9)}));
  stalled.fault = LoopbackServer::Fault::Stall;
  // Half of the body gets through before the stall. Whatever had arrived by then must be dropped
  // rather than shown as a short list.
  stalled.faultAfter = stalled.body.size() / 2;
  stalled.stallLimit = std::chrono::seconds(30);
  host.familyA.Serve(kEditorPath, stalled);

  RequestEditerRecommendInfoMsg request;
  request.deviceId = L"android-1";
  request.GetData();
  // The three times work together: the client gives up after 300 ms, the test waits up to 5
  // seconds, and the service would hold on for 30. An answer within the wait can therefore come
  // only from the client's own time-out.
  ASSERT_TRUE(host.window.WaitForType<ResponseEditerRecommendInfoMsg>(1, std::chrono::seconds(5)));
  auto* answer = host.window.All<ResponseEditerRecommendInfoMsg>().at(0);
  EXPECT_EQ(answer->taskId, request.taskId);
  EXPECT_TRUE(answer->items.empty());
}

// Family B serves the store-host variant too; family A hears nothing.
TEST(StoreHostFamilyTest, FamilyBServesTheStoreVariant) {
  ModuleHost host(L"zh");
  ModuleHost::Connect(IPad());
  host.familyB.Serve(kStorePath,
                     LoopbackServer::Reply::Page(200, RankAnswer({{"softs", {Full(1, 8)}}})));
  RequestGetRankSoftsInfoMsg request;
  request.deviceId = L"ipad-1";
  // With the flag unset the iPad takes the store variant, so this one request checks the host kind
  // and the family together.
  request.GetData();
  ASSERT_TRUE(host.window.WaitForType<ResponseGetRankSoftsInfoMsg>(1));
  auto* answer = host.window.All<ResponseGetRankSoftsInfoMsg>().at(0);
  EXPECT_EQ(Ids(answer->softs), (std::vector<int>{1}));

  auto requests = host.familyB.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, kStorePath);
  EXPECT_EQ(requests[0].query, "act=getranksofts&platform=1&fw=7%2E1%2E2&isipad=1");
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

}  // namespace
