// The package lists: the three exported calls of OstrelDataHelper, run on
// the test's thread as the host runs them, and kind 33 through GetData.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "entry/OstrelManager.h"
#include "framework/CConfig.h"
#include "install/BuiltInSoftListMsg.h"
#include "install/OstrelDataHelper.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;

// Both paths get answers of the same shape. The host's language picks between them: a host made
// with "en", or with no language given, asks family A's server on this path, and one made with
// "zh" asks family B's server on the next.
constexpr char kPathA[] = "/protocol/GetSoftIdfInstallAndUnInstall";
constexpr char kPathB[] = "/protocol/GetPCSoftIdfInstallAndUnInstall";
constexpr char kBuiltInPath[] = "/protocol/getbuiltinsoftlist";

// The flags are whole bytes rather than bools so that a test can send a value such as 2, which the
// reader must not take for true. An entry given by name and label alone goes out with both flags
// 0.
struct Entry {
  std::string name;
  std::string label;
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  bool extra = false;  // a trailing field the reader does not know
};

// The list is written as its count and then one struct per entry. An empty vector still writes a
// list, with count 0, so the second list of an item keeps its place when the first has nothing in
// it.
void WriteEntries(NetStreamWriter& w, const std::vector<Entry>& entries) {
  w.BeginList(static_cast<int32_t>(entries.size()));
  for (const Entry& e : entries) {
    w.BeginStruct().String(e.name).String(e.label).Byte(e.flag1).Byte(e.flag2);
    // The two extra fields go in before the struct is closed. The reader has to pass over them to
    // the struct's end, or it would take the 77 for the start of the next entry.
    if (e.extra) w.Int(77).String("unknown");
    w.EndStruct();
  }
}

// One answer item per pair of lists; the reader takes only the first.
std::string PackageAnswer(
    const std::vector<std::pair<std::vector<Entry>, std::vector<Entry>>>& items, int status = 1) {
  NetStreamWriter w;
  // The status comes first and the items follow it with no count in front of them. Statuses 1 and
  // 3 are expected to be read, 0 and -1 to be refused.
  w.Int(status);
  for (const auto& [a, b] : items) {
    // The 9 fills the field in front of the two lists; no test looks at it. The install list must
    // be written before the uninstall list, since nothing but their order tells them apart.
    w.BeginStruct().Int(9);
    WriteEntries(w, a);
    WriteEntries(w, b);
    w.EndStruct();
  }
  return w.bytes();
}

struct BuiltIn {
  std::string identifier;
  std::string label;
};

