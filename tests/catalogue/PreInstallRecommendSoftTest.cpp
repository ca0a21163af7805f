// Pre-install recommendations: records to items, and the icons: attempts,
// refused names, failed downloads and what stays in the icon folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/GetRecommendSoftsPreInstall.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;
using VxK2Corvane::SimulatedDeviceProperties;
using VxNetResponse::CNetStreamExport;

namespace fs = std::filesystem;

namespace {

// Exercises pre-install recommendations from wire bytes to the finished window message. One test
// hands encoded records straight to the parser. The fixture tests serve the same encoding from a
// loopback host, send a request and then inspect both the answer and the icon folder. Order
// matters: the fixture connects the device first, icon addresses are registered next, and only
// then is the request sent, because the download runs as soon as the list has been read.
constexpr char kPath[] = "/protocol/GetRecommendSoftsPreInstall";

// The defaults form a complete record except for iconUrl, which stays empty, so a test changes
// only the field it is about. Any record that should reach the answer needs a URL set.
struct PreRecord {
  int32_t id = 1;
  std::string text1 = "one", iconUrl, text3 = "three";
  int32_t number = 9;
  std::string text4 = "four", text5 = "five", text6 = "six", iconName = "icon", text8 = "eight";
};

// The order of the writes is the contract with the parser: iconUrl travels as the second text and
// iconName sits between the sixth and eighth. The list count is taken from the vector, so it
// always matches the structures that follow.
std::string Answer(const std::vector<PreRecord>& records) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(records.size()));
  for (const PreRecord& r : records) {
    w.BeginStruct().Int(r.id).String(r.text1).String(r.iconUrl).String(r.text3).Int(r.number);
    w.String(r.text4).String(r.text5).String(r.text6).String(r.iconName).String(r.text8);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

TEST(PreInstallParserTest, Utf8TextsArriveAsGb2312) {
  PreRecord r;
  r.id = 42;
  r.text1 = "装机必备";  // UTF-8 on the wire
  r.text4 = "工具";
  r.text6 = "as is";
  r.iconUrl = "http://x/i.png";
  const std::string bytes = Answer({r});
  CNetStreamExport s;
  ASSERT_TRUE(s.Load(bytes.data(), bytes.size()));
  std::vector<PreInstallSoftItem> items;
  ASSERT_TRUE(ParsePreInstallSoftItems(s, items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, 42);
  EXPECT_EQ(items[0].text1, CCodeOperation::UTF_8ToGB2312("装机必备"));
  // Guards the comparison above: if the conversion returned its input unchanged, that check would
  // still pass, but this one would fail.
  EXPECT_NE(items[0].text1, "装机必备");
  EXPECT_EQ(CCodeOperation::GB2312ToUnicode(items[0].text4), L"工具");
  EXPECT_EQ(items[0].text2, "http://x/i.png");
  // Plain ASCII reads the same in both encodings, so this value holds whether or not the field is
  // converted.
  EXPECT_EQ(items[0].text6, "as is");
  EXPECT_EQ(items[0].number, 9);
  EXPECT_EQ(items[0].text8, "eight");
}

class PreInstallRecommendSoftTest : public ::testing::Test {
 protected:
  // The host member is fully built before this body runs, so the device can be connected and the
  // configured icon folder read here.
  PreInstallRecommendSoftTest() {
    SimulatedDeviceProperties p;
    p.deviceId = L"android-1";
    p.deviceType = 0;
    p.firmwareVersion = L"4.4.2";
    ModuleHost::Connect(p);
    iconDir = CConfig::GetInstance()->iconDir;
  }

  // An icon URL on the family A service answering 500 `failures` times, then
  // the icon; counts the attempts.
  std::string Icon(const std::string& name, int failures, std::atomic<int>* attempts) {
    // The counter is captured by pointer and changed inside the service's handler, so it must be
    // atomic and outlive every request to this address.
    const std::string path = "/icons/" + name;
    host.familyA.Serve(path, [failures, attempts](const LoopbackServer::Request&) {
      // fetch_add returns the count before this request. With failures = 4 the values 0 to 3
      // answer 500 and the fifth request, n = 4, gets the icon.
      const int n = attempts->fetch_add(1);
      return n < failures ? LoopbackServer::Reply::Page(500, "busy")
                          : LoopbackServer::Reply::Page(200, "PNG-DATA");
    });
    return host.familyA.url(path);
  }

  // Starts the worker; its task id.
  int Start(const std::vector<PreRecord>& records) {
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Answer(records)));
    RequestPreInstallRecommendSoftMsg request;
    request.deviceId = L"android-1";
    request.GetData();
    return request.answerTaskId;
  }

  ResponsePreInstallRecommendSoftMsg* Ask(const std::vector<PreRecord>& records) {
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Answer(records)));
    RequestPreInstallRecommendSoftMsg request;
    request.deviceId = L"android-1";
    request.GetData();
    // Here the worker's number is put in answerTaskId while taskId stays 0; the answer must be
    // matched through the former.
    EXPECT_NE(request.answerTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    // Null lets the calling test stop at its own assertion. The wait is for the first answer of
    // this type, so this helper suits one call per test.
    if (!host.window.WaitForType<ResponsePreInstallRecommendSoftMsg>(1, std::chrono::seconds(10)))
      return nullptr;
    auto* answer = host.window.All<ResponsePreInstallRecommendSoftMsg>().at(0);
    EXPECT_EQ(answer->taskId, request.answerTaskId);
    EXPECT_EQ(answer->deviceId, L"android-1");
    return answer;
  }

  std::string FileText(const std::wstring& path) {
    std::ifstream in(CCodeOperation::UnicodeToUTF_8(path), std::ios::binary);
    // A file that can't be opened yields an empty string, so comparing with expected text also
    // proves that the file exists.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ModuleHost host;
  std::wstring iconDir;
};

