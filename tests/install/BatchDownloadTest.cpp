// Batch downloads end to end: the list is a loopback fixture, the host's
// download centre a stub that answers in place and records what it got.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/CFileOperation.h"
#include "framework/CConfig.h"
#include "install/BatchDownloadMsg.h"
#include "install/GetBatchDownloadContextThread.h"
#include "support/DownloadCenterStub.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::DownloadCenterStub;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

// ServeList answers here and Ask asks here unless told otherwise, so the two have to agree; the
// test with two requests at once uses paths of its own.
constexpr char kListPath[] = "/batch/list.xml";

// A list of the links as "url" texts, "&" escaped.
std::string List(const std::vector<std::string>& links) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><content>";
  for (const std::string& link : links) {
    std::string escaped;
    // Only "&" is escaped, because the links join their parameters with it; a link with "<" in it
    // would need more here. Both arms are std::string so that the conditional has one type.
    for (char c : link) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    xml += "<item><url>" + escaped + "</url></item>";
  }
  return xml + "</content>";
}

// The inner address is percent-encoded so that its own colon and slashes stay inside the one url
// parameter: id "1" ends it with "%2F1", which the tests expect back as "/1" in downloadUrl.
// `more` goes on the very end and has to bring its own "&". The top-level domain "invalid" is
// reserved and never resolves.
std::string Link(const std::string& module, const std::string& id, const std::string& more = "") {
  return "http://res.invalid/get?action=download&module=" + module + "&resid=" + id +
         "&url=http%3A%2F%2Ff.invalid%2F" + id + more;
}

// Answers and centre tasks pile up over one test, since nothing here clears them, so the helper
// and the loops note a count first and look only at what came after it.
class BatchDownloadTest : public ::testing::Test {
 protected:
  // Sends one request for the list at `path` and waits for its answer.
  ResponseBatchDownloadMsg* Ask(const std::string& path = kListPath,
                                const std::wstring& platform = L"Android",
                                bool passFlag = false, const std::wstring& deviceId = L"dev-1") {
    const size_t before = host.window.CountOf<ResponseBatchDownloadMsg>();
    RequestBatchDownloadMsg request;
    request.contextText = L"ctx";
    request.deviceId = deviceId;
    request.listUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(path));
    request.platformName = platform;
    request.passFlag = passFlag;
    request.GetData();
    // GetData puts the id that pairs request and answer into requestTaskId and leaves taskId at 0;
    // the answer is held to the same two values below.
    EXPECT_NE(request.requestTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    // A gtest ASSERT cannot be used in a function that returns a value, so a missing answer
    // becomes null and the callers assert on it.
    if (!host.window.WaitForType<ResponseBatchDownloadMsg>(before + 1)) return nullptr;
    // The first answer past the old count belongs to this request, as long as no other request is
    // running: with two earlier answers the new one is at index 2.
    auto* answer = host.window.All<ResponseBatchDownloadMsg>().at(before);
    EXPECT_EQ(answer->requestTaskId, request.requestTaskId);
    EXPECT_EQ(answer->contextText, L"ctx");
    EXPECT_EQ(answer->taskId, 0);
    return answer;
  }

  void ServeList(const std::string& body) {
    // Serving the path again replaces the earlier reply, which lets a test change the list between
    // requests.
    host.familyA.Serve(kListPath, LoopbackServer::Reply::Page(200, body));
  }

  static std::wstring ListFile() {
    // The folder is joined without a separator, so cacheDir has to end in one.
    return std::wstring(CConfig::GetInstance()->cacheDir) + L"App\\batchdownload.xml";
  }

  // Members are destroyed in reverse order, so the centre stub goes before the host.
  ModuleHost host;
  DownloadCenterStub center;
};