// Unlike a package answer, this one holds a single struct with a counted list of records inside.
// An answer without records is still complete: status, struct and a list of count 0.
std::string BuiltInAnswer(const std::vector<BuiltIn>& records, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().BeginList(static_cast<int32_t>(records.size()));
  for (const BuiltIn& r : records) {
    // Identifier and label are the second and third fields. The fillers around them have differing
    // values, so a field read from the wrong place does not pass for the right one.
    w.BeginStruct().Int(1).String(r.identifier).String(r.label).Int(2).Int(3).Int64(4).Int(5);
    w.Int(6).Int(7).String("x").EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

// isBuiltIn is left at its default, which the tests rely on being false. The fixed version lets
// them check that marking an app leaves its other data alone.
ZelApplicationItemInfo App(const wchar_t* id, const wchar_t* label = L"") {
  ZelApplicationItemInfo a;
  a.identifier = id;
  a.version = L"1.0";
  a.builtInLabel = label;
  return a;
}

// Order and duplicates are kept, so comparing the result with a literal list also checks the order
// of the records and how often each was appended.
std::vector<std::wstring> Names(const std::vector<PackageNameEntry>& entries) {
  std::vector<std::wstring> out;
  for (const auto& e : entries) out.push_back(e.packageName);
  return out;
}

// These values show up in the query as platform=iPhone, fw=7%2E1%2E2, isipad=1 and isjailbreak=0.
// Both lists start empty, which matters because the calls append to them.
InstallAndUninstallPackageNames IPadNotJailbroken() {
  InstallAndUninstallPackageNames names;
  names.platform = L"iPhone";
  names.fw = L"7.1.2";
  names.isPad = true;
  names.jailbroken = false;
  return names;
}

TEST(PackageLists, PathFollowsTheFamily) {
  struct Case {
    const wchar_t* language;
    bool familyB;
    const char* path;
  };
  for (const Case& c : {Case{L"en", false, kPathA}, Case{L"zh", true, kPathB}}) {
    // The language is given when the host is built, so each case needs a host of its own. That
    // also gives each case new servers with no earlier requests on them.
    ModuleHost host(c.language);
    LoopbackServer& asked = c.familyB ? host.familyB : host.familyA;
    // From the outside in, the braces are the items, one item's pair of lists, a list and an
    // entry: one item that installs com.a and uninstalls nothing.
    asked.Serve(c.path, LoopbackServer::Reply::Page(200, PackageAnswer({{{{"com.a", "A"}}, {}}})));
    InstallAndUninstallPackageNames names = IPadNotJailbroken();
    OstrelDataHelper::GetInstallAndUninstall(names);
    EXPECT_EQ(Names(names.installNames), (std::vector<std::wstring>{L"com.a"}));
    auto requests = asked.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, c.path);
    // The asked server can't see a request that went to the other family, so that server's count
    // is checked as well.
    EXPECT_EQ((c.familyB ? host.familyA : host.familyB).requestCount(), 0u);
  }
}

// The language flips while the host asks: each request's path and host come
// from one reading of it, so a family's host only ever sees its own path.
TEST(PackageLists, LanguageChangesNeverMixTheFamilies) {
  ModuleHost host(L"en");
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (bool zh = false; !stop.load(); zh = !zh) CConfig::GetInstance()->language = zh ? L"zh" : L"en";
  });
  for (int i = 0; i < 300; ++i) {
    InstallAndUninstallPackageNames names = IPadNotJailbroken();
    OstrelDataHelper::GetInstallAndUninstall(names);  // 404s: nothing appended
    TandrelPackageNames tandrel;
    OstrelDataHelper::GetTandrlInstallAndUninstall(tandrel);
  }
  stop.store(true);
  flipper.join();
  const auto a = host.familyA.requests();
  const auto b = host.familyB.requests();
  EXPECT_EQ(a.size() + b.size(), 600u);
  EXPECT_GT(a.size(), 0u);
  EXPECT_GT(b.size(), 0u);
  size_t mixed = 0;
  for (const auto& r : a) mixed += r.path != kPathA;
  for (const auto& r : b) mixed += r.path != kPathB;
  EXPECT_EQ(mixed, 0u);
}

TEST(PackageLists, QueryAndRecords) {
  ModuleHost host;
  // The space and the ampersand show that the value is escaped: "ch 1&2" must arrive as ch+1%262.
  // A bare ampersand would end the parameter after "ch 1" and start a new one.
  CConfig::GetInstance()->channelId = std::string("ch 1&2");
  host.familyA.Serve(kPathA,
                     LoopbackServer::Reply::Page(
                         200, PackageAnswer({{{{"com.a", "标签", 1, 0}, {"com.b", "B", 0, 1}},
                                              {{"com.old", "", 2, 1}}}})));
  InstallAndUninstallPackageNames names = IPadNotJailbroken();
  // The cuid is set although the expected query has no parameter for it, which shows that this
  // call does not send it.
  names.cuid = L"cuid-1";
  OstrelDataHelper::GetInstallAndUninstall(names);
  // The configuration is a singleton that outlives this test. It is reset before the first ASSERT,
  // because a failing ASSERT returns at once and would leave the channel set for the next test,
  // which expects an empty channelid.
  CConfig::GetInstance()->channelId = std::string();

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The query is compared whole, so the order of the parameters, the leading ampersand and the
  // dots escaped as %2E all count.
  EXPECT_EQ(requests[0].query,
            "&version=0&platform=iPhone&fw=7%2E1%2E2&isipad=1&isjailbreak=0&channelid=ch+1%262");
  ASSERT_EQ(names.installNames.size(), 2u);
  EXPECT_EQ(names.installNames[0].label, L"标签");
  EXPECT_TRUE(names.installNames[0].flag1);
  EXPECT_FALSE(names.installNames[0].flag2);
  EXPECT_FALSE(names.installNames[1].flag1);
  EXPECT_TRUE(names.installNames[1].flag2);
  ASSERT_EQ(names.uninstallNames.size(), 1u);
  EXPECT_EQ(names.uninstallNames[0].packageName, L"com.old");
  EXPECT_FALSE(names.uninstallNames[0].flag1);  // 2 is not 1
  EXPECT_TRUE(names.uninstallNames[0].flag2);
}

