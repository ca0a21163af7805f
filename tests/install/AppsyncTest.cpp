// The AppSync add-on through the test host: the navigation request, reuse of
// a current zip, the direct download, the hand-over to the download centre
// and its wait, the unpacked package list delivered through the message
// center, and names and archives that must not leave DownloadTemp.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "install/AppsyncMsg.h"
#include "install/DownloadCenterMsg.h"
#include "install/LoadAppsyncThread.h"
#include "install/PathLock.h"
#include "support/DownloadCenterStub.h"
#include "support/ModuleHost.h"
#include "support/RecordingHandler.h"
#include "support/ScopedSetting.h"
#include "support/ZipBuilder.h"

using ostrel_test::DownloadCenterStub;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::RecordingHandler;
using ostrel_test::ScopedSetting;
using ostrel_test::ZipBytes;
using ostrel_test::ZipEntry;
using Notice = DownloadCenterStub::Notice;

namespace {

constexpr char kNavPath[] = "/nav/download.aspx";

// Each archive is built once: it holds the time it was made, so two builds
// may differ.
const std::string& Package(const std::vector<int>& numbers) {
  // The key keeps the order of the numbers, which is also their order inside the archive: {3, 1}
  // and {1, 3} are two archives. std::map does not move its values on insert, so a returned
  // reference stays good while later archives are built.
  static std::map<std::vector<int>, std::string> built;
  auto it = built.find(numbers);
  if (it != built.end()) return it->second;
  std::vector<ZipEntry> entries;
  for (int n : numbers) entries.push_back({"vxapp" + std::to_string(n) + ".deb", "deb " + std::to_string(n)});
  // Not a package: its absence from the expected lists shows that the module picks from what it
  // unpacked.
  entries.push_back({"readme.txt", "read me"});
  return built[numbers] = ZipBytes(entries);
}

std::string Upper(std::string s) {
  // toupper is undefined for most negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

class AppsyncTest : public ::testing::Test {
 protected:
  std::wstring DataDir() { return host.data.path() + L"data/"; }
  std::wstring Folder() { return DataDir() + L"DownloadTemp\\"; }
  std::string ZipFile() { return host.data.read("data/DownloadTemp/appsync_9.3_iPhone6,1.zip"); }
  bool PlaceZip(const std::string& bytes) {
    return host.data.write("data/DownloadTemp/appsync_9.3_iPhone6,1.zip", bytes);
  }
  std::vector<std::wstring> Debs(std::vector<int> numbers) {
    std::vector<std::wstring> out;
    for (int n : numbers)
      out.push_back(Folder() + L"9.3_iPhone6,1\\vxapp" + CStrOperation::IntToWString(n) + L".deb");
    return out;
  }

  // Starts a worker and returns without waiting for it. The request object is gone by then, so the
  // worker can't depend on it; the returned id ends the name of the worker's thread and comes back
  // in its answer.
  int Ask(const std::wstring& fw = L"9.3", const std::wstring& model = L"iPhone6,1") {
    RequestDownloadAppsync request;
    request.deviceId = L"ios-1";
    request.fwVersion = fw;
    request.model = model;
    request.GetData();
    EXPECT_GT(request.requestTaskId, 0);
    return request.requestTaskId;
  }

  // One request to its single answer (checked to be the only one once the
  // worker ended).
  ResponseDownloadAppsync AskAndWait(const std::wstring& fw = L"9.3",
                                     const std::wstring& model = L"iPhone6,1") {
    const size_t before = answers.Count();
    const int id = Ask(fw, model);
    // The count is taken after the workers ended, as a second answer could otherwise still be
    // under way. When none came, an empty answer is returned so that At is not called past the
    // end.
    EXPECT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(answers.Count(), before + 1);
    if (answers.Count() <= before) return ResponseDownloadAppsync();
    ResponseDownloadAppsync answer = answers.At(before);
    EXPECT_EQ(answer.requestTaskId, id);
    EXPECT_EQ(answer.deviceId, L"ios-1");
    EXPECT_EQ(answer.taskId, 0);
    return answer;
  }

  size_t NavRequests() {
    size_t n = 0;
    for (const auto& r : host.familyA.requests())
      if (r.path == kNavPath) ++n;
    return n;
  }

  ModuleHost host;
  DownloadCenterStub center;
  RecordingHandler<ResponseDownloadAppsync> answers;
};

TEST(AppsyncUrlTest, NavigationHostOfTheFamilyThenTheLanguage) {
  ScopedSetting a(L"Host.Main.A", L"main-a.test");
  ScopedSetting b(L"Host.Navigation.B", L"nav-b.test");
  EXPECT_EQ(BuildAppsyncUrl(L"en", L"9.3", L"iPhone6,1"),
            L"http://main-a.test/nav/download.aspx?id=appsync&fwversion=9.3&Model=iPhone6,1&lan=en");
  // Language en takes the main host of family A with a /nav prefix, zh the navigation host of
  // family B without one. The model %s must come through as plain text, which it would not if it
  // were used as a format string.
  EXPECT_EQ(BuildAppsyncUrl(L"zh", L"9.3", L"%s"),
            L"http://nav-b.test/download.aspx?id=appsync&fwversion=9.3&Model=%s&lan=zh");
}

TEST_F(AppsyncTest, DirectDownloadUnpacksAndListsThePackagesInOrder) {
  // The archive holds 3 before 1, and the answer must list 1 before 3. With no zip on disk there
  // is nothing to compare, so the single request is the download itself, without a header request
  // ahead of it.
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({3, 1})));
  const ResponseDownloadAppsync answer = AskAndWait();
  EXPECT_EQ(answer.debPaths, Debs({1, 3}));

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "id=appsync&fwversion=9.3&Model=iPhone6,1&lan=en");
  EXPECT_EQ(ZipFile(), Package({3, 1}));
  EXPECT_EQ(host.data.read("data/DownloadTemp/9.3_iPhone6,1/vxapp3.deb"), "deb 3");
  EXPECT_TRUE(center.Downloads().empty());
}