// With the refusal in the middle, the test tells three things apart: the worker goes on to the
// third link, one refusal is enough for false, and the id reported is 77, not the first 10 or the
// last 30.
TEST_F(BatchDownloadTest, RefusedLinkMakesTheAnswerFalseWithItsCentreId) {
  ServeList(List({Link("soft", "1"), Link("soft", "2"), Link("soft", "3")}));
  // One entry per link in list order: a result, where 0 accepts and 1 refuses, then the centre's
  // id and a text.
  center.Script({{0, 10, L""}, {1, 77, L"refused"}, {0, 30, L""}});
  // Lower case here and capitalised in the other tests, with the same kind 0 and code 512
  // expected, so the name is matched without regard to case.
  auto* answer = Ask(kListPath, L"android", true);
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->allAdded);
  EXPECT_EQ(answer->centerTaskId, 77);

  auto tasks = center.Tasks();
  ASSERT_EQ(tasks.size(), 3u);
  for (size_t i = 0; i < tasks.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    EXPECT_EQ(tasks[i].deviceId, L"dev-1");
    EXPECT_EQ(tasks[i].taskType, 4);
    EXPECT_EQ(tasks[i].platformKind, 0);
    EXPECT_EQ(tasks[i].platformCode, 512);
    EXPECT_TRUE(tasks[i].passFlag);
    // The link comes out of the XML with "&amp;" turned back into "&" but with its parameters
    // still encoded; only downloadUrl, taken from the url parameter, is percent-decoded.
    EXPECT_EQ(tasks[i].resource.resourceUrl, CCodeOperation::UTF_8ToUnicode(Link("soft", id)));
    EXPECT_EQ(tasks[i].resource.resId, CCodeOperation::UTF_8ToUnicode(id));
    EXPECT_EQ(tasks[i].resource.downloadUrl,
              CCodeOperation::UTF_8ToUnicode("http://f.invalid/" + id));
    // The defaults the centre gets for what the worker does not set.
    EXPECT_EQ(tasks[i].extraInt1, 0);
    EXPECT_EQ(tasks[i].extraInt3, 0);
    EXPECT_FALSE(tasks[i].extraFlag);
    EXPECT_EQ(tasks[i].extraText1, L"");
  }
  EXPECT_TRUE(center.PadQueries().empty());  // "Android" never asks
  // The list stays on disk as the last good download.
  EXPECT_EQ(CFileOperation::ReadFile(ListFile()),
            List({Link("soft", "1"), Link("soft", "2"), Link("soft", "3")}));
}

TEST_F(BatchDownloadTest, ListShapes) {
  // allAdded is about failures, not about finding something: XML that parses but holds no link
  // gives true with no tasks, while broken XML or one unusable link gives false.
  struct Case {
    const char* what;
    std::string list;
    bool allAdded;
    std::vector<std::wstring> resIds;
  };
  // Placed after an unusable link, it shows that such a link is skipped and the rest of the list
  // still goes to the centre.
  const std::string one = Link("soft", "1");
  const Case cases[] = {
      {"no content", "<list><item><url>x</url></item></list>", true, {}},
      {"content without children", "<content/>", true, {}},
      {"no XML at all", "<content><item><url>", false, {}},
      {"byte-order mark", "\xEF\xBB\xBF" + List({one}), true, {L"1"}},
      {"CDATA, a child without url, stray text and an empty url",
       "<content>text<a><url><![CDATA[" + Link("soft", "5") + "]]></url></a><b><name>n</name></b>"
       "<c><url/></c><d><url></url></d></content>",
       true, {L"5"}},
      {"no action word", List({"http://res.invalid/get?module=soft&resid=1", one}), false, {L"1"}},
      {"no query", List({"http://res.invalid/action=download", one}), false, {L"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With nothing scripted the stub accepts and gives id 0, so centerTaskId stays 0 in the cases
    // that do add a task.
    center.Script({});
    const size_t before = center.TaskCount();
    ServeList(c.list);
    auto* answer = Ask();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->allAdded, c.allAdded);
    // An unusable link is not handed to the centre, so the answer can be false here without a
    // centre id to go with it.
    EXPECT_EQ(answer->centerTaskId, 0);
    auto tasks = center.Tasks();
    std::vector<std::wstring> ids;
    for (size_t i = before; i < tasks.size(); ++i) ids.push_back(tasks[i].resource.resId);
    EXPECT_EQ(ids, c.resIds);
  }
}

TEST_F(BatchDownloadTest, ModulesAndPlatformsGiveTheCentresCodes) {
  // The order of these five links is the order of `types` below: Ring 3, Pic 1, book 4, music 3,
  // video 1. The book link carries type=ipa and comes out under the soft module.
  ServeList(List({Link("Ring", "r"), Link("Pic", "p"), Link("book", "b", "&type=ipa"),
                  Link("music", "m"), Link("video", "v")}));
  // Only pad-1 is set up as a pad; phone-1 has no entry and ends up with 257 where pad-1 gets 258.
  center.SetPad(L"pad-1", true);
  struct Case {
    const wchar_t* platform;
    const wchar_t* device;
    int32_t kind;
    int32_t code;
    size_t padQueries;
  };
  // Only the iOS rows depend on the device. Windows gets kind -1, code 257 and no pad query, even
  // though pad-1 is a pad.
  const Case cases[] = {
      {L"Android", L"pad-1", 0, 512, 0},
      {L"ios", L"pad-1", 1, 258, 5},  // asked once per link
      {L"iOS", L"phone-1", 1, 257, 5},
      {L"Windows", L"pad-1", -1, 257, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform);
    const size_t tasksBefore = center.TaskCount();
    // Queries add up over the rows, to 0, 5, 10 and 10 in total, so a row is measured from its own
    // start.
    const size_t padBefore = center.PadQueries().size();
    auto* answer = Ask(kListPath, c.platform, false, c.device);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->allAdded);
    auto tasks = center.Tasks();
    ASSERT_EQ(tasks.size(), tasksBefore + 5);
    const int32_t types[] = {3, 1, 4, 3, 1};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(tasks[tasksBefore + i].taskType, types[i]) << i;
      EXPECT_EQ(tasks[tasksBefore + i].platformKind, c.kind);
      EXPECT_EQ(tasks[tasksBefore + i].platformCode, c.code);
      EXPECT_FALSE(tasks[tasksBefore + i].passFlag);
    }
    EXPECT_EQ(tasks[tasksBefore].resource.ringKind, 1);
    EXPECT_EQ(tasks[tasksBefore + 2].resource.module, NetResourceModule_Soft);
    auto pads = center.PadQueries();
    ASSERT_EQ(pads.size(), padBefore + c.padQueries);
    for (size_t i = padBefore; i < pads.size(); ++i) EXPECT_EQ(pads[i], c.device);
  }
}

