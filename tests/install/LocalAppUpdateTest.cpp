// The local-package update check through the test host: requests through
// the message center, the grouped answer (1123, 1124 chunks, 1122) and the
// single-list answers read from the main window, the update service a
// loopback fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/LocalAppUpdateMsg.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/UpdatePhone.h"
#include "support/ScopedSetting.h"

using ostrel_test::Gate;
using ostrel_test::kMsgDeliver;
using ostrel_test::kMsgGroupBegin;
using ostrel_test::kMsgGroupEnd;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::UpdatePhone;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

constexpr char kAndroidPath[] = "/service.ashx";
constexpr char kIosPath[] = "/appupdate2/service.ashx";
// This is the caller's own id, which must come back in each answer. It is separate from the task
// id that GetData assigns to the running check.
constexpr int kCheckId = 77;

// Version and code are fixed, so an entry appears in the query body as "m0-0,1,1.0;". An iTunes id
// of 0 stands for an entry without one.
LocalAppItemInfo Local(const std::wstring& identifier, int itunesId = 0) {
  LocalAppItemInfo l;
  l.slot1Number = 3;
  l.app.identifier = identifier;
  l.app.version = L"1.0";
  l.app.versionCode = 1;
  l.app.itunesId = itunesId;
  return l;
}

// Locals(L"g1-", 3, 100) gives g1-0 to g1-2 with the ids 100 to 102. With a first id of 0 the ids
// are not counted up; all stay 0.
std::vector<LocalAppItemInfo> Locals(const std::wstring& prefix, int n, int firstItunesId = 0) {
  std::vector<LocalAppItemInfo> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(Local(prefix + std::to_wstring(i), firstItunesId ? firstItunesId + i : 0));
  }
  return out;
}

// Values are kept as text because the service sends strings, and an empty incSize has to stay
// distinct from "0".
struct Update {
  std::string key;  // identifier, or the id for the id-matched modes
  std::string incSize;
  std::string free;
  bool byId = false;
};

// The key goes out as f_id or as Identifier, never both, so an answer can be matched in one way
// only. {"100", "0", "1", true} starts with "f_id":"100" and ends with "Free":"1".
std::string Answer(const std::vector<Update>& updates) {
  std::string out = R"({"Code":0,"Result":[)";
  for (size_t i = 0; i < updates.size(); ++i) {
    const Update& u = updates[i];
    if (i != 0) out += ",";
    out += std::string("{") + (u.byId ? R"("f_id":")" : R"("Identifier":")") + u.key +
           R"(","Update":"1","OldVersion":"1.0","NewVersion":"2.0","IncSize":")" + u.incSize +
           R"(","Free":")" + u.free + R"("})";
  }
  return out + "]}";
}

// The keys run from prefix0 upwards like the names made by Locals, so Updates("a", 45) matches the
// first 45 of 50 local entries.
std::vector<Update> Updates(const std::string& prefix, int n) {
  std::vector<Update> out;
  for (int i = 0; i < n; ++i) out.push_back({prefix + std::to_string(i), "", "0"});
  return out;
}

// The message inherits a taskId from each of two bases, so the name has to be qualified. The one
// set here is the caller's id; the other is left for GetData to fill.
Requeset_AppUpdateInfoMsg Request(const std::wstring& deviceId) {
  Requeset_AppUpdateInfoMsg r;
  r.deviceId = deviceId;
  r.LocalAppMsgBase::taskId = kCheckId;
  return r;
}

// The window's messages as (id, item count) pairs, every answer checked for
// the check's id.
std::vector<std::pair<UINT, size_t>> Sequence(ModuleHost& host) {
  std::vector<std::pair<UINT, size_t>> out;
  for (size_t i = 0; i < host.window.Count(); ++i) {
    auto* m = host.window.As<Response_AppUpdateInfoMsg>(i);
    // A message of another type is reported and left out, so the sequence also comes out shorter
    // and fails the comparison in the test.
    EXPECT_NE(nullptr, m);
    if (m == nullptr) continue;
    EXPECT_EQ(kCheckId, m->LocalAppMsgBase::taskId);
    out.emplace_back(host.window.MessageAt(i), m->items.size());
  }
  return out;
}