TEST_F(AppsyncTest, CurrencyOfTheZipOnDisk) {
  const std::string onDisk = Package({1, 2});
  const std::string served = Package({1, 2, 3});  // longer: found only on a download
  std::string sameLength = onDisk;
  // Flips the lowest bit of the last byte: the length stays, the content differs, and a download
  // would be noticed in ZipFile.
  sameLength[sameLength.size() - 1] ^= 1;
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
    bool reused;
  };
  auto with = [](std::string body, std::vector<std::pair<std::string, std::string>> headers,
                 LoopbackServer::Fault fault = LoopbackServer::Fault::None) {
    LoopbackServer::Reply r = LoopbackServer::Reply::Page(200, std::move(body));
    r.headers = std::move(headers);
    r.fault = fault;
    return r;
  };
  const std::string md5 = CStrOperation::GetMD5(onDisk);
  // A match of either the MD5 or the length is enough to keep the zip on disk. The rows with a
  // matching MD5 serve the longer archive, so the length can't be what decided; in the row with
  // equal length the MD5 is wrong and the zip is still kept. With both differing, or neither
  // header present, the archive is fetched.
  const Case cases[] = {
      {"length matches, no MD5", with(sameLength, {}), true},
      {"MD5 in capitals matches", with(served, {{"Content-MD5", Upper(md5)}}), true},
      {"lower-case header name", with(served, {{"content-md5", md5}}), true},
      {"MD5 differs, length equal", with(sameLength, {{"Content-MD5", std::string(32, 'a')}}), true},
      {"MD5 differs, length differs", with(served, {{"Content-MD5", std::string(32, 'a')}}), false},
      {"no headers", with(served, {}, LoopbackServer::Fault::NoLength), false},
  };
  for (const Case& c : cases) {
    host.familyA.clearRequests();
    // Put back for each row, because a row that downloads overwrites it. The unpacked folder is
    // removed as well, so the listed packages must come from unpacking the zip again.
    ASSERT_TRUE(PlaceZip(onDisk));
    std::filesystem::remove_all(host.data.file("data/DownloadTemp/9.3_iPhone6,1"));
    host.familyA.Serve(kNavPath, c.reply);
    const ResponseDownloadAppsync answer = AskAndWait();
    if (c.reused) {
      EXPECT_EQ(NavRequests(), 1u) << c.what;  // the header request alone
      EXPECT_EQ(ZipFile(), onDisk) << c.what;
      EXPECT_EQ(answer.debPaths, Debs({1, 2})) << c.what;  // unpacked again
    } else {
      EXPECT_EQ(NavRequests(), 2u) << c.what;
      EXPECT_EQ(ZipFile(), served) << c.what;
      EXPECT_EQ(answer.debPaths, Debs({1, 2, 3})) << c.what;
    }
  }
}

