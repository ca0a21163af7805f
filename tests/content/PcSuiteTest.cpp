// Toolbox and plug-in list through the test host: the host names both
// addresses (loopback), the worker posts one answer; the INI key, the cache
// and the icons land in the host's folders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "content/LoadPcSuiteThread.h"
#include "content/PcSuiteDataMsg.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "web/JsonDoc.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

// Drives the tool list from request to answer against loopback addresses, then runs the parsers
// directly on literal JSON. The fixture's helpers set up what decides an answer: the version
// recorded in the INI file, the cached list and the replies of the version and list services. Ask
// then sends a request, waits for the answer and the workers, and returns the answer for
// comparison. Requests within one test share the INI key, the cache and the icon folder, so the
// looping tests set key and cache anew in each round. The PcSuiteParseTest cases need no host.
constexpr char kVersionPath[] = "/tools/version";
constexpr char kDataPath[] = "/tools/data";
constexpr char kIconPath[] = "/icons/pic.png";

// The version is a JSON number here, while List writes its version as a string; the parsers tell
// the two forms apart, so they can't be swapped.
std::string VersionAnswer(int version) {
  return "{\"Code\":0,\"version\":" + std::to_string(version) + "}";
}

// "ICON" in the address is a placeholder that WithIcons later replaces with the server's base
// address. With the default icon name the result ends in kIconPath, which the fixture serves.
std::string Entry(const std::string& value, const std::string& platform,
                  const std::string& icon = "pic") {
  return "{\"value\":\"" + value + "\",\"name\":\"n-" + value + "\",\"platform\":\"" + platform +
         "\",\"icon\":\"ICON/icons/" + icon + ".png\"}";
}

std::string List(const std::string& version, const std::vector<std::string>& entries) {
  std::string items;
  for (const std::string& e : entries) items += (items.empty() ? "" : ",") + e;
  return "{\"version\":\"" + version + "\",\"Code\":0,\"Item\":[" + items + "]}";
}

class PcSuiteTest : public ::testing::Test {
 protected:
  PcSuiteTest() {
    host.familyA.Serve(kIconPath, LoopbackServer::Reply::Page(200, "PNG"));
  }

  // The icon addresses point at the loopback service.
  std::string WithIcons(std::string list) {
    const std::string base = host.familyA.url("");
    // Each pass replaces one placeholder until none is found. The loop ends only because the base
    // address doesn't contain "ICON" itself.
    for (size_t at; (at = list.find("ICON")) != std::string::npos;) list.replace(at, 4, base);
    return list;
  }

  // webVersion is what the version service reports; the list carries its own version inside, and
  // the two may differ.
  void ServeList(int webVersion, const std::string& list) {
    host.familyA.Serve(kVersionPath, LoopbackServer::Reply::Page(200, VersionAnswer(webVersion)));
    host.familyA.Serve(kDataPath, LoopbackServer::Reply::Page(200, WithIcons(list)));
  }

  // before is the number of answers the window already holds: the wait is for before + 1 answers
  // and the new one sits at index before. A timeout gives nullptr, so callers must check the
  // result before using it.
  ResponsePcSuiteDataMsg* Ask(size_t before = 0) {
    RequestPcSuiteDataMsg request;
    request.dataUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kDataPath));
    request.versionUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kVersionPath));
    request.Send();
    if (!host.window.WaitForType<ResponsePcSuiteDataMsg>(before + 1)) return nullptr;
    // Besides the answer, the workers must have ended, so that the files, the INI key and the
    // fetch counts no longer change while the caller compares them.
    EXPECT_TRUE(host.WaitForWorkers());
    auto* answer = host.window.All<ResponsePcSuiteDataMsg>().at(before);
    EXPECT_NE(answer->toolTaskId, 0);
    EXPECT_TRUE(answer->success);
    // The three platform keys must exist even when their lists are empty. count leaves the map as
    // it is, whereas indexing would create a missing key and hide its absence.
    for (int key : {-1, 0, 1}) EXPECT_EQ(answer->tools.count(key), 1u) << key;
    return answer;
  }

  size_t ListFetches() const {
    size_t n = 0;
    for (const auto& r : host.familyA.requests()) n += r.path == kDataPath;
    return n;
  }

  std::wstring IniVersion() const {
    return CFileOperation::GetIniFileValue(CConfig::GetInstance()->toolsIniPath,
                                           L"ToolsBoxSetting", L"Version");
  }
  void SetIniVersion(const std::wstring& v) {
    CFileOperation::SetIniFileValue(CConfig::GetInstance()->toolsIniPath, L"ToolsBoxSetting",
                                    L"Version", v);
  }
  std::string Cache() const {
    return CFileOperation::ReadFile(CConfig::GetInstance()->toolsCachePath);
  }
  void SetCache(const std::string& text) {
    CFileOperation::WriteBinFile(CConfig::GetInstance()->toolsCachePath, text);
  }
  std::wstring IconFile(const std::wstring& name) const {
    return std::wstring(CConfig::GetInstance()->toolIconDir) + name;
  }

  ModuleHost host;
};