// All four lists are filled, but for an Android phone only the first is sent. The other two groups
// still appear, each as a begin and an empty delivery, so the window sees the same frame as for an
// iPhone.
TEST(LocalAppUpdate, AndroidQueriesOnlyListZero) {
  ModuleHost host;
  host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, Answer({{"m0-1", "", "0"}})));
  ModuleHost::Connect(UpdatePhone(0));
  Requeset_AppUpdateInfoMsg request = Request(L"android-1");
  request.mode0Apps = Locals(L"m0-", 3);
  request.mode1Apps = Locals(L"m1-", 2);
  request.mode2Apps = Locals(L"m2-", 2);
  request.mode3Apps = Locals(L"m3-", 2);
  request.GetData();
  // GetData sets its own id on the message before it returns, and the caller's id next to it stays
  // unchanged.
  EXPECT_NE(0, request.BaseMessage<Requeset_AppUpdateInfoMsg>::taskId);
  EXPECT_EQ(kCheckId, request.LocalAppMsgBase::taskId);
  // The end message closes the sequence, so waiting for it guarantees that the groups before it
  // have arrived.
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  ASSERT_TRUE(host.WaitForWorkers());
  using P = std::pair<UINT, size_t>;
  EXPECT_EQ((std::vector<P>{{kMsgGroupBegin, 0}, {kMsgDeliver, 1}, {kMsgGroupBegin, 0},
                            {kMsgDeliver, 0}, {kMsgGroupBegin, 0}, {kMsgDeliver, 0},
                            {kMsgGroupEnd, 0}}),
            Sequence(host));
  const auto requests = host.familyA.requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].target.find("act=404&cv=1&platform=4&fw=4.4.2&"));
  EXPECT_NE(std::string::npos, requests[0].target.find("&increment=0"));
  // Only names with the prefix m0- are in the body, which proves that the other lists were not
  // merged into this query.
  EXPECT_EQ("&installedSofts=m0-0,1,1.0;m0-1,1,1.0;m0-2,1,1.0;", requests[0].body);
  auto* item = host.window.As<Response_AppUpdateInfoMsg>(1);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(L"m0-1", item->items[0]._identifier);
  EXPECT_EQ(L"1.0", item->items[0]._installedVersion);
  EXPECT_EQ(0, item->items[0]._status);
  EXPECT_EQ(0u, host.familyB.requestCount());
}

// A chunk is sent as soon as it holds 20 items, and what is left at the end is sent even when it
// is empty. So 45 gives 20, 20 and 5, exactly 20 gives 20 and 0, and no update at all gives a
// single 0.
TEST(LocalAppUpdate, ChunksOfTwenty) {
  struct Case {
    int reported;
    std::vector<size_t> chunks;
  } cases[] = {{0, {0}}, {20, {20, 0}}, {45, {20, 20, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    ModuleHost host;
    host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, Answer(Updates("a", c.reported))));
    ModuleHost::Connect(UpdatePhone(0));
    Requeset_AppUpdateInfoMsg request = Request(L"android-1");
    request.mode0Apps = Locals(L"a", 50);
    request.GetData();
    ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1, std::chrono::seconds(10)));
    ASSERT_TRUE(host.WaitForWorkers());
    const auto seq = Sequence(host);
    std::vector<size_t> group0;
    // Index 0 is the begin message of the first group; the loop collects deliveries until the next
    // begin.
    for (size_t i = 1; i < seq.size() && seq[i].first == kMsgDeliver; ++i) group0.push_back(seq[i].second);
    EXPECT_EQ(c.chunks, group0);
    // The six others are the begin of the first group, a begin and a delivery for each of the two
    // empty groups, and the end. With 45 updates that makes 3 + 6 = 9 messages.
    EXPECT_EQ(c.chunks.size() + 6, seq.size());
  }
}