// The package on disk stays until a download has replaced it: a header
// request that reaches no server, or an error page whose headers happen to
// match, never costs the usable package.
TEST_F(AppsyncTest, ThePackageOnDiskStaysUntilADownloadReplacedIt) {
  const std::string onDisk = Package({1, 2});
  const std::string md5 = CStrOperation::GetMD5(onDisk);
  auto errorPage = [&](int status) {
    // As long as the zip, and naming its digest: only the status says it is
    // no answer about the package.
    LoopbackServer::Reply r = LoopbackServer::Reply::Page(status, std::string(onDisk.size(), 'e'));
    r.headers = {{"Content-MD5", md5}};
    return r;
  };
  struct Case {
    const char* what;
    bool unreachable;
    LoopbackServer::Reply reply;
    size_t navRequests;
  } cases[] = {
      {"server unreachable", true, LoopbackServer::Reply::Page(200, ""), 0},
      {"404 with matching headers", false, errorPage(404), 2},
      {"500 with matching headers", false, errorPage(500), 2},
  };
  for (const Case& c : cases) {
    host.familyA.clearRequests();
    ASSERT_TRUE(PlaceZip(onDisk));
    std::filesystem::remove_all(host.data.file("data/DownloadTemp/9.3_iPhone6,1"));
    host.familyA.Serve(kNavPath, c.reply);
    std::optional<ScopedSetting> down;
    if (c.unreachable) down.emplace(L"Host.Main.A", L"127.0.0.1:1");
    const size_t before = center.Downloads().size();
    const ResponseDownloadAppsync answer = AskAndWait();
    EXPECT_EQ(answer.debPaths, Debs({1, 2})) << c.what;
    EXPECT_EQ(ZipFile(), onDisk) << c.what;
    EXPECT_EQ(NavRequests(), c.navRequests) << c.what;
    // Not current: the direct download was tried and the centre asked.
    EXPECT_EQ(center.Downloads().size(), before + 1) << c.what;
  }

  // A download that did replace it: the old package's files go with it.
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({3})));
  EXPECT_EQ(AskAndWait().debPaths, Debs({3}));
  EXPECT_EQ(ZipFile(), Package({3}));
  EXPECT_FALSE(host.data.exists("data/DownloadTemp/9.3_iPhone6,1/vxapp1.deb"));
}

TEST_F(AppsyncTest, RedirectToTheFileIsFollowed) {
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Redirect(302, host.familyA.url("/files/a.zip")));
  host.familyA.Serve("/files/a.zip", LoopbackServer::Reply::Page(200, Package({2})));
  EXPECT_EQ(AskAndWait().debPaths, Debs({2}));
}

TEST_F(AppsyncTest, FailedDirectDownloadGoesToTheCentreAndWaitsForItsNotice) {
  DownloadCenterStub::Download d = DownloadCenterStub::Accepts(41);
  // The notice carries 41, the id the centre accepted with; a notice with another id would not end
  // the wait.
  d.notice = Notice::Complete;
  d.noticeId = 41;
  d.placeZip = true;
  d.zip = Package({1, 2, 3});
  center.ScriptDownloads({d});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));

  EXPECT_EQ(AskAndWait().debPaths, Debs({1, 2, 3}));
  auto sent = center.Downloads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, CCodeOperation::UTF_8ToUnicode(host.familyA.url(
                             "/nav/download.aspx?id=appsync&fwversion=9.3&Model=iPhone6,1&lan=en")));
  EXPECT_EQ(sent[0].folder, Folder());
  EXPECT_EQ(sent[0].fileName, L"appsync_9.3_iPhone6,1");
  EXPECT_EQ(sent[0].downloadKind, 2);
  EXPECT_EQ(sent[0].downloadInt1, 0);
  EXPECT_EQ(sent[0].downloadInt2, 0);
  EXPECT_FALSE(sent[0].downloadFlag);
  // The stub copies the message before it fills in its reply, so these are the values the module
  // sent: no success and no ids yet.
  EXPECT_FALSE(sent[0].success);
  EXPECT_EQ(sent[0].downloadTaskId, 0);
  EXPECT_EQ(sent[0].presentTaskId, 0);
  EXPECT_TRUE(sent[0].downloadText1.empty() && sent[0].downloadText6.empty());
}