TEST_F(BatchDownloadTest, ListThatCannotBeHadIsFalseAndKeepsThePreviousList) {
  const std::string good = List({Link("soft", "1")});
  ServeList(good);
  // A good download first puts the file in place; without it the later comparisons could not tell
  // a kept list from a missing one.
  ASSERT_NE(Ask(), nullptr);
  ASSERT_EQ(CFileOperation::ReadFile(ListFile()), good);

  // Short enough for the stalled reply to end well inside the 2000 ms that the loop allows.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  ScopedSetting cap(L"Net.MaxBodyBytes", L"4096");
  // One item with this link takes 125 bytes, so a hundred come to about 12500, well past the 4096
  // cap; the assertion keeps that true if the link changes.
  const std::string longer = List(std::vector<std::string>(100, Link("soft", "2")));
  ASSERT_GT(longer.size(), 4096u);
  // 2000 bytes is under the cap, so this reply has to fail for being cut and not for its size.
  LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort(longer.substr(0, 2000), 1000);
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(good, 10);
  LoopbackServer::Reply wrongLength = LoopbackServer::Reply::WrongLength(good, good.size() + 10);
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
  };
  // Both error pages carry a valid list, so the status alone has to reject them.
  const Case cases[] = {
      {"404", LoopbackServer::Reply::Page(404, good)},
      {"500", LoopbackServer::Reply::Page(500, good)},
      {"cut short", cut},
      {"wrong length", wrongLength},
      {"over the cap", LoopbackServer::Reply::Page(200, longer)},
      {"stalled", stalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = center.TaskCount();
    host.familyA.Serve(kListPath, c.reply);
    const auto start = std::chrono::steady_clock::now();
    auto* answer = Ask();
    ASSERT_NE(answer, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(answer->allAdded);
    // The old list is still on disk with a usable link, so an unchanged count also shows that a
    // failed download does not fall back to it.
    EXPECT_EQ(center.TaskCount(), before);
    EXPECT_EQ(CFileOperation::ReadFile(ListFile()), good);
  }
}

// A list past the cap is refused while it arrives: no file in the folder
// ever grows past the cap (the service sends far more, then stalls, so an
// uncapped download would sit on disk until the stall limit).
TEST_F(BatchDownloadTest, OverCapListIsRefusedBeforeItIsOnDisk) {
  const std::string good = List({Link("soft", "1")});
  ServeList(good);
  ASSERT_NE(Ask(), nullptr);
  constexpr long long kCap = 64 * 1024;
  ScopedSetting cap(L"Net.MaxBodyBytes", std::to_wstring(kCap));
  ScopedSetting stall(L"Net.StallTimeoutMs", L"3000");
  const std::string huge = List(std::vector<std::string>(20000, Link("soft", "2")));
  host.familyA.Serve(kListPath, LoopbackServer::Reply::Stalled(huge, huge.size() / 2));

  const size_t before = host.window.CountOf<ResponseBatchDownloadMsg>();
  RequestBatchDownloadMsg request;
  request.listUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url(kListPath));
  request.platformName = L"Android";
  request.GetData();
  const std::filesystem::path folder =
      CFileOperation::ToNativePath(std::wstring(CConfig::GetInstance()->cacheDir) + L"App");
  long long largest = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (host.window.CountOf<ResponseBatchDownloadMsg>() == before &&
         std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::error_code sizeError;
      const auto size = entry.file_size(sizeError);
      if (!sizeError) largest = std::max(largest, static_cast<long long>(size));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(host.window.WaitForType<ResponseBatchDownloadMsg>(before + 1));
  EXPECT_FALSE(host.window.All<ResponseBatchDownloadMsg>().at(before)->allAdded);
  EXPECT_LE(largest, kCap);
  EXPECT_EQ(CFileOperation::ReadFile(ListFile()), good);
}

// Two processes sharing the cache folder start their counters alike; the
// names still differ, as do the names one process hands out.
TEST(BatchListWorkPath, NamesNeverCollide) {
  const std::wstring folder = L"/tmp/shared-cache/App";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string name = CCodeOperation::UnicodeToUTF_8(BatchListWorkPath(folder));
    const ssize_t n = write(pipeEnds[1], name.data(), name.size());
    _exit(n == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  const std::wstring mine = BatchListWorkPath(folder);
  std::string theirs;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) theirs.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(CCodeOperation::UnicodeToUTF_8(mine), theirs);
  EXPECT_EQ(mine.rfind(L"/tmp/shared-cache/App/", 0), 0u);
  EXPECT_EQ(CCodeOperation::UTF_8ToUnicode(theirs).rfind(L"/tmp/shared-cache/App/", 0), 0u);

  std::set<std::wstring> names;
  for (int i = 0; i < 1000; ++i) names.insert(BatchListWorkPath(folder));
  EXPECT_EQ(names.size(), 1000u);
}

// The ids start with the name of the device that asked, so a worker that picked up the other's
// list would hand over an id such as b1 for device a.
TEST_F(BatchDownloadTest, RequestsAtOnceHandOverOnlyTheirOwnLinks) {
  // The first list arrives late, so both workers download at the same time.
  LoopbackServer::Reply slow =
      LoopbackServer::Reply::Page(200, List({Link("soft", "a1"), Link("soft", "a2")}));
  slow.delay = std::chrono::milliseconds(300);
  host.familyA.Serve("/a.xml", slow);
  host.familyA.Serve("/b.xml", LoopbackServer::Reply::Page(200, List({Link("soft", "b1")})));

  RequestBatchDownloadMsg a, b;
  a.deviceId = L"a";
  a.listUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url("/a.xml"));
  b.deviceId = L"b";
  b.listUrl = CCodeOperation::UTF_8ToUnicode(host.familyA.url("/b.xml"));
  a.platformName = b.platformName = L"Android";
  a.GetData();
  b.GetData();
  // Waits for both answers and assumes nothing about their order; b's may well come first, as a's
  // list is held back for 300 ms.
  ASSERT_TRUE(host.window.WaitForType<ResponseBatchDownloadMsg>(2));
  for (auto* answer : host.window.All<ResponseBatchDownloadMsg>()) EXPECT_TRUE(answer->allAdded);

  auto tasks = center.Tasks();
  ASSERT_EQ(tasks.size(), 3u);
  for (const auto& task : tasks) EXPECT_EQ(task.resource.resId.substr(0, 1), task.deviceId);
}

}  // namespace