// iOS: mode 0 by identifier, modes 1 to 3 by id, on one path told apart by act.
LoopbackServer::Handler IosService(std::string mode0, std::string mode1, std::string mode2,
                                   std::string mode3) {
  // The bodies are captured by value because the handler is used after this function has returned
  // and its parameters are gone.
  return [=](const LoopbackServer::Request& r) {
    // The trailing & in each pattern keeps a longer act number from matching. A query with none of
    // the three acts gets the body for mode 3.
    const std::string& q = r.query;
    std::string body = q.find("act=404&") != std::string::npos    ? mode0
                       : q.find("act=504&") != std::string::npos  ? mode1
                       : q.find("act=2605&") != std::string::npos ? mode2
                                                                  : mode3;
    return LoopbackServer::Reply::Page(200, body);
  };
}

// The status depends on both the list and the fields. In mode 0 an IncSize of "5" gives 1 and "0"
// gives 0. In mode 1 Free "1" gives 2 and "0" gives 3. In mode 2 Free "1" without an IncSize gives
// 4, while IncSize "7" gives 1.
TEST(LocalAppUpdate, IosStatusesAndGroups) {
  ModuleHost host;
  host.familyA.Serve(
      kIosPath,
      IosService(Answer({{"g0-0", "0", "0"}, {"g0-1", "5", "0"}}),
                 Answer({{"100", "0", "1", true}, {"101", "0", "0", true}, {"102", "", "0", true}}),
                 Answer({{"200", "", "1", true}, {"201", "7", "0", true}}),
                 Answer({{"300", "", "1", true}})));
  ModuleHost::Connect(UpdatePhone(1));
  Requeset_AppUpdateInfoMsg request = Request(L"ios-1");
  request.mode0Apps = Locals(L"g0-", 2);
  request.mode1Apps = Locals(L"g1-", 3, 100);
  request.mode2Apps = Locals(L"g2-", 2, 200);
  request.mode3Apps = Locals(L"g3-", 1, 300);
  request.GetData();
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  ASSERT_TRUE(host.WaitForWorkers());
  using P = std::pair<UINT, size_t>;
  // There are four lists but three groups: the mode 3 answer for id 300 gets no group of its own.
  EXPECT_EQ((std::vector<P>{{kMsgGroupBegin, 0}, {kMsgDeliver, 2}, {kMsgGroupBegin, 0},
                            {kMsgDeliver, 3}, {kMsgGroupBegin, 0}, {kMsgDeliver, 2},
                            {kMsgGroupEnd, 0}}),
            Sequence(host));
  auto statuses = [&](size_t at) {
    std::vector<int> out;
    for (const AppUpdateItem& i : host.window.As<Response_AppUpdateInfoMsg>(at)->items) {
      out.push_back(i._status);
    }
    return out;
  };
  // The deliveries stand at the odd positions 1, 3 and 5, because each follows its group's begin
  // message and no group reaches 20 items.
  EXPECT_EQ((std::vector<int>{0, 1}), statuses(1));
  EXPECT_EQ((std::vector<int>{2, 3, 3}), statuses(3));
  EXPECT_EQ((std::vector<int>{4, 1}), statuses(5));
  // Every list was queried, the fourth too; no look-ups were needed.
  const auto requests = host.familyA.requests();
  // Four requests in total also rule out extra look-ups. The mode 3 query is expected as the last
  // one, so the lists are queried in order.
  ASSERT_EQ(4u, requests.size());
  EXPECT_NE(std::string::npos, requests[3].query.find("act=2606&"));
  EXPECT_NE(std::string::npos, requests[3].query.find("&istq=1"));
}

// Mode 1 is answered with a bare 0 and mode 2 with text that is no JSON. Each failure costs only
// its own group's items: the group is still framed, the item of mode 0 is kept and the end message
// arrives.
TEST(LocalAppUpdate, FailedCheckStillSendsItsGroup) {
  ModuleHost host;
  host.familyA.Serve(kIosPath, IosService(Answer({{"g0-0", "", "0"}}), "0", "not json", ""));
  ModuleHost::Connect(UpdatePhone(1));
  Requeset_AppUpdateInfoMsg request = Request(L"ios-1");
  request.mode0Apps = Locals(L"g0-", 1);
  request.mode1Apps = Locals(L"g1-", 2, 100);
  request.mode2Apps = Locals(L"g2-", 2, 200);
  request.GetData();
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  ASSERT_TRUE(host.WaitForWorkers());
  using P = std::pair<UINT, size_t>;
  EXPECT_EQ((std::vector<P>{{kMsgGroupBegin, 0}, {kMsgDeliver, 1}, {kMsgGroupBegin, 0},
                            {kMsgDeliver, 0}, {kMsgGroupBegin, 0}, {kMsgDeliver, 0},
                            {kMsgGroupEnd, 0}}),
            Sequence(host));
}