// The cached list has version 12 and the web list 13, with one differently named tool each, so
// value and listVersion show which source answered. The cache serves only when it has content, the
// version service gives a usable version and the local version isn't older: local 13 against web
// 12 reads the cache, local 11 fetches.
TEST_F(PcSuiteTest, CacheUseFollowsTheVersions) {
  const std::string cached = List("12", {Entry("cached", "all")});
  const std::string web = List("13", {Entry("fresh", "all")});
  struct Case {
    const char* name;
    std::wstring local;
    int webVersion;  // -2: the version service fails
    // nullptr leaves no cache file, "" writes an empty one, and "cached" stands for the full
    // cached list.
    const char* cache;
    bool fetches;
  };
  const std::vector<Case> cases = {
      {"equal, cache present", L"12", 12, "cached", false},
      {"local newer", L"13", 12, "cached", false},
      {"equal, cache missing", L"12", 12, nullptr, true},
      {"equal, cache empty", L"12", 12, "", true},
      {"local older", L"11", 12, "cached", true},
      {"web 0", L"12", 0, "cached", true},
      {"web fails", L"12", -2, "cached", true},
      {"no local version", L"", 12, "cached", true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    SetIniVersion(c.local);
    // A fetch in an earlier round wrote the cache, so without this removal the "cache missing"
    // case would find a file. Removing a file that isn't there does no harm.
    std::filesystem::remove(CFileOperation::ToNativePath(CConfig::GetInstance()->toolsCachePath));
    if (c.cache) SetCache(std::string(c.cache) == "cached" ? cached : "");
    ServeList(c.webVersion, web);
    // Replaces the page that ServeList has just put on the version path, so this must come after
    // it.
    if (c.webVersion == -2) host.familyA.Serve(kVersionPath, LoopbackServer::Reply::Page(404, ""));
    const size_t before = ListFetches();
    auto* answer = Ask(i);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(ListFetches() - before, c.fetches ? 1u : 0u);
    ASSERT_EQ(answer->tools[-1].size(), 1u);
    EXPECT_EQ(answer->tools[-1][0].value, c.fetches ? L"fresh" : L"cached");
    EXPECT_EQ(answer->listVersion, c.fetches ? 13 : 12);
    if (c.fetches) {
      // The fetched text is stored byte for byte, with the icon addresses as the service sent
      // them.
      EXPECT_EQ(Cache(), WithIcons(web));
      // The recorded version comes from the version service and not from the list: with web
      // version 12 the key becomes 12 although the list says 13. When that service fails, the key
      // ends up empty.
      EXPECT_EQ(IniVersion(), c.webVersion == -2 ? L"" : std::to_wstring(c.webVersion));
    } else {
      EXPECT_EQ(IniVersion(), c.local);
    }
  }
}

// A list fetch that fails keeps the cache and the recorded version and
// answers from the cache; with no cache the answer is empty.
TEST_F(PcSuiteTest, FailedListFetchKeepsCacheAndVersion) {
  // Lets the stalled fetch give up after 300 ms, well before the server's own 3000 ms limit.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  const std::string cached = List("12", {Entry("cached", "android")});
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(std::string(50, '{'), 5);
  stalled.stallLimit = std::chrono::milliseconds(3000);
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
  };
  std::vector<Case> cases = {
      {"empty", LoopbackServer::Reply::Page(200, "")},
      {"404 page", LoopbackServer::Reply::Page(404, "<html>not found</html>")},
      {"stall", stalled},
  };
  // Runs on across both loops because the answers pile up in the window: the first case without a
  // cache reads index 3.
  size_t asked = 0;
  for (bool withCache : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withCache ? " with cache" : " without cache"));
      // Local 11 against web 12 makes every round try the fetch, even with a cache present.
      SetIniVersion(L"11");
      std::filesystem::remove(CFileOperation::ToNativePath(CConfig::GetInstance()->toolsCachePath));
      if (withCache) SetCache(cached);
      host.familyA.Serve(kVersionPath, LoopbackServer::Reply::Page(200, VersionAnswer(12)));
      host.familyA.Serve(kDataPath, c.reply);
      auto* answer = Ask(asked++);
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(IniVersion(), L"11");
      EXPECT_EQ(Cache(), withCache ? cached : "");
      // The version is read from the cached list itself, hence 12 while the INI key says 11; with
      // nothing to read it is -1.
      EXPECT_EQ(answer->listVersion, withCache ? 12 : -1);
      EXPECT_EQ(answer->tools[0].size(), withCache ? 1u : 0u);
      EXPECT_TRUE(answer->tools[-1].empty());
      EXPECT_TRUE(answer->tools[1].empty());
    }
  }
}