// A refusal that names a task already present is waited for like an accepted one, by
// presentTaskId. In the last row the notice arrives before GetData has returned, so the worker
// must be able to take it in before it has read the id. Complete without a zip ends in an empty
// list, just as Error and Removed do.
TEST_F(AppsyncTest, EveryNoticeOfThePendingTaskEndsTheWait) {
  struct Case {
    DownloadCenterStub::Download download;
    Notice notice;
    DownloadCenterStub::From from;
    bool placeZip;
    std::vector<int> debs;
  } cases[] = {
      {DownloadCenterStub::Accepts(7), Notice::Complete, DownloadCenterStub::From::OwnThread, false, {}},
      {DownloadCenterStub::Accepts(7), Notice::Error, DownloadCenterStub::From::OwnThread, false, {}},
      {DownloadCenterStub::Accepts(7), Notice::Removed, DownloadCenterStub::From::OwnThread, false, {}},
      {DownloadCenterStub::Present(7), Notice::Complete, DownloadCenterStub::From::OwnThread, true, {1}},
      {DownloadCenterStub::Accepts(7), Notice::Complete, DownloadCenterStub::From::InsideGetData, true, {1}},
  };
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(500, "busy"));
  for (Case& c : cases) {
    // Without this, the zip of an earlier round could supply the packages.
    std::filesystem::remove_all(host.data.file("data/DownloadTemp"));
    c.download.notice = c.notice;
    c.download.noticeId = 7;
    c.download.from = c.from;
    c.download.placeZip = c.placeZip;
    c.download.zip = Package({1});
    center.ScriptDownloads({c.download});
    EXPECT_EQ(AskAndWait().debPaths, Debs(c.debs)) << static_cast<int>(c.notice);
  }
}

TEST_F(AppsyncTest, RefusingCentreMeansNoWaitAndAnEmptyList) {
  // No success and a presentTaskId of 0 leave no task whose notice could be waited for.
  center.ScriptDownloads({DownloadCenterStub::Refuses(3)});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));
  EXPECT_TRUE(AskAndWait().debPaths.empty());
  EXPECT_EQ(center.Downloads().size(), 1u);
}

TEST_F(AppsyncTest, OtherIdsAreIgnoredUntilAStopThenOneAnswer) {
  DownloadCenterStub::Download d = DownloadCenterStub::Accepts(8);
  d.notice = Notice::Complete;
  d.noticeId = 9;
  center.ScriptDownloads({d});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));

  const int id = Ask();
  // Task 8 is pending, so the notices for 9, 10 and 0 must pass by. The first comes from the
  // stub's own thread, and waiting for its delivery makes the 200 ms of silence below cover it
  // too.
  ASSERT_TRUE(center.WaitForNotices(1));
  DownloadCenterStub::Notify(Notice::Error, 10);
  DownloadCenterStub::Notify(Notice::Removed, 0);
  EXPECT_FALSE(answers.WaitForCount(1, std::chrono::milliseconds(200)));
  // The worker waits, attached as the centre's three handlers.
  EXPECT_EQ(Singleton::GetMessageCenter()->HandlerCount(typeid(ResponseDownloadCompleteMsg).name()),
            1u);
  Singleton::GetThreadManager()->ExitThread("RequestDownloadAppsyncThread-" + std::to_string(id));
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_EQ(answers.Count(), 1u);
  EXPECT_TRUE(answers.At(0).debPaths.empty());
  // Gone once it ended.
  for (const char* type : {typeid(ResponseDownloadCompleteMsg).name(),
                           typeid(ResponseDownloadErrorMsg).name(),
                           typeid(ResponseDownloadRemovedMsg).name()})
    EXPECT_EQ(Singleton::GetMessageCenter()->HandlerCount(type), 0u) << type;
}

