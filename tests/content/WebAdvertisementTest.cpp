// Web-advertisement task packages through the test host: Send in, no
// answer; the package tree under the data folder is read back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "content/WebAdvertisementMsg.h"
#include "content/WebAdvertisementReqThread.h"
#include "framework/CConfig.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "support/ZipBuilder.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ZipBytes;
using ostrel_test::ZipEntry;

namespace {

// Both families are asked on this path; family B keeps the "/nav" prefix here as well.
constexpr char kPath[] = "/nav/controller.ashx";
constexpr char kPackagePath[] = "/pkg/webtask.zip";

// A body that stops after a few bytes and stays silent (bounded).
LoopbackServer::Reply Stalled(const std::string& body) {
  // The silence of up to 3000 ms is ten times the 300 ms stall limit set by the test that uses it,
  // so the client gives up first.
  return LoopbackServer::Reply::Stalled(body, 3, std::chrono::milliseconds(3000));
}

// A '%' in info is a placeholder. Installing the package replaces it with the path of the index
// page, so the text read back differs from the text written here.
std::string ConfigIni(const std::string& version, const std::string& index,
                      const std::string& info) {
  return "[WebTaskInfo]\nVersion=" + version + "\nIndexName=" + index + "\nInfo=" + info + "\n";
}

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  // A missing root counts as an empty tree, where the iterator would throw.
  if (!std::filesystem::exists(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // Folders are not recorded, so an empty one left behind does not show in a comparison of trees
    // and needs a check of its own.
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).string()] =
          CFileOperation::ReadFile(CCodeOperation::UTF_8ToUnicode(e.path().string()));
  }
  return files;
}

class WebAdvertisementTest : public ::testing::Test {
 protected:
  // No separator is added, so dataDir has to end in one.
  std::wstring Root() const {
    return std::wstring(CConfig::GetInstance()->dataDir) + L"WebAdvertisementRes";
  }
  std::string NativeRoot() const { return CFileOperation::ToNativePath(Root()); }

  // Puts version, page and zip in place as an earlier installation would leave them. The contents
  // are distinct words, so a test can tell whether the old files survived or were replaced.
  void InstallOld(const std::string& version) {
    CFileOperation::WriteBinFile(Root() + L"/webtask/Config.ini",
                                 ConfigIni(version, "old.html", "open:%"));
    CFileOperation::WriteBinFile(Root() + L"/webtask/old.html", std::string("old page"));
    CFileOperation::WriteBinFile(Root() + L"/webtask.zip", std::string("old zip"));
  }

  // Two replies are set up: the version query names the package address, and that address serves
  // the package. For version 8 the first reply is {"version":8,"url":"..."} with the url pointing
  // back at this server. Both must be in place before Run.
  void Offer(int version, LoopbackServer::Reply package) {
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(
                                  200, "{\"version\":" + std::to_string(version) + ",\"url\":\"" +
                                           host.familyA.url(kPackagePath) + "\"}"));
    host.familyA.Serve(kPackagePath, std::move(package));
  }

  // The module never answers this request, so the end of the workers is the only sign that the job
  // is done. A failed ASSERT in here leaves this function and not the test that called it.
  void Run() {
    RequestWebAdvertisementMsg request;
    request.Send();
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.Count(), 0u);
  }

  std::string VersionQuery() const {
    for (const auto& r : host.familyA.requests())
      if (r.path == kPath) return r.query;
    return "<none>";
  }

  ModuleHost host;
};

// With no Config.ini to read a version from, the query says 1. The root folder is created even
// though nothing is downloaded.
TEST_F(WebAdvertisementTest, NoPackageAsksForVersionOne) {
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, "{\"version\":0}"));
  Run();
  EXPECT_EQ(VersionQuery(), "action=GetPcResource&proj=8600&version=1");
  EXPECT_TRUE(std::filesystem::is_directory(NativeRoot()));
}

// The language changes both the host and the project number, 3600 here against 8600 for family A.
// The 7 in the query is read from the installed Config.ini.
TEST_F(WebAdvertisementTest, FamilyBAsksForProject3600) {
  CConfig::GetInstance()->language = std::wstring(L"zh");
  host.familyB.Serve(kPath, LoopbackServer::Reply::Page(200, "{\"version\":0}"));
  InstallOld("7");
  Run();
  ASSERT_EQ(host.familyB.requestCount(), 1u);
  EXPECT_EQ(host.familyB.requests()[0].query, "action=GetPcResource&proj=3600&version=7");
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

TEST_F(WebAdvertisementTest, NothingNewerLeavesTheTree) {
  InstallOld("7");
  const auto before = Tree(NativeRoot());
  // None of these replies gives both a version other than zero and a usable package address. The
  // first has an address but version 0, and the three with version 3 have a number, nothing or an
  // empty text as the address.
  for (const char* answer : {"{\"version\":0,\"url\":\"http://x/y.zip\"}", "{\"url\":\"u\"}",
                             "{\"version\":3,\"url\":5}",
                             "{\"version\":3}", "{\"version\":3,\"url\":\"\"}", "", "<html>"}) {
    SCOPED_TRACE(answer);
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, answer));
    host.familyA.clearRequests();
    Run();
    // Asking for 7 again each time shows that a useless reply did not alter the stored version.
    EXPECT_EQ(VersionQuery(), "action=GetPcResource&proj=8600&version=7");
    EXPECT_EQ(Tree(NativeRoot()), before);
  }
}