// The decision and the cache read go together: a worker whose version
// query is answered after another worker stored that very version answers
// from the cache instead of fetching the list again.
TEST_F(PcSuiteTest, VersionIsReadWithTheCacheAfterTheQuery) {
  const std::string web = List("12", {Entry("fresh", "all")});
  ServeList(12, web);
  auto held = std::make_shared<ostrel_test::Gate>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  host.familyA.Serve(kVersionPath, [held, calls](const LoopbackServer::Request&) {
    if (++*calls == 1) held->Wait(std::chrono::seconds(5));  // the first worker's query
    return LoopbackServer::Reply::Page(200, VersionAnswer(12));
  });
  RequestPcSuiteDataMsg request;
  request.dataUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kDataPath));
  request.versionUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kVersionPath));
  request.Send();
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  request.Send();  // runs whole while the first waits: list 12 cached, "Version" 12
  ASSERT_TRUE(host.window.WaitForType<ResponsePcSuiteDataMsg>(1));
  EXPECT_EQ(IniVersion(), L"12");
  held->Open();
  ASSERT_TRUE(host.window.WaitForType<ResponsePcSuiteDataMsg>(2));
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(ListFetches(), 1u);
  for (auto* answer : host.window.All<ResponsePcSuiteDataMsg>()) {
    ASSERT_EQ(answer->tools[-1].size(), 1u);
    EXPECT_EQ(answer->tools[-1][0].value, L"fresh");
    EXPECT_EQ(answer->listVersion, 12);
  }
}

// The platform text picks the key: "iphone" gives 1, "android" 0 and "all" -1. Within a key the
// tools keep the order of the list, so "d" follows "a". Three entries share pic.png, and the
// prefix in front of the name keeps their files apart.
TEST_F(PcSuiteTest, PlatformsGiveKeysAndIconPrefixes) {
  ServeList(3, List("3", {Entry("a", "iphone"), Entry("b", "android"), Entry("c", "all"),
                          Entry("d", "iphone", "other")}));
  auto* answer = Ask();
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->tools[1].size(), 2u);
  ASSERT_EQ(answer->tools[0].size(), 1u);
  ASSERT_EQ(answer->tools[-1].size(), 1u);
  EXPECT_EQ(answer->tools[1][0].value, L"a");
  EXPECT_EQ(answer->tools[1][1].value, L"d");
  EXPECT_EQ(answer->tools[1][0].iconPath, IconFile(L"Androidpic.png"));
  EXPECT_EQ(answer->tools[0][0].iconPath, IconFile(L"Iospic.png"));
  EXPECT_EQ(answer->tools[-1][0].iconPath, IconFile(L"Allpic.png"));
  for (const wchar_t* f : {L"Androidpic.png", L"Iospic.png", L"Allpic.png"})
    EXPECT_EQ(CFileOperation::ReadFile(IconFile(f)), "PNG") << f;
  // "other" has no fixture: the path stays, no file is written.
  EXPECT_EQ(answer->tools[1][1].iconPath, IconFile(L"Androidother.png"));
  EXPECT_FALSE(CFileOperation::IsFileExist(IconFile(L"Androidother.png")));
}