TEST_F(AppsyncTest, SettingBoundsTheCentreWait) {
  ScopedSetting limit(L"AppSync.CenterWaitMs", L"100");
  // The centre accepts and then sends nothing, so the 100 ms limit is what ends the wait.
  center.ScriptDownloads({DownloadCenterStub::Accepts(5)});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));
  EXPECT_TRUE(AskAndWait().debPaths.empty());
}

TEST(AppsyncCenterWaitTest, EveryValueGivesAWaitThatEnds) {
  struct Case {
    const wchar_t* value;  // nullptr: not set
    DWORD ms;
  } cases[] = {
      {nullptr, 1800000}, {L"0", 1800000}, {L"-1", 1800000}, {L"250", 250},
      {L"99999999999", 0xFFFFFFFEu},  // below INFINITE
  };
  for (const Case& c : cases) {
    std::optional<ScopedSetting> set;
    if (c.value != nullptr) set.emplace(L"AppSync.CenterWaitMs", c.value);
    EXPECT_EQ(AppsyncCenterWaitMs(), c.ms) << (c.value ? c.value : L"(none)");
  }
}

// The centre's "already present" can name a task that ended before the
// worker listened: no notice comes. The wait runs out, one line says so,
// and the package on disk is answered.
TEST_F(AppsyncTest, AlreadyPresentWithoutANoticeEndsOnTheLimitAndAnswersFromDisk) {
  ScopedSetting limit(L"AppSync.CenterWaitMs", L"150");
  ASSERT_TRUE(PlaceZip(Package({1, 2})));
  center.ScriptDownloads({DownloadCenterStub::Present(33)});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));

  const auto start = std::chrono::steady_clock::now();
  Ask();
  ASSERT_TRUE(answers.WaitForCount(1, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_EQ(answers.Count(), 1u);
  EXPECT_EQ(answers.At(0).debPaths, Debs({1, 2}));
  ASSERT_EQ(center.Downloads().size(), 1u);

  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  const std::string line = "no notice of download task 33 within 150 ms";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos);
}

TEST_F(AppsyncTest, HostileArchivesGiveAnEmptyListAndNothingOutside) {
  // The first entry is good in each archive, and it must not be left on disk either: one bad entry
  // rejects the whole archive. From the unpack folder, one step up lands in DownloadTemp and two
  // steps, written with backslashes, in data, which is where the checks below look.
  const std::vector<std::vector<ZipEntry>> cases = {
      {{"vxapp1.deb", "1"}, {"../escaped.deb", "x"}},
      {{"vxapp1.deb", "1"}, {"/abs.deb", "x"}},
      {{"vxapp1.deb", "1"}, {"..\\..\\escaped.deb", "x"}},
      {{"vxapp1.deb", "1"}, {"vxapp2.deb", "/etc/passwd", true}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::filesystem::remove_all(host.data.file("data/DownloadTemp"));
    host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, ZipBytes(cases[i])));
    EXPECT_TRUE(AskAndWait().debPaths.empty()) << i;
    EXPECT_FALSE(host.data.exists("data/escaped.deb")) << i;
    EXPECT_FALSE(host.data.exists("data/DownloadTemp/escaped.deb")) << i;
    EXPECT_FALSE(host.data.exists("data/DownloadTemp/9.3_iPhone6,1/vxapp1.deb")) << i;
  }
}

TEST_F(AppsyncTest, ArchiveInflatingPastTheAddOnCapIsRefused) {
  ScopedSetting cap(L"AddOn.MaxUnpackBytes", L"100000");
  const std::string bomb = ZipBytes({{"vxapp1.deb", std::string(60000, 'a')},
                                     {"vxapp2.deb", std::string(60000, 'b')}});
  ASSERT_LT(bomb.size(), 2000u);
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, bomb));
  EXPECT_TRUE(AskAndWait().debPaths.empty());
  EXPECT_FALSE(host.data.exists("data/DownloadTemp/9.3_iPhone6,1"));

  const std::string fits = ZipBytes({{"vxapp1.deb", std::string(60000, 'a')}});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, fits));
  EXPECT_EQ(AskAndWait().debPaths, Debs({1}));
}