TEST_F(WebAdvertisementTest, NewPackageIsSwappedInAndInfoRewritten) {
  InstallOld("7");
  struct Case {
    const char* info;
    std::string expected;
  };
  // The expected path keeps the forward slash of the IndexName and doubles each backslash,
  // including those that come from the root.
  const std::string index = CCodeOperation::UnicodeToUTF_8(
      CStrOperation::ReplaceW(Root() + L"\\webtask\\pages/index.html", L"\\", L"\\\\"));
  // Each placeholder is replaced, not just the first: "%|%" becomes the path twice with the bar
  // between.
  const std::vector<Case> cases = {{"open:%", "open:" + index},
                                   {"%|%", index + "|" + index}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    // The second round offers version 8 while 8 is already installed, and its package must still
    // be taken. The service decides what is newer; the client does not compare the numbers itself.
    Offer(8, LoopbackServer::Reply::Page(
                 200, ZipBytes({{"Config.ini", ConfigIni("8", "pages/index.html", c.info)},
                                {"pages/index.html", "new page"}})));
    Run();
    // Not const, because operator[] is used below. A missing file then reads as an empty text and
    // fails the comparison instead of throwing.
    auto tree = Tree(NativeRoot());
    EXPECT_EQ(tree.count("webtask/old.html"), 0u);
    EXPECT_EQ(tree["webtask/pages/index.html"], "new page");
    EXPECT_EQ(tree.count("staging"), 0u);
    // The tree lists files only, so an empty staging folder has to be looked for directly.
    EXPECT_FALSE(std::filesystem::exists(NativeRoot() + "/staging"));
    EXPECT_NE(tree["webtask.zip"], "old zip");
    EXPECT_EQ(CCodeOperation::UnicodeToUTF_8(CFileOperation::GetIniFileValue(
                  Root() + L"\\webtask\\Config.ini", L"WebTaskInfo", L"Info")),
              c.expected);
  }
}

// A package that cannot be used leaves the old one whole.
TEST_F(WebAdvertisementTest, BadPackagesKeepTheOldOne) {
  // Shorter than the silence of the stalled package, so that case ends by the client's timeout.
  ostrel_test::ScopedSetting stallLimit(L"Net.StallTimeoutMs", L"300");
  InstallOld("7");
  const auto before = Tree(NativeRoot());
  struct Case {
    const char* name;
    LoopbackServer::Reply package;
  };
  // The cases fail at different stages: the download, the unpacking, the check for Config.ini, the
  // entry paths and the IndexName. The last one shows that backslashes count as separators when
  // ".." parts are looked for.
  std::vector<Case> cases = {
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"500", LoopbackServer::Reply::Page(500, "<html>error</html>")},
      {"stall", Stalled(ZipBytes({{"Config.ini", ConfigIni("8", "", "%")}}))},
      {"no zip", LoopbackServer::Reply::Page(200, "PK? no")},
      {"no Config.ini", LoopbackServer::Reply::Page(200, ZipBytes({{"index.html", "x"}}))},
      {"entry climbing out",
       LoopbackServer::Reply::Page(200, ZipBytes({{"Config.ini", ConfigIni("8", "i.html", "%")},
                                                  {"../../evil.html", "x"}}))},
      {"IndexName climbing out",
       LoopbackServer::Reply::Page(200, ZipBytes({{"Config.ini", ConfigIni("8", "../x.html", "%")},
                                                  {"x.html", "x"}}))},
      {"IndexName with backslashes",
       LoopbackServer::Reply::Page(
           200, ZipBytes({{"Config.ini", ConfigIni("8", "a\\..\\..\\x.html", "%")}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(8, c.package);
    Run();
    // The comparison covers the old Config.ini, page and zip together, so none of them may be
    // touched until the new package has passed its checks.
    EXPECT_EQ(Tree(NativeRoot()), before);
    // Unpacked in a folder directly below the root, "../../evil.html" would land beside the root,
    // where the tree comparison does not look.
    EXPECT_FALSE(std::filesystem::exists(NativeRoot() + "/../evil.html"));
  }
}

// Without an index page the placeholder becomes the folder itself, with its final backslash, also
// doubled. "go %" therefore ends in the webtask folder, and the package needs no page at all.
TEST_F(WebAdvertisementTest, EmptyIndexNamePointsAtTheFolder) {
  Offer(2, LoopbackServer::Reply::Page(200, ZipBytes({{"Config.ini", ConfigIni("2", "", "go %")}})));
  Run();
  EXPECT_EQ(CFileOperation::GetIniFileValue(Root() + L"\\webtask\\Config.ini", L"WebTaskInfo",
                                            L"Info"),
            L"go " + CStrOperation::ReplaceW(Root() + L"\\webtask\\", L"\\", L"\\\\"));
}

TEST_F(WebAdvertisementTest, OneWorkerAtATime) {
  LoopbackServer::Reply held = LoopbackServer::Reply::Page(200, "{\"version\":0}");
  // Holding the reply for half a second keeps the first worker busy while the second request is
  // sent.
  held.delay = std::chrono::milliseconds(500);
  host.familyA.Serve(kPath, held);
  RequestWebAdvertisementMsg request;
  request.Send();
  // Once the server has seen the request, the first worker is certainly running. Without this wait
  // the second Send could come before it.
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  request.Send();  // the first is still waiting for its answer
  ASSERT_TRUE(host.WaitForWorkers());
  // The second request is dropped, not queued: after the first worker ends there is still a single
  // query.
  EXPECT_EQ(host.familyA.requestCount(), 1u);
  request.Send();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.familyA.requestCount(), 2u);
}

// A swap cut short (a crash between its two renames) leaves the old copy
// beside the live folder; the next start puts it back or drops it.
TEST_F(WebAdvertisementTest, InterruptedSwapIsMendedAtTheNextStart) {
  struct Case {
    const char* name;
    bool live;  // the live folder survived too
    const char* query;
  };
  for (const Case& c : {Case{"live missing", false, "action=GetPcResource&proj=8600&version=7"},
                        Case{"both present", true, "action=GetPcResource&proj=8600&version=8"}}) {
    SCOPED_TRACE(c.name);
    CFileOperation::DeleteDirectory(Root());
    CFileOperation::WriteBinFile(Root() + L"/webtask.old/Config.ini",
                                 ConfigIni("7", "old.html", "open:%"));
    CFileOperation::WriteBinFile(Root() + L"/webtask.old/old.html", std::string("old page"));
    if (c.live) {
      CFileOperation::WriteBinFile(Root() + L"/webtask/Config.ini",
                                   ConfigIni("8", "new.html", "open:%"));
      CFileOperation::WriteBinFile(Root() + L"/webtask/new.html", std::string("new page"));
    }
    const auto live = Tree(NativeRoot() + (c.live ? "/webtask" : "/webtask.old"));
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, "{\"version\":0}"));
    host.familyA.clearRequests();
    Run();
    EXPECT_EQ(VersionQuery(), c.query);
    EXPECT_EQ(Tree(NativeRoot() + "/webtask"), live);
    EXPECT_FALSE(std::filesystem::exists(NativeRoot() + "/webtask.old"));
  }
}