// A file that exists is taken as it is: "OLD" stays although the service would give "PNG". The
// icon "gone" has no fixture, so no file results and the next request tries again, which takes its
// count from 1 to 2.
TEST_F(PcSuiteTest, IconsPresentAreNotFetchedMissingOnesAreRetried) {
  CFileOperation::WriteBinFile(IconFile(L"Allpic.png"), std::string("OLD"));
  ServeList(3, List("3", {Entry("a", "all"), Entry("b", "all", "gone")}));
  auto iconFetches = [&](const std::string& path) {
    size_t n = 0;
    for (const auto& r : host.familyA.requests()) n += r.path == path;
    return n;
  };
  ASSERT_NE(Ask(), nullptr);
  EXPECT_EQ(iconFetches(kIconPath), 0u);
  EXPECT_EQ(CFileOperation::ReadFile(IconFile(L"Allpic.png")), "OLD");
  EXPECT_EQ(iconFetches("/icons/gone.png"), 1u);
  // The first request left key and cache at version 3, equal to the web version, so this one
  // answers from the cache; missing icons are fetched on that path too.
  auto* again = Ask(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(iconFetches("/icons/gone.png"), 2u);
  EXPECT_EQ(again->tools[-1][1].iconPath, IconFile(L"Allgone.png"));
}

TEST_F(PcSuiteTest, HostileIconNamesStayInsideTheIconFolder) {
  // Only the address's last part names the file, so ".." parts fall away; a
  // control character makes the name unsafe: no download, empty path.
  ServeList(3, List("3", {"{\"value\":\"x\",\"platform\":\"all\",\"icon\":\"" +
                              host.familyA.url("/icons/..\\\\.png") + "\"}",
                          "{\"value\":\"y\",\"platform\":\"all\",\"icon\":\"a\\tb.png\"}"}));
  auto* answer = Ask();
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->tools[-1].size(), 2u);
  // After JSON decoding the address ends in two dots, a backslash and ".png". The backslash
  // separates parts like a slash does, so the name is ".png", and the prefix makes it "All.png".
  EXPECT_EQ(answer->tools[-1][0].iconPath, IconFile(L"All.png"));
  EXPECT_TRUE(answer->tools[-1][1].iconPath.empty());
  const auto root = std::filesystem::path(CFileOperation::ToNativePath(host.data.path()));
  // Walks the whole data folder, so a picture written elsewhere in it is found whatever path the
  // answer gives.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".png") {
      EXPECT_EQ(e.path().parent_path().filename(), "toolicons") << e.path();
    }
  }
}

// ---- the icon budget of one answer ---------------------------------------------------

// `n` entries with icons /icons/p0.png ..., each served by `handler`.
std::string ManyIcons(ModuleHost& host, size_t n, const LoopbackServer::Handler& handler) {
  std::vector<std::string> entries;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = "p" + std::to_string(i);
    host.familyA.Serve("/icons/" + name + ".png", handler);
    entries.push_back(Entry("v" + std::to_string(i), "all", name));
  }
  return List("5", entries);
}

size_t IconRequests(const ModuleHost& host) {
  size_t n = 0;
  for (const auto& r : host.familyA.requests()) n += r.path.rfind("/icons/p", 0) == 0;
  return n;
}