TEST_F(AppsyncTest, NamesFromTheRequestStayInsideDownloadTemp) {
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({1})));
  // Slashes and backslashes become underscores and the dots stay, so 9.3/../x and a\b join into
  // the one name 9.3_.._x_a_b. As a single path part it can't climb out of DownloadTemp.
  const ResponseDownloadAppsync answer = AskAndWait(L"9.3/../x", L"a\\b");
  ASSERT_EQ(answer.debPaths.size(), 1u);
  EXPECT_EQ(answer.debPaths[0], Folder() + L"9.3_.._x_a_b\\vxapp1.deb");
  EXPECT_TRUE(host.data.exists("data/DownloadTemp/appsync_9.3_.._x_a_b.zip"));
  EXPECT_TRUE(host.data.exists("data/DownloadTemp/9.3_.._x_a_b/vxapp1.deb"));
  EXPECT_FALSE(host.data.exists("data/x"));
  EXPECT_FALSE(host.data.exists("data/DownloadTemp/x_a_b"));
}

TEST_F(AppsyncTest, OverLongNameAnswersEmptyAndTouchesNoFile) {
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({1})));
  // A version of 300 characters is turned down before the first request; the folder is not even
  // created, and an answer still arrives.
  EXPECT_TRUE(AskAndWait(std::wstring(300, L'9')).debPaths.empty());
  EXPECT_EQ(host.familyA.requestCount(), 0u);
  EXPECT_FALSE(host.data.exists("data/DownloadTemp"));
  EXPECT_TRUE(center.Downloads().empty());
}

TEST_F(AppsyncTest, ModelWithABlankIsSentEscaped) {
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({1})));
  EXPECT_EQ(AskAndWait(L"9.3", L"iPad Air").debPaths.size(), 1u);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The blank is escaped, while the comma of iPhone6,1 in the other tests goes out as it is.
  EXPECT_EQ(requests[0].query, "id=appsync&fwversion=9.3&Model=iPad%20Air&lan=en");
}

TEST_F(AppsyncTest, StopDuringTheWaitAnswersOnce) {
  center.ScriptDownloads({DownloadCenterStub::Accepts(12)});
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(404, "none"));
  const int id = Ask();
  // The stub records a request before it fills in the reply, so the stop may land before the wait
  // has begun as well as during it. Either way one answer must come.
  ASSERT_TRUE(center.WaitForDownloads(1));
  Singleton::GetThreadManager()->ExitThread("RequestDownloadAppsyncThread-" + std::to_string(id));
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_EQ(answers.Count(), 1u);
  EXPECT_EQ(answers.At(0).requestTaskId, id);
}

TEST_F(AppsyncTest, TwoIdenticalRequestsAtOnce) {
  // The slow reply makes the two workers overlap on the same zip and folder. Both must list
  // complete packages, and the path lock must hold no entry once they ended.
  LoopbackServer::Reply slow = LoopbackServer::Reply::Page(200, Package({1, 2}));
  slow.fault = LoopbackServer::Fault::Trickle;
  slow.faultAfter = 64;
  host.familyA.Serve(kNavPath, slow);
  Ask();
  Ask();
  ASSERT_TRUE(host.WaitForWorkers());
  ASSERT_EQ(answers.Count(), 2u);
  EXPECT_EQ(answers.At(0).debPaths, Debs({1, 2}));
  EXPECT_EQ(answers.At(1).debPaths, Debs({1, 2}));
  EXPECT_EQ(ZipFile(), Package({1, 2}));
  EXPECT_EQ(PathLock::EntryCount(), 0u);
}

TEST_F(AppsyncTest, NoticesWhileWorkersAreBuiltCrashNothing) {
  host.familyA.Serve(kNavPath, LoopbackServer::Reply::Page(200, Package({1})));
  std::atomic<bool> stop{false};
  std::thread noise([&] {
    // The kinds run through 1, 2 and 3, which skips None, and the ids through 0 to 49: i = 4 sends
    // Error for task 4.
    for (int i = 0; !stop; ++i)
      DownloadCenterStub::Notify(static_cast<Notice>(1 + i % 3), i % 50);
  });
  constexpr int kRequests = 16;
  for (int i = 0; i < kRequests; ++i) Ask();
  // Kept in a variable and asserted after the join, since leaving the test with a joinable
  // std::thread would end the process.
  const bool ended = host.WaitForWorkers();
  stop = true;
  noise.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(answers.Count(), static_cast<size_t>(kRequests));
}

}  // namespace