// The failing record is placed first, which shows that giving up on one icon does not end the work
// on the records after it.
TEST_F(PreInstallRecommendSoftTest, FifthAttemptSucceedsAndAlwaysFailingDropsOnlyThatRecord) {
  std::atomic<int> late{0}, never{0};
  PreRecord ok;
  ok.id = 7;
  ok.iconName = "late";
  ok.text1 = "名称";
  ok.iconUrl = Icon("late.png", 4, &late);
  PreRecord broken;
  broken.id = 8;
  broken.iconName = "never";
  broken.iconUrl = Icon("never.png", 1000, &never);

  auto* answer = Ask({broken, ok});
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->items.size(), 1u);
  const PreInstallRecommendItem& item = answer->items[0];
  EXPECT_EQ(item.name, L"late");
  EXPECT_EQ(item.id, L"7");
  EXPECT_EQ(item.text1, L"名称");
  EXPECT_EQ(item.text4, L"four");
  EXPECT_EQ(item.text6, L"six");
  EXPECT_EQ(item.text8, L"eight");
  EXPECT_EQ(item.iconPath, iconDir + L"late.png");
  EXPECT_EQ(FileText(item.iconPath), "PNG-DATA");
  // Four failures and one success make five requests. The other icon also stops at five, which
  // fixes the limit on attempts per icon.
  EXPECT_EQ(late.load(), 5);
  EXPECT_EQ(never.load(), 5);
  EXPECT_FALSE(fs::exists(CCodeOperation::UnicodeToUTF_8(iconDir + L"never.png")));
}

TEST_F(PreInstallRecommendSoftTest, UnusableRecordsGetNoDownload) {
  // Every record here lacks something needed: text4, a URL, an HTTP address, or a name that stays
  // inside the icon folder.
  std::atomic<int> noText4{0}, evil{0};
  PreRecord a;
  a.iconName = "a";
  a.text4.clear();
  a.iconUrl = Icon("a.png", 0, &noText4);
  PreRecord noUrl;
  noUrl.iconName = "b";
  PreRecord local;
  local.iconName = "local";
  local.iconUrl = "file:///etc/hostname";
  std::vector<PreRecord> records = {a, noUrl, local};
  // Covers a parent step, a plain subfolder and a backslash. All three share one counter, so a
  // zero at the end clears every variant at once.
  for (const char* name : {"../evil", "a/b", "..\\evil"}) {
    PreRecord r;
    r.iconName = name;
    r.iconUrl = Icon("evil.png", 0, &evil);
    records.push_back(r);
  }
  auto* answer = Ask(records);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_EQ(noText4.load(), 0);
  EXPECT_EQ(evil.load(), 0);
  EXPECT_FALSE(fs::exists(CCodeOperation::UnicodeToUTF_8(iconDir + L"../evil.png")));
  EXPECT_FALSE(fs::exists(CCodeOperation::UnicodeToUTF_8(iconDir + L"a/b.png")));
  EXPECT_FALSE(fs::exists(CCodeOperation::UnicodeToUTF_8(iconDir + L"local.png")));
}