TEST_F(PcSuiteTest, DownloadsPastTheCapAreNotMade) {
  ScopedSetting cap(L"Icons.MaxDownloadsPerAnswer", L"3");
  ServeList(5, ManyIcons(host, 10, [](const LoopbackServer::Request&) {
    return LoopbackServer::Reply::Page(404, "none");
  }));
  auto* answer = Ask();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(IconRequests(host), 3u);
  ASSERT_EQ(answer->tools[-1].size(), 10u);
  // Each keeps the path of its icon, as after a failed download.
  EXPECT_EQ(answer->tools[-1][9].iconPath, IconFile(L"Allp9.png"));
  const std::string log = host.data.read(LogHelper::kFileName);
  EXPECT_NE(log.find("7 icons not downloaded"), std::string::npos) << log;
}

TEST_F(PcSuiteTest, StalledIconsEndAtTheDeadline) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"200");
  ScopedSetting deadline(L"Icons.DeadlineMs", L"600");
  // Without the deadline: 60 icons x 200 ms.
  ServeList(5, ManyIcons(host, 60, [](const LoopbackServer::Request&) {
    return LoopbackServer::Reply::Stalled("PNG", 1);
  }));
  RequestPcSuiteDataMsg request;
  request.dataUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kDataPath));
  request.versionUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kVersionPath));
  request.Send();
  ASSERT_TRUE(host.window.WaitForType<ResponsePcSuiteDataMsg>(1, std::chrono::seconds(8)));
  EXPECT_EQ(host.window.All<ResponsePcSuiteDataMsg>()[0]->tools[-1].size(), 60u);
  EXPECT_LT(IconRequests(host), 60u);
}

TEST_F(PcSuiteTest, StopRequestEndsTheIconsWithoutAnAnswer) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  ServeList(5, ManyIcons(host, 60, [](const LoopbackServer::Request&) {
    return LoopbackServer::Reply::Stalled("PNG", 1);
  }));
  // The launcher takes the next task id.
  const int taskId = Singleton::GetThreadManager()->GetGUID() + 1;
  RequestPcSuiteDataMsg request;
  request.dataUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kDataPath));
  request.versionUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kVersionPath));
  request.Send();
  ASSERT_TRUE(host.familyA.waitForRequests(3, std::chrono::seconds(10)));  // version, list, icon
  Singleton::GetThreadManager()->ExitThread("LoadPcSuiteThread-" + std::to_string(taskId));
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
  EXPECT_LE(IconRequests(host), 2u);
  EXPECT_EQ(host.window.Count(), 0u);
}