// This structure is given only a firmware and the iPad flag, yet the query must carry
// platform=iPhone and isjailbreak=0, so the call supplies those itself. The answer is read as for
// the other call, but only the names are kept: the install list goes to newNames and the uninstall
// list to oldNames.
TEST(PackageLists, TandrelAsksForAnIphoneNotJailbroken) {
  ModuleHost host;
  host.familyA.Serve(kPathA, LoopbackServer::Reply::Page(
                                 200, PackageAnswer({{{{"com.new1", "l", 1, 1}, {"com.new2", "l"}},
                                                      {{"com.old1", "label"}}}})));
  TandrelPackageNames names;
  names.fw = L"8.0";
  names.isPad = false;
  OstrelDataHelper::GetTandrlInstallAndUninstall(names);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query,
            "&version=0&platform=iPhone&fw=8%2E0&isipad=0&isjailbreak=0&channelid=");
  EXPECT_EQ(names.newNames, (std::vector<std::wstring>{L"com.new1", L"com.new2"}));
  EXPECT_EQ(names.oldNames, (std::vector<std::wstring>{L"com.old1"}));
}

TEST(PackageLists, FailedAnswersAppendNothing) {
  ModuleHost host;
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  const std::string good = PackageAnswer({{{{"com.a", "A"}}, {{"com.b", "B"}}}});
  // The server sends the first half of a good answer and then goes quiet, so the call already
  // holds some bytes when the time-out strikes. Those bytes must not turn into entries.
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(good, good.size() / 2);
  // The server's limit of 30 seconds lies well above the 10 seconds allowed below. A call that
  // waited for the server instead of its own 300 ms time-out would fail the time check.
  stalled.stallLimit = std::chrono::seconds(30);
  // Apart from the empty and the 404 answer, the bodies hold real entries. Empty lists at the end
  // therefore mean that the answer was refused, not that it had nothing to give.
  const std::pair<const char*, LoopbackServer::Reply> cases[] = {
      {"status 0", LoopbackServer::Reply::Page(200, PackageAnswer({{{{"com.a", "A"}}, {}}}, 0))},
      {"status -1", LoopbackServer::Reply::Page(200, PackageAnswer({{{{"com.a", "A"}}, {}}}, -1))},
      {"wrong total length", LoopbackServer::Reply::Page(200, good + "z")},
      {"empty", LoopbackServer::Reply::Page(200, "")},
      {"404", LoopbackServer::Reply::Page(404, "<html>not found</html>")},
      {"stall", stalled},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    host.familyA.Serve(kPathA, reply);
    InstallAndUninstallPackageNames names = IPadNotJailbroken();
    TandrelPackageNames tandrel;
    const auto start = std::chrono::steady_clock::now();
    OstrelDataHelper::GetInstallAndUninstall(names);
    OstrelDataHelper::GetTandrlInstallAndUninstall(tandrel);
    // Far below the stall's own limit: the receive time-out ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(names.installNames.empty());
    EXPECT_TRUE(names.uninstallNames.empty());
    EXPECT_TRUE(tandrel.newNames.empty());
    EXPECT_TRUE(tandrel.oldNames.empty());
  }
}

// Status 3 is accepted like status 1, and the second item is dropped whole. The extra fields of
// com.a come before com.b in the same list, so reading com.b correctly proves that they were
// skipped to their end.
TEST(PackageLists, FirstItemOnlyTrailingFieldsSkippedAndCallsAppend) {
  ModuleHost host;
  host.familyA.Serve(kPathA,
                     LoopbackServer::Reply::Page(
                         200, PackageAnswer({{{{"com.a", "A", 1, 0, true}, {"com.b", "B"}},
                                              {{"com.c", "C", 0, 1, true}}},
                                             {{{"com.second", "S"}}, {{"com.second.b", "S"}}}},
                                            3)));
  InstallAndUninstallPackageNames names = IPadNotJailbroken();
  OstrelDataHelper::GetInstallAndUninstall(names);
  EXPECT_EQ(Names(names.installNames), (std::vector<std::wstring>{L"com.a", L"com.b"}));
  EXPECT_EQ(Names(names.uninstallNames), (std::vector<std::wstring>{L"com.c"}));
  EXPECT_TRUE(names.uninstallNames[0].flag2);
  // The same structure is passed again without being cleared, and the records are added behind the
  // old ones: two install names become four, one uninstall name becomes two. A caller who wants
  // only the new lists has to start with empty ones.
  OstrelDataHelper::GetInstallAndUninstall(names);
  EXPECT_EQ(Names(names.installNames),
            (std::vector<std::wstring>{L"com.a", L"com.b", L"com.a", L"com.b"}));
  EXPECT_EQ(Names(names.uninstallNames), (std::vector<std::wstring>{L"com.c", L"com.c"}));
}

