// The device application update check through the test host: the query the
// worker sends, the grouped records of its answer, the device INI line, and
// replacement of a running check.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "install/DeviceAppUpdateMsg.h"
#include "support/Gate.h"
#include "support/HostAnswer.h"
#include "support/ModuleHost.h"
#include "support/UpdatePhone.h"
#include "win32/Kernel.h"

using ostrel_test::Gate;
using ostrel_test::HostAnswer;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::UpdatePhone;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Tests of an android-1 device serve this path and the iOS test serves the other one, so the path
// alone already separates the two kinds of query.
constexpr char kAndroidPath[] = "/service.ashx";
constexpr char kIosPath[] = "/appupdate2/service.ashx";

// The defaults matter to the assertions: an entry built here goes into the query body as
// "a,1,1.0;", and the text "host" must come back on the update record as _hostText1, which shows
// that the record is filled from the request's own entry.
ZelApplicationItemInfo App(const std::wstring& identifier, int kind = 0, int itunesId = 0) {
  ZelApplicationItemInfo a;
  a.identifier = identifier;
  a.version = L"1.0";
  a.versionCode = 1;
  a.appKind = kind;
  a.itunesId = itunesId;
  a.hostText1 = L"host";
  return a;
}

// requestId is the caller's number. The tests expect it back in the answer, which is how
// ReplacedCheck tells two checks of one device apart.
RequestAppUpdateMsg Request(const std::wstring& deviceId, int requestId,
                            std::vector<ZelApplicationItemInfo> apps,
                            const std::wstring& language = L"en") {
  RequestAppUpdateMsg r;
  r.deviceId = deviceId;
  r.requestId = requestId;
  r.apps = std::move(apps);
  r.language = language;
  r.projectId = L"P";
  return r;
}

// An answer element for the identifier; with byId it also carries the id.
std::string Element(const std::string& identifier, bool byId, const std::string& free = "0",
                    const std::string& newVersion = "2.0", const std::string& id = "") {
  // Update is fixed at "1", so each element built here reports an update. Element("a", true, "1",
  // "2.0", "11") gives {"f_id":"11","Identifier":"a","Update":"1","NewVersion":"2.0","Free":"1"}.
  return std::string("{") + (byId ? R"("f_id":")" + id + R"(",)" : "") + R"("Identifier":")" +
         identifier + R"(","Update":"1","NewVersion":")" + newVersion + R"(","Free":")" + free +
         R"("})";
}

// An empty vector gives {"Result":[]}, a well-formed answer without updates, which ReplacedCheck
// uses for its silent server.
std::string Answer(const std::vector<std::string>& elements) {
  std::string out = R"({"Result":[)";
  for (size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
  return out + "]}";
}

// The leading space is part of the INI format: the flag and the date are joined as in "1
// 2031-02-03", with month and day padded to two digits.
std::wstring Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[32];
  std::swprintf(text, 32, L" %04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  return text;
}

struct Host {
  // The key is captured by value, so the handler does not depend on the constructor's argument
  // staying alive. Only the two known device ids get a key; for another id the message is left as
  // it came.
  explicit Host(const std::string& key = "KEY-1")
      : keys([key](RequestDeviceInfoByDeviceIDMsg& m) {
          if (m.deviceId == L"android-1" || m.deviceId == L"ios-1") m.deviceKey = key;
        }) {}
  // The line is looked up by device key, not by device id, so a test asks for "KEY-1" although it
  // sent "android-1".
  std::wstring Ini(const std::wstring& key) {
    return CFileOperation::GetIniFileValue(module.data.file(std::wstring(L"device.ini")),
                                           L"DeviceNeedUpdate", key);
  }
  // The module is declared first so that it exists before the key handler is created and is
  // destroyed after it.
  ModuleHost module;
  HostAnswer<RequestDeviceInfoByDeviceIDMsg> keys;
};

// Five entries go in and two reach the query. "b" is dropped for its kind 4, and the next two for
// their K2multiple and K2mutiple endings, both spellings counting. "z.k2multiple" stays, because
// the match is case-sensitive.
TEST(DeviceAppUpdate, AndroidQueryLeavesOutKindFourAndMultiples) {
  Host host;
  host.module.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, Answer({Element("a", false)})));
  ModuleHost::Connect(UpdatePhone(0));
  RequestAppUpdateMsg request =
      Request(L"android-1", 31,
              {App(L"a"), App(L"b", 4), App(L"x.K2multiple"), App(L"y.K2mutiple"),
               App(L"z.k2multiple")});
  request.GetData();
  // This is checked before any waiting, so the id has to be set by GetData itself and not by the
  // worker.
  EXPECT_EQ(31, request.answerTaskId);
  ASSERT_TRUE(host.module.WaitForWorkers());
  // The end of the workers does not prove that the window has the message yet, so the count is
  // waited for separately before the contents are read.
  ASSERT_TRUE(host.module.window.WaitForCount(1));  // posted
  const auto requests = host.module.familyA.requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].query.find("act=404&cv=1&platform=4&"));
  // "&increment=1" is 12 characters long, so the comparison also pins the parameter to the very
  // end of the query.
  EXPECT_EQ("&increment=1", requests[0].query.substr(requests[0].query.size() - 12));
  EXPECT_EQ("&installedSofts=a,1,1.0;z.k2multiple,1,1.0;", requests[0].body);
  ASSERT_EQ(1u, host.module.window.Count());
  auto* answer = host.module.window.As<ResponseInsertAppUpdateMsg>(0);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(31, answer->requestId);
  EXPECT_EQ(L"android-1", answer->deviceId);
  // The filter applies to the query only: the answer still carries all five requested entries.
  EXPECT_EQ(5u, answer->apps.size());
  ASSERT_EQ(1u, answer->updates.size());
  EXPECT_EQ(0, answer->updates[0]->_deviceStatus);
  EXPECT_EQ(1, answer->updates[0]->_kind);
  EXPECT_EQ(0, answer->updates[0]->_isIos);
  EXPECT_EQ(L"host", answer->updates[0]->_hostText1);
  // The first field is 1 when the check found an update; NoUpdatesWritesZero covers the 0.
  EXPECT_EQ(L"1" + Today(), host.Ini(L"KEY-1"));
}