TEST(PcSuiteParseTest, ListShapes) {
  struct Case {
    const char* name;
    std::string text;
    int version;
    size_t entries;
  };
  // Version and entries are judged apart: Code 1 drops the entries but keeps version 4, while a
  // version that is a number gives -1 and keeps its entry.
  const std::vector<Case> cases = {
      {"null element and empty value skipped",
       "{\"version\":\"4\",\"Item\":[null,{\"value\":\"\"},{\"value\":\"v\"}]}", 4, 1},
      {"Code 1", "{\"version\":\"4\",\"Code\":1,\"Item\":[{\"value\":\"v\"}]}", 4, 0},
      {"no Item", "{\"version\":\"5\"}", 5, 0},
      {"Item not an array", "{\"version\":\"5\",\"Item\":{}}", 5, 0},
      {"numeric version", "{\"version\":5,\"Item\":[{\"value\":\"v\"}]}", -1, 1},
      {"no JSON", "<html>", -1, 0},
      {"empty", "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start out dirty, with version 99 and one tool under key 7. Even an empty text
    // must set the version to -1 and clear the map, or the old values would show in the checks.
    int version = 99;
    std::map<int, std::vector<ToolItem>> tools{{7, {ToolItem{}}}};
    ParseToolList(c.text, L"3.2.1", version, tools);
    EXPECT_EQ(version, c.version);
    size_t n = 0;
    for (const auto& [k, v] : tools) n += v.size();
    EXPECT_EQ(n, c.entries);
  }
}

// Compared as text, "5.10.2" would sort below "5.9.0"; compared part by part, 10 is above 9 and
// the entry stays. The upper bound is inclusive, so 6.0.0 passes and 6.0.1 doesn't. forbidver
// matches whole versions: 5.1.10 isn't caught by 5.1.1. Client 0.0.1 is kept in spite of a minver
// of 1.0.0.
TEST(PcSuiteParseTest, VersionFilterComparesVersionsNotText) {
  struct Case {
    const char* client;
    std::string bounds;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"5.10.2", "\"minver\":\"5.9.0\",\"maxver\":\"6.0.0\"", true},
      {"5.8.9", "\"minver\":\"5.9.0\",\"maxver\":\"6.0.0\"", false},
      {"6.0.1", "\"minver\":\"5.9.0\",\"maxver\":\"6.0.0\"", false},
      {"6.0.0", "\"minver\":\"5.9.0\",\"maxver\":\"6.0.0\"", true},
      {"0.0.1", "\"minver\":\"1.0.0\"", true},
      {"5.1.1", "\"forbidver\":\"5.1.0,5.1.1\"", false},
      {"5.1.10", "\"forbidver\":\"5.1.0,5.1.1\"", true},
      {"5.1.0", "\"forbidver\":\"5.1.0,5.1.1\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " " + c.bounds);
    JsonDoc doc("{\"value\":\"v\"," + c.bounds + "}");
    ToolItem item = ParseToolEntry(doc.Root(), CCodeOperation::UTF_8ToUnicode(c.client));
    // A filtered entry comes back as an item with an empty value; there is no other sign of
    // refusal.
    EXPECT_EQ(!item.value.empty(), c.kept);
  }
}

TEST(PcSuiteParseTest, EntryFieldsAndFlags) {
  JsonDoc doc(
      "{\"value\":\"v\",\"name\":\"n\",\"icon\":\"i\",\"Url\":\"u\",\"filesize\":\"1\","
      "\"desc\":\"d\",\"fileversion\":\"f\",\"disclaimer\":\"x\",\"disclaimerUrl\":\"y\","
      "\"filltype\":\"t\",\"source\":\"s\",\"StatisticId\":\"st\",\"display\":\"0\","
      "\"platform\":\"iphone\",\"newplugin\":\"yes\"}");
  ToolItem item = ParseToolEntry(doc.Root(), L"1.0.0");
  EXPECT_EQ(item.name, L"n");
  EXPECT_EQ(item.url, L"u");
  EXPECT_EQ(item.source, L"s");
  EXPECT_EQ(item.statisticId, "st");
  // Only the text "0" hides a tool; the number 0 in the second document leaves the default, which
  // shows it.
  EXPECT_FALSE(item.display);
  EXPECT_EQ(item.platform, 1);
  EXPECT_TRUE(item.newPlugin);
  // The entry has an icon address, but parsing alone downloads nothing and sets no path.
  EXPECT_TRUE(item.iconPath.empty());

  // Members that are no strings leave the defaults; a missing display shows.
  JsonDoc other("{\"value\":\"v\",\"name\":5,\"display\":0,\"platform\":1,\"newplugin\":\"0\"}");
  ToolItem plain = ParseToolEntry(other.Root(), L"1.0.0");
  EXPECT_TRUE(plain.name.empty());
  EXPECT_TRUE(plain.display);
  // The number 1 isn't read as a platform, so the default 0 remains, the same key that "android"
  // gives.
  EXPECT_EQ(plain.platform, 0);
  EXPECT_FALSE(plain.newPlugin);
}

// Only a JSON number counts as a version, and its fraction is cut off: 12.7 gives "12". A missing
// Code is accepted, Code 1 is not, and each refusal gives an empty text.
TEST(PcSuiteParseTest, VersionAnswer) {
  EXPECT_EQ(ParseToolsVersion("{\"Code\":0,\"version\":12}"), L"12");
  EXPECT_EQ(ParseToolsVersion("{\"version\":12.7}"), L"12");
  EXPECT_EQ(ParseToolsVersion("{\"Code\":1,\"version\":12}"), L"");
  EXPECT_EQ(ParseToolsVersion("{\"version\":\"12\"}"), L"");
  EXPECT_EQ(ParseToolsVersion("nope"), L"");
}

}  // namespace