TEST(BuiltInList, MarksEveryMatchingAppOnACopy) {
  ModuleHost host;
  struct Case {
    const char* name;
    std::vector<BuiltIn> records;
    std::vector<bool> marked;
    std::vector<std::wstring> labels;
  };
  // Each case is checked against the same three apps: com.same twice without a label, and com.keep
  // labelled "own". One record for com.same marks both of its apps. Two records for com.keep are
  // applied in turn, so "first" is overwritten by the second label. Identifiers are compared with
  // their case.
  const std::vector<Case> cases = {
      {"both of one identifier",
       {{"com.same", "sys"}},
       {true, true, false},
       {L"sys", L"sys", L"own"}},
      {"no match", {{"com.other", "x"}}, {false, false, false}, {L"", L"", L"own"}},
      {"label replaced, last record wins",
       {{"com.keep", "first"}, {"com.keep", "系统"}},
       {false, false, true},
       {L"", L"", L"系统"}},
      {"case differs", {{"COM.SAME", "x"}}, {false, false, false}, {L"", L"", L"own"}},
      {"status 0 marks nothing", {}, {false, false, false}, {L"", L"", L"own"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case without records is the one answered with status 0; the others get status 1.
    host.familyA.Serve(kBuiltInPath, LoopbackServer::Reply::Page(
                                         200, BuiltInAnswer(c.records, c.records.empty() ? 0 : 1)));
    std::vector<ZelApplicationItemInfo> apps = {App(L"com.same"), App(L"com.same"),
                                                App(L"com.keep", L"own")};
    // This copy is taken before the call so that the caller's labels can be compared afterwards.
    // The marks and new labels may appear only in the returned list, which keeps the size and
    // order of the input.
    const std::vector<ZelApplicationItemInfo> before = apps;
    const std::vector<ZelApplicationItemInfo> marked =
        OstrelDataHelper::GetSystemAppBuilt(apps, L"com.same,com.keep", L"9.0", L"iPhone");
    ASSERT_EQ(marked.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(marked[i].isBuiltIn, c.marked[i]) << i;
      EXPECT_EQ(marked[i].builtInLabel, c.labels[i]) << i;
      EXPECT_EQ(marked[i].version, L"1.0");
      EXPECT_FALSE(apps[i].isBuiltIn);  // the caller's list is not changed
      EXPECT_EQ(apps[i].builtInLabel, before[i].builtInLabel);
    }
  }
}

TEST(BuiltInList, KindThirtyThreeIsAnsweredInPlaceOnGetDataOnly) {
  ModuleHost host;
  host.familyA.Serve(kBuiltInPath,
                     LoopbackServer::Reply::Page(200, BuiltInAnswer({{"com.sys", "内置"}})));
  RequestGetBuiltInSoftListMsg request;
  request.fw = L"9.3";
  request.platform = L"iPhone";
  request.identifiers = L"com.sys,com.mine";
  // The apps stand in the opposite order to the identifiers, and the one record is for com.sys.
  // Marking by position would hit com.mine at index 0; matching by identifier marks index 1.
  request.apps = {App(L"com.mine"), App(L"com.sys")};
  // The result is in request.apps as soon as this returns, so no wait is needed, and no task id is
  // given out.
  request.GetData();
  ASSERT_EQ(request.apps.size(), 2u);
  EXPECT_FALSE(request.apps[0].isBuiltIn);
  EXPECT_TRUE(request.apps[1].isBuiltIn);
  EXPECT_EQ(request.apps[1].builtInLabel, L"内置");
  EXPECT_EQ(request.taskId, 0);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, kBuiltInPath);
  EXPECT_EQ(requests[0].body, "&platform=iPhone&fw=9%2E3&identifiers=com%2Esys%2Ccom%2Emine");

  RequestGetBuiltInSoftListMsg sent;
  sent.apps = {App(L"com.sys")};
  // Send accepts the message but does no work for it: the app stays unmarked and the server's
  // count stays at the one request from GetData above.
  EXPECT_TRUE(sent.Send());
  EXPECT_FALSE(sent.apps[0].isBuiltIn);
  EXPECT_EQ(host.familyA.requestCount(), 1u);
}

TEST(BuiltInList, NullRequestIsAccepted) {
  ModuleHost host;
  OstrelManager manager;
  BaseGetData<RequestGetBuiltInSoftListMsg>& launcher = manager;
  // The call goes through the base for this message type, with the null cast to that type. Null
  // must return true and must not send a request.
  EXPECT_TRUE(launcher.Handle(static_cast<RequestGetBuiltInSoftListMsg*>(nullptr)));
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

}  // namespace