// Language decides two things separately. Of the three cases only "en" asks with act=504 and
// yields kind 2, and only "zh" goes to family B; "fr" shares its act with "zh" and its server with
// "en".
TEST(DeviceAppUpdate, IosQueryByLanguage) {
  struct Case {
    std::wstring language;
    bool familyB;
    const char* act;
    int kind;
  } cases[] = {{L"en", false, "act=504&", 2}, {L"zh", true, "act=2605&", 3}, {L"fr", false, "act=2605&", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.language));
    Host host;
    // Both families serve the same page, so a query sent to the wrong one would still be answered
    // and the mistake would show as a missing request on the expected server.
    for (LoopbackServer* s : {&host.module.familyA, &host.module.familyB}) {
      s->Serve(kIosPath, LoopbackServer::Reply::Page(
                             200, Answer({Element("a", true, "1", "2.0", "11"), Element("b", true, "0", "2.0", "12")})));
    }
    ModuleHost::Connect(UpdatePhone(1));
    // The third entry, id 13, has no element in the answer, which is why three requested entries
    // lead to two updates.
    Request(L"ios-1", 5, {App(L"a", 0, 11), App(L"b", 0, 12), App(L"c", 0, 13)}, c.language).GetData();
    ASSERT_TRUE(host.module.WaitForWorkers());
    ASSERT_TRUE(host.module.window.WaitForCount(1));  // posted
    LoopbackServer& used = c.familyB ? host.module.familyB : host.module.familyA;
    const auto requests = used.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].query.find(c.act));
    auto* answer = host.module.window.As<ResponseInsertAppUpdateMsg>(0);
    ASSERT_NE(nullptr, answer);
    ASSERT_EQ(2u, answer->updates.size());
    // On iOS the Free field selects the status: "1" gives 2 and "0" gives 3. The Android test has
    // Free "0" as well but expects status 0.
    EXPECT_EQ(2, answer->updates[0]->_deviceStatus);  // free
    EXPECT_EQ(3, answer->updates[1]->_deviceStatus);  // paid
    EXPECT_EQ(c.kind, answer->updates[0]->_kind);
    EXPECT_EQ(1, answer->updates[0]->_isIos);
    EXPECT_EQ(2u, answer->updateGroups.size());
  }
}

// The same identifier appears twice in both the request and the answer. Both records go into one
// group, while the flat list gets one record per group.
TEST(DeviceAppUpdate, OneGroupPerIdentifier) {
  Host host;
  host.module.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(
                                              200, Answer({Element("a", false, "0", "2.0"),
                                                           Element("a", false, "0", "3.0")})));
  ModuleHost::Connect(UpdatePhone(0));
  Request(L"android-1", 8, {App(L"a"), App(L"a")}).GetData();
  ASSERT_TRUE(host.module.WaitForWorkers());
  ASSERT_TRUE(host.module.window.WaitForCount(1));  // posted
  auto* answer = host.module.window.As<ResponseInsertAppUpdateMsg>(0);
  ASSERT_NE(nullptr, answer);
  ASSERT_EQ(1u, answer->updateGroups.size());
  EXPECT_EQ(L"a", answer->updateGroups[0].identifier);
  ASSERT_EQ(2u, answer->updateGroups[0].items.size());
  ASSERT_EQ(1u, answer->updates.size());
  // Comparing the pointers shows that the flat list and the group share one record instead of
  // holding two equal ones.
  EXPECT_EQ(answer->updateGroups[0].items[0], answer->updates[0]);
  // The first element in answer order represents the group, not the highest version: 2.0 is kept
  // although 3.0 follows.
  EXPECT_EQ(L"2.0", answer->updates[0]->_newVersion);
}