// Two workers past the launcher's skip (as two processes would be) offered
// packages at once: whatever order their steps take, a whole package is live
// after both, and nothing is left beside it.
TEST_F(WebAdvertisementTest, RacingWorkersNeverLoseTheLiveFolder) {
  InstallOld("7");
  const std::string good =
      ZipBytes({{"Config.ini", ConfigIni("8", "index.html", "%")}, {"index.html", "new page"}});
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Both downloads are answered together; every other round one package
    // is broken, so one worker cleans up while the other swaps.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    auto both = std::make_shared<ostrel_test::Gate>();
    const bool oneBroken = round % 2 == 1;
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(
                                  200, "{\"version\":8,\"url\":\"" +
                                           host.familyA.url(kPackagePath) + "\"}"));
    host.familyA.Serve(kPackagePath, [=](const LoopbackServer::Request&) {
      const int n = ++*arrived;
      if (n == 2) both->Open();
      both->Wait(std::chrono::seconds(5));
      return LoopbackServer::Reply::Page(200, oneBroken && n == 2 ? "PK? no" : good);
    });
    ASSERT_TRUE((new WebAdvertisementReqThread())->Run());
    ASSERT_TRUE((new WebAdvertisementReqThread())->Run());
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(arrived->load(), 2);
    const auto tree = Tree(NativeRoot());
    ASSERT_EQ(tree.count("webtask/Config.ini"), 1u);
    EXPECT_TRUE(tree.count("webtask/index.html") == 1 || tree.count("webtask/old.html") == 1);
    for (const auto& [path, bytes] : tree)
      EXPECT_TRUE(path.rfind("webtask/", 0) == 0 || path == "webtask.zip") << path;
  }
}

TEST(WebAdvertisementIndexTest, IndexNameCheck) {
  // Either kind of slash may separate folders, characters outside ASCII are accepted, and an empty
  // name is allowed because it stands for the folder.
  for (const wchar_t* ok : {L"", L"index.html", L"a/b.html", L"a\\b\\c.html", L"\u9875.html"})
    EXPECT_TRUE(WebAdvertisementReqThread::IndexNameIsSafe(ok)) << ok;
  // These are refused for a "." or ".." part, a leading separator, an empty part between or after
  // separators, or a control character such as the tab in the last one.
  for (const wchar_t* bad : {L"../x.html", L"a/../../x", L"/etc/passwd", L"\\x", L"a//b", L"a/",
                             L".", L"a\\..", L"x\ty"})
    EXPECT_FALSE(WebAdvertisementReqThread::IndexNameIsSafe(bad)) << bad;
}

}  // namespace