TEST_F(PreInstallRecommendSoftTest, RefusedNameIsLoggedWithItsControlsEscaped) {
  // A name that would forge a log line of its own and clear a terminal.
  PreRecord r;
  r.iconName = "evil\n2027-01-01 00:00:00.000 [0] forged\x1b[2J";
  std::atomic<int> evil{0};
  r.iconUrl = Icon("evil.png", 0, &evil);
  auto* answer = Ask({r});
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_EQ(evil.load(), 0);
  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  EXPECT_NE(log.find("icon name refused: evil\\n2027-01-01 00:00:00.000 [0] forged\\u001B[2J\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("\n2027-01-01 00:00:00.000 [0] forged"), std::string::npos);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(PreInstallRecommendSoftTest, OldIconSurvivesFailedAttempts) {
  const std::wstring old = iconDir + L"old.png";
  // The temporary stream closes at the end of this statement, so the old icon is on disk before
  // the request starts.
  std::ofstream(CCodeOperation::UnicodeToUTF_8(old), std::ios::binary) << "OLD";
  std::atomic<int> attempts{0};
  PreRecord r;
  r.iconName = "old";
  r.iconUrl = Icon("old.png", 1000, &attempts);
  auto* answer = Ask({r});
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_EQ(attempts.load(), 5);
  // The old bytes must still be there after five failed attempts, so a download may not empty or
  // delete the target before it has succeeded.
  EXPECT_EQ(FileText(old), "OLD");
}

TEST_F(PreInstallRecommendSoftTest, OneNameTwiceGivesOnePath) {
  std::atomic<int> attempts{0};
  PreRecord a, b;
  a.id = 1;
  b.id = 2;
  // Records are not merged by icon name: both stay in the answer with their own ids, and the icon
  // is fetched once for each, giving two requests for one path.
  a.iconName = b.iconName = "same";
  a.iconUrl = b.iconUrl = Icon("same.png", 0, &attempts);
  auto* answer = Ask({a, b});
  ASSERT_NE(answer, nullptr);
  ASSERT_EQ(answer->items.size(), 2u);
  EXPECT_EQ(answer->items[0].iconPath, answer->items[1].iconPath);
  EXPECT_EQ(answer->items[1].id, L"2");
  EXPECT_EQ(attempts.load(), 2);
}

// ---- the icon budget of one answer ---------------------------------------------------

// `n` records named icon0.. whose icons are all at `url`.
std::vector<PreRecord> Records(size_t n, const std::string& url) {
  std::vector<PreRecord> records(n);
  for (size_t i = 0; i < n; ++i) {
    records[i].id = static_cast<int32_t>(i);
    records[i].iconName = "icon" + std::to_string(i);
    records[i].iconUrl = url;
  }
  return records;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr char kBudgetLine[] = "icons not downloaded";

TEST_F(PreInstallRecommendSoftTest, DownloadsPastTheCapAreNotMade) {
  ScopedSetting cap(L"Icons.MaxDownloadsPerAnswer", L"3");
  std::atomic<int> attempts{0};
  auto* answer = Ask(Records(10, Icon("down.png", 1000, &attempts)));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_EQ(attempts.load(), 3);
  const std::string log = CFileOperation::ReadFile(
      host.data.path() + CCodeOperation::UTF_8ToUnicode(LogHelper::kFileName));
  EXPECT_EQ(CountOf(log, kBudgetLine), 1u) << log;
  EXPECT_NE(log.find("10 icons not downloaded"), std::string::npos) << log;
}

TEST_F(PreInstallRecommendSoftTest, StalledIconsEndAtTheDeadline) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"200");
  ScopedSetting deadline(L"Icons.DeadlineMs", L"600");
  host.familyA.Serve("/icons/stall.png", LoopbackServer::Reply::Stalled("PNG-DATA", 2));
  // Without the deadline: 40 records x 5 attempts x 200 ms.
  Start(Records(40, host.familyA.url("/icons/stall.png")));
  ASSERT_TRUE(host.window.WaitForType<ResponsePreInstallRecommendSoftMsg>(1, std::chrono::seconds(10)));
  EXPECT_TRUE(host.window.All<ResponsePreInstallRecommendSoftMsg>().at(0)->items.empty());
  EXPECT_LT(host.familyA.requestCount(), 40u);
}

TEST_F(PreInstallRecommendSoftTest, StopRequestEndsTheIconsWithoutAnAnswer) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  host.familyA.Serve("/icons/stall.png", LoopbackServer::Reply::Stalled("PNG-DATA", 2));
  const int taskId = Start(Records(40, host.familyA.url("/icons/stall.png")));
  ASSERT_TRUE(host.familyA.waitForRequests(2, std::chrono::seconds(10)));  // the list, an icon
  Singleton::GetThreadManager()->ExitThread("GetRecommendSoftsPreInstall-" + std::to_string(taskId));
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
  EXPECT_LE(host.familyA.requestCount(), 3u);
  EXPECT_EQ(host.window.Count(), 0u);
}

}  // namespace