// A bare 0, an empty result and text that is no JSON all end the same way: the window still gets
// its message, with both lists empty, and the INI line is written with 0.
TEST(DeviceAppUpdate, NoUpdatesWritesZero) {
  for (const char* answer : {"0", R"({"Result":[]})", "not json"}) {
    SCOPED_TRACE(answer);
    Host host;
    host.module.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, answer));
    ModuleHost::Connect(UpdatePhone(0));
    Request(L"android-1", 8, {App(L"a")}).GetData();
    ASSERT_TRUE(host.module.WaitForWorkers());
    ASSERT_TRUE(host.module.window.WaitForCount(1));  // posted
    auto* m = host.module.window.As<ResponseInsertAppUpdateMsg>(0);
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(m->updates.empty() && m->updateGroups.empty());
    EXPECT_EQ(L"0" + Today(), host.Ini(L"KEY-1"));
  }
}

// The key is asked for once and comes back empty. Without a key there is no name for the INI line,
// so the file stays empty, but the answer must not depend on that.
TEST(DeviceAppUpdate, EmptyDeviceKeyWritesNoLineButAnswers) {
  Host host("");
  host.module.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, Answer({Element("a", false)})));
  ModuleHost::Connect(UpdatePhone(0));
  Request(L"android-1", 8, {App(L"a")}).GetData();
  ASSERT_TRUE(host.module.WaitForWorkers());
  ASSERT_TRUE(host.module.window.WaitForCount(1));  // posted
  EXPECT_EQ(1, host.keys.calls());
  EXPECT_EQ(1u, host.module.window.Count());
  EXPECT_TRUE(CFileOperation::ReadFile(host.module.data.file(std::wstring(L"device.ini"))).empty());
}

// No phone is connected here, so the check has to end before its first outside step: no query, no
// key look-up and no message.
TEST(DeviceAppUpdate, DisconnectedDeviceGetsNothing) {
  Host host;
  Request(L"nobody", 8, {App(L"a")}).GetData();
  ASSERT_TRUE(host.module.WaitForWorkers());
  EXPECT_EQ(0u, host.module.window.Count());
  EXPECT_EQ(0, host.keys.calls());
  EXPECT_EQ(0u, host.module.familyA.requestCount());
}

// A second check for the same device asks the first to stop. The first
// stops only where the collection of updates looks: with an update it is
// silent, without one it still writes and answers.
TEST(DeviceAppUpdate, ReplacedCheck) {
  for (bool firstHasUpdate : {true, false}) {
    SCOPED_TRACE(firstHasUpdate);
    Host host;
    Gate gate;
    // The counter is atomic because the handler can run for two requests at once, one of them held
    // at the gate.
    std::atomic<int> served{0};
    host.module.familyA.Serve(kAndroidPath, [&](const LoopbackServer::Request&) {
      // The increment returns 0 to exactly one request, so only the first check is held and the
      // second is answered at once.
      if (served++ == 0) {
        gate.Wait();
        return LoopbackServer::Reply::Page(
            200, firstHasUpdate ? Answer({Element("a", false)}) : Answer({}));
      }
      return LoopbackServer::Reply::Page(200, Answer({Element("a", false)}));
    });
    ModuleHost::Connect(UpdatePhone(0));
    Request(L"android-1", 1, {App(L"a")}).GetData();
    // The second check may start only after the first query has arrived; otherwise the second
    // could be the one that takes the gate.
    ASSERT_TRUE(host.module.familyA.waitForRequests(1, std::chrono::seconds(5)));
    Request(L"android-1", 2, {App(L"a")}).GetData();
    // The second check finishes while the first is still held, which fixes the order of answers as
    // 2 before 1.
    ASSERT_TRUE(host.module.window.WaitForCount(1));
    gate.Open();
    ASSERT_TRUE(host.module.WaitForWorkers());
    ASSERT_TRUE(host.module.window.WaitForCount(firstHasUpdate ? 1 : 2));  // posted
    std::vector<int> answered;
    for (auto* m : host.module.window.All<ResponseInsertAppUpdateMsg>()) {
      answered.push_back(m->requestId);
      // The records outlive both workers.
      for (const AppUpdateItemPtr& r : m->updates) EXPECT_EQ(L"a", r->_identifier);
    }
    EXPECT_EQ((firstHasUpdate ? std::vector<int>{2} : std::vector<int>{2, 1}), answered);
    // The key is looked up only by a check that gets as far as writing its line, so the stopped
    // check adds no call.
    EXPECT_EQ(firstHasUpdate ? 1 : 2, host.keys.calls());
  }
}

}  // namespace