// Unlike a failed query, a missing device produces no frame at all, not even the end message, so
// the test can wait only for the workers.
TEST(LocalAppUpdate, DisconnectedDeviceGetsNoAnswer) {
  ModuleHost host;
  Requeset_AppUpdateInfoMsg request = Request(L"nobody");
  request.mode0Apps = Locals(L"a", 2);
  request.GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(0u, host.window.Count());
  EXPECT_EQ(0u, host.familyA.requestCount());
}

TEST(LocalAppUpdate, CancelStopsTheCheckSilently) {
  ModuleHost host;
  Gate gate;
  host.familyA.Serve(kAndroidPath, [&gate](const LoopbackServer::Request&) {
    // The reply is held back so that the check is still running, with its query sent, when the
    // cancel arrives.
    gate.Wait();
    return LoopbackServer::Reply::Page(200, Answer(Updates("a", 3)));
  });
  ModuleHost::Connect(UpdatePhone(0));
  Requeset_AppUpdateInfoMsg request = Request(L"android-1");
  request.mode0Apps = Locals(L"a", 3);
  request.GetData();
  // This is the id GetData assigned to the running check, and a cancel must name it; the caller's
  // id 77 would not identify the task.
  const int running = request.BaseMessage<Requeset_AppUpdateInfoMsg>::taskId;
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));

  Requeset_AppUpdateInfoMsg cancel = Request(L"android-1");
  // Command 7 turns the request into a cancel. The taskId of LocalAppMsgBase then holds the id of
  // the task to stop, where a normal request has the caller's id.
  cancel.command = 7;
  cancel.LocalAppMsgBase::taskId = running;
  // The value 42 is a marker: a cancel starts no task, so GetData must leave this field as it is.
  cancel.BaseMessage<Requeset_AppUpdateInfoMsg>::taskId = 42;
  // The list is filled on purpose. If the command were ignored, these entries would cause a second
  // query and the request count below would be 2.
  cancel.mode0Apps = Locals(L"a", 3);
  cancel.GetData();
  EXPECT_EQ(42, cancel.BaseMessage<Requeset_AppUpdateInfoMsg>::taskId);
  // The gate opens only after the cancel, so the reply with its three updates reaches a check that
  // was already told to stop. Until then the worker is held and the wait below could not finish.
  gate.Open();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(0u, host.window.Count());
  EXPECT_EQ(1u, host.familyA.requestCount());  // the cancel started nothing
}

// The device id follows the type: 0 selects the Android phone and any other value the iOS one.
Requeset_DevTypeAppUpdateInfoMsg DevTypeRequest(int deviceType, int mode) {
  Requeset_DevTypeAppUpdateInfoMsg r;
  r.deviceId = deviceType == 0 ? L"android-1" : L"ios-1";
  r.LocalAppMsgBase::taskId = kCheckId;
  r.mode = mode;
  r.deviceType = deviceType;
  r.apps = {Local(L"a"), Local(L"b"), Local(L"c")};
  return r;
}

// Only "b" is reported. The versions of "a", 1.0A and 1.0a, differ in case alone and count as
// equal; "c" has a higher version, but its Update field is "0".
TEST(LocalDevTypeAppUpdate, ReportsNewerVersionsOneByOne) {
  ModuleHost host;
  host.familyA.Serve(
      kIosPath,
      LoopbackServer::Reply::Page(
          200, R"({"Result":[{"Identifier":"a","Update":"1","OldVersion":"1.0A","NewVersion":"1.0a"},)"
               R"({"Identifier":"b","Update":"1","OldVersion":"1.0","NewVersion":"2.0"},)"
               R"({"Identifier":"c","Update":"0","OldVersion":"1.0","NewVersion":"3.0"}]})"));
  ModuleHost::Connect(UpdatePhone(1));
  Requeset_DevTypeAppUpdateInfoMsg request = DevTypeRequest(2, 0);
  request.GetData();
  EXPECT_NE(0, request.BaseMessage<Requeset_DevTypeAppUpdateInfoMsg>::taskId);
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_TRUE(host.window.WaitForCount(1));  // posted
  ASSERT_EQ(1u, host.window.Count());
  auto* answer = host.window.As<Response_AppTypeAppUpdateInfoMsg>(0);
  ASSERT_NE(nullptr, answer);
  // This check sends one plain delivery without begin and end messages, so its answer is complete
  // on arrival.
  EXPECT_EQ(kMsgDeliver, host.window.MessageAt(0));
  EXPECT_EQ(kCheckId, answer->LocalAppMsgBase::taskId);
  EXPECT_EQ(0, answer->mode);
  ASSERT_EQ(1u, answer->items.size());
  EXPECT_EQ(L"b", answer->items[0]._identifier);
  // An iPad by the request's type; the device's IMEI and firmware are not sent.
  const auto requests = host.familyA.requests();
  ASSERT_EQ(1u, requests.size());
  // The firmware value is the bare prefix "ipad_" and imei is empty, although a phone is
  // connected.
  EXPECT_NE(std::string::npos, requests[0].target.find("&platform=1&fw=ipad_&imei=&checksum="));
}

// The single-list check has no group frame to keep up, so a failed query leaves the window empty.
// The request count shows that the check did run.
TEST(LocalDevTypeAppUpdate, FailedCheckSendsNothing) {
  ModuleHost host;
  host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, "0"));
  ModuleHost::Connect(UpdatePhone(0));
  Requeset_DevTypeAppUpdateInfoMsg request = DevTypeRequest(0, 0);
  request.GetData();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(1u, host.familyA.requestCount());
  EXPECT_EQ(0u, host.window.Count());
}

}  // namespace

namespace {

// Hostile update answers: every group still comes, in time, with nothing in it.
TEST(LocalAppUpdate, HostileAnswers) {
  std::string huge = R"({"Result":[)";
  // This gives 200,000 empty objects separated by commas. It is valid JSON, but no element has an
  // identifier or an Update field, so nothing can be reported from it.
  for (int i = 0; i < 200000; ++i) huge += i ? ",{}" : "{}";
  huge += "]}";
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
  } cases[] = {
      {"truncated", [] {
         auto r = LoopbackServer::Reply::CutShort(Answer(Updates("a", 3)), 20);
         return r;
       }()},
      {"stalled", [] {
         auto r = LoopbackServer::Reply::Stalled(Answer(Updates("a", 3)), 20);
         // The server would hold the line for 5 seconds, well beyond the 300 ms stall timeout set
         // below, so the client is the side that gives up.
         r.stallLimit = std::chrono::milliseconds(5000);
         return r;
       }()},
      {"server error page", LoopbackServer::Reply::Page(500, "<html><body>500</body></html>")},
      {"garbage", LoopbackServer::Reply::Page(200, std::string("\x01\xff{[\"", 5))},
      {"huge array", LoopbackServer::Reply::Page(200, huge)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    ostrel_test::ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
    host.familyA.Serve(kAndroidPath, c.reply);
    ModuleHost::Connect(UpdatePhone(0));
    Requeset_AppUpdateInfoMsg request = Request(L"android-1");
    request.mode0Apps = Locals(L"a", 3);
    request.GetData();
    // The wait is generous because the stall has to time out and the huge array has to be parsed
    // first.
    ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1, std::chrono::seconds(20)));
    ASSERT_TRUE(host.WaitForWorkers());
    using P = std::pair<UINT, size_t>;
    // The expected sequence is the same for all five replies and equals that of a good answer
    // without updates, so a listener can rely on the frame whatever the service returned.
    EXPECT_EQ((std::vector<P>{{kMsgGroupBegin, 0}, {kMsgDeliver, 0}, {kMsgGroupBegin, 0},
                              {kMsgDeliver, 0}, {kMsgGroupBegin, 0}, {kMsgDeliver, 0},
                              {kMsgGroupEnd, 0}}),
              Sequence(host));
  }
}

}  // namespace
