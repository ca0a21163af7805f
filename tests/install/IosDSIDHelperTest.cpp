// The Apple account-id list, through the test host: the file in the data
// folder, the fetch from the store host, the notice and the host's query.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "common/CFileOperation.h"
#include "entry/Ostrel.h"
#include "framework/CConfig.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "install/IosDSIDHelper.h"
#include "install/IosDSIDMsg.h"
#include "support/ModuleHost.h"
#include "support/RecordingHandler.h"
#include "support/ScopedSetting.h"

// Reaches the helper's private state; the object lives for the process, so
// every test starts from the construction values.
struct IosDSIDHelperTestPeer {
  static IosDSIDHelper* Reset() {
    IosDSIDHelper* h = IosDSIDHelper::GetInstance();
    EnterCriticalSection(&h->m_cs);
    h->version = L"0";
    h->dsids.clear();
    LeaveCriticalSection(&h->m_cs);
    h->lastTaskId.store(0);
    return h;
  }
  static std::wstring Version(IosDSIDHelper* h) {
    EnterCriticalSection(&h->m_cs);
    std::wstring v = h->version;
    LeaveCriticalSection(&h->m_cs);
    return v;
  }
  static std::vector<std::wstring> Dsids(IosDSIDHelper* h) {
    EnterCriticalSection(&h->m_cs);
    std::vector<std::wstring> d = h->dsids;
    LeaveCriticalSection(&h->m_cs);
    return d;
  }
  static int LastTaskId(IosDSIDHelper* h) { return h->lastTaskId.load(); }
  static bool Made() { return IosDSIDHelper::pInstance.load() != nullptr; }
  static void LoadLocal(IosDSIDHelper* h) { h->LoadLocalDSIDs(); }
  static void CopyAndDestroy(IosDSIDHelper* h, std::wstring& version,
                             std::vector<std::wstring>& dsids, bool& available) {
    IosDSIDHelper* copy = new IosDSIDHelper(*h);
    version = Version(copy);
    dsids = Dsids(copy);
    available = copy->Available();
    delete copy;
  }
};

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::RecordingHandler;
using ostrel_test::ScopedSetting;
using Peer = IosDSIDHelperTestPeer;

constexpr char kPath[] = "/xmlcontroller.ashx";

// The texts are inserted as they are, without escaping, which lets a test put characters such as &
// into the version.
std::string ListXml(const std::string& ver, const std::string& uids) {
  return "<?xml version=\"1.0\"?>\n<root><ver>" + ver + "</ver><uids>" + uids + "</uids></root>";
}

// The path is built anew on each call, so it follows the data folder that is configured at that
// moment.
std::wstring FilePath() { return CConfig::GetInstance()->dataDir + L"DSIDs.xml"; }

// A failed assertion leaves only this helper, not the calling test, and needs a function that
// returns void.
void WriteFile(const std::string& bytes) {
  ASSERT_TRUE(CFileOperation::WriteBinFile(FilePath(), bytes));
}

std::string ReadFileBytes() { return CFileOperation::ReadFile(FilePath(), true); }

// A host whose Init runs in the test, after the helper's state is reset.
class DSIDTest : public ::testing::Test {
 protected:
  // With false the start-up is left to the test, which first calls Reset and writes its file, then
  // runs Start or Init, or skips both and drives the helper directly.
  DSIDTest() : host(L"en", false) {}
  ModuleHost host;
};

// The fixture is not used because the host has to be built with a different language for each
// case. The language selects the server family and is also sent as the lan parameter.
TEST(DSIDFirstStart, EmptyListAndAFetchOfVersionZeroOnTheLanguagesFamily) {
  struct Case {
    const wchar_t* language;
    bool familyB;
    const char* query;
  };
  for (const Case& c :
       {Case{L"en", false, "action=getuids&platform=iPhone&fw=iPhone&Ver=0&lan=en"},
        Case{L"zh", true, "action=getuids&platform=iPhone&fw=iPhone&Ver=0&lan=zh"}}) {
    ModuleHost host(c.language, false);
    // Reset has to come before Init: the fetch sends the version held in memory, and one left by
    // an earlier test would replace the expected Ver=0.
    IosDSIDHelper* helper = Peer::Reset();
    Ostrel::GetInstance()->Init();
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(Peer::Version(helper), L"0");
    EXPECT_TRUE(Peer::Dsids(helper).empty());
    EXPECT_FALSE(helper->IsK2DSID(0));
    LoopbackServer& asked = c.familyB ? host.familyB : host.familyA;
    LoopbackServer& other = c.familyB ? host.familyA : host.familyB;
    auto requests = asked.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kPath);
    EXPECT_EQ(requests[0].query, c.query);
    // The other family must stay unasked, so a fetch sent to both servers would fail here.
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_FALSE(CFileOperation::IsFileExist(FilePath()));  // a 404 page is not stored
  }
}

TEST_F(DSIDTest, FileContentDecidesTheList) {
  IosDSIDHelper* helper = Peer::Reset();
  WriteFile(ListXml("12", "1001,1002,1003"));
  Peer::LoadLocal(helper);
  EXPECT_EQ(Peer::Version(helper), L"12");
  struct Probe {
    int64_t id;
    bool listed;
  };
  // Ids are compared whole and with their sign. 100 is a prefix of the listed ids and 10021
  // extends 1002, so a plain text search in the list would wrongly find the first; -1002 checks
  // that the sign is not dropped.
  for (const Probe& p : {Probe{1002, true}, Probe{1001, true}, Probe{1003, true}, Probe{100, false},
                         Probe{10021, false}, Probe{-1002, false}, Probe{0, false}}) {
    EXPECT_EQ(helper->IsK2DSID(p.id), p.listed) << p.id;
  }

  WriteFile(ListXml("13", "7,-5"));
  Peer::LoadLocal(helper);
  // Negative ids are valid entries, and -5 in the file does not make 5 a member.
  EXPECT_TRUE(helper->IsK2DSID(-5));
  EXPECT_FALSE(helper->IsK2DSID(5));

  // "ver" alone: the version moves, the list stays.
  WriteFile("<root><ver>14</ver></root>");
  Peer::LoadLocal(helper);
  EXPECT_EQ(Peer::Version(helper), L"14");
  EXPECT_EQ(Peer::Dsids(helper), (std::vector<std::wstring>{L"7", L"-5"}));

  // Files that are no document change nothing.
  for (const char* bad : {"<root><ver>20</ver><uids>1</uids>", "not xml <", "", "<!-- -->"}) {
    // The first text has a readable version 20 and id 1 but never closes its root. That neither
    // value is taken over shows that nothing is applied until the document as a whole has parsed.
    SCOPED_TRACE(bad);
    WriteFile(bad);
    Peer::LoadLocal(helper);
    EXPECT_EQ(Peer::Version(helper), L"14");
    EXPECT_EQ(Peer::Dsids(helper), (std::vector<std::wstring>{L"7", L"-5"}));
  }
}

TEST_F(DSIDTest, OnlyTheNoticeOfTheLatestFetchReloads) {
  IosDSIDHelper* helper = Peer::Reset();
  host.Start();
  // The start-up fetch has already stored its task id, and the file is written only after that, so
  // id 42 can enter the list only through a notice.
  const int latest = Peer::LastTaskId(helper);
  ASSERT_NE(latest, 0);
  WriteFile(ListXml("3", "42"));

  // Send returns true for the foreign notice too, so its result says that the message was handled,
  // not that the file was reloaded.
  ResponseReGetUIDSMsg other;
  other.fetchTaskId = latest + 1000;
  EXPECT_TRUE(Singleton::GetMessageCenter()->Send(&other));
  EXPECT_FALSE(helper->IsK2DSID(42));

  // The same message with the stored id makes the helper read the file again, which brings in both
  // the id and version 3.
  ResponseReGetUIDSMsg current;
  current.fetchTaskId = latest;
  EXPECT_TRUE(Singleton::GetMessageCenter()->Send(&current));
  EXPECT_TRUE(helper->IsK2DSID(42));
  EXPECT_EQ(Peer::Version(helper), L"3");
}

TEST_F(DSIDTest, OnlyAWholeListReplacesTheFile) {
  IosDSIDHelper* helper = Peer::Reset();
  const std::string kept = ListXml("5", "1,2,3");
  WriteFile(kept);
  host.Start();
  ASSERT_TRUE(helper->IsK2DSID(2));
  // The client gives up after 300 ms, while the stalling server below would wait for 30 seconds,
  // so the stall case ends through the client's timeout.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  RecordingHandler<ResponseReGetUIDSMsg> notices;

  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(ListXml("6", "9"), 10);
  stalled.stallLimit = std::chrono::seconds(30);
  // The rejected bodies that contain list data use version 6 or id 9, which the kept file lacks,
  // so a partial takeover would be visible. The "cut" body keeps 30 characters: 22 for the
  // declaration and its line break, then "<root><v".
  const std::pair<const char*, LoopbackServer::Reply> cases[] = {
      {"empty", LoopbackServer::Reply::Page(200, "")},
      {"404", LoopbackServer::Reply::Page(404, "<html><body>not found</body></html>")},
      {"html", LoopbackServer::Reply::Page(200, "<html><head></head><body>busy</body></html>")},
      {"no uids", LoopbackServer::Reply::Page(200, "<root><ver>6</ver></root>")},
      {"no ver", LoopbackServer::Reply::Page(200, "<root><uids>9</uids></root>")},
      {"cut", LoopbackServer::Reply::Page(200, ListXml("6", "9").substr(0, 30))},
      {"stall", stalled},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    host.familyA.Serve(kPath, reply);
    helper->LoadDSIDs();
    ASSERT_TRUE(host.WaitForWorkers());
    // A rejected reply must leave no trace at all: the bytes on disk, the notice count, the list
    // and the version are each checked, since any of them could change alone.
    EXPECT_EQ(ReadFileBytes(), kept);
    EXPECT_EQ(notices.Count(), 0u);
    EXPECT_TRUE(helper->IsK2DSID(2));
    EXPECT_EQ(Peer::Version(helper), L"5");
  }

  // A whole list is stored byte for byte, announced and loaded; the next
  // fetch asks for its version.
  const std::string fresh =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<list>\r\n <ver>6</ver>\r\n"
      " <uids>9,10</uids>\r\n <other a=\"b\"/>\r\n</list>\r\n";
  // This list has a root of another name, an extra element and CRLF line ends. It is accepted
  // because ver and uids are both present, and the byte comparison shows that it is stored without
  // being rewritten.
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, fresh));
  // Clearing the record makes the fetch of this list request 0 and the one after it request 1.
  host.familyA.clearRequests();
  helper->LoadDSIDs();
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(ReadFileBytes(), fresh);
  ASSERT_EQ(notices.Count(), 1u);
  // The notice carries the id of the fetch that stored the file; with another id the helper would
  // ignore it and keep the old list.
  EXPECT_EQ(notices.At(0).fetchTaskId, Peer::LastTaskId(helper));
  EXPECT_TRUE(helper->IsK2DSID(10));
  EXPECT_FALSE(helper->IsK2DSID(2));
  helper->LoadDSIDs();
  ASSERT_TRUE(host.WaitForWorkers());
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The version comes from the list just loaded, so the Ver parameter moves from 5 to 6 without a
  // restart.
  EXPECT_EQ(requests[1].query, "action=getuids&platform=iPhone&fw=iPhone&Ver=6&lan=en");
}

// The percent sign must pass through as text: if the version were used as a format string, "%s"
// would be expanded. In the expected query the space becomes %20, while "%s" and "&x" stay as they
// were.
TEST_F(DSIDTest, VersionTextIsSentAsAValue) {
  IosDSIDHelper* helper = Peer::Reset();
  WriteFile(ListXml("1%s 2&x", "1"));
  host.Start();
  helper->LoadDSIDs();
  ASSERT_TRUE(host.WaitForWorkers());
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "action=getuids&platform=iPhone&fw=iPhone&Ver=1%s%202&x&lan=en");
}

TEST_F(DSIDTest, QueryIsAnsweredOnlyOnTheGetDataRoad) {
  Peer::Reset();
  WriteFile(ListXml("2", "555,666"));
  host.Start();
  struct Case {
    int64_t dsid;
    bool listed;
  };
  for (const Case& c : {Case{555, true}, Case{666, true}, Case{777, false}}) {
    RequestIsK2IpaMsg ask;
    ask.dsid = c.dsid;
    // The field starts with the opposite of the expected result, so the check passes only if the
    // handler really writes it.
    ask.isK2Ipa = !c.listed;
    ask.GetData();
    EXPECT_EQ(ask.isK2Ipa, c.listed) << c.dsid;

    RequestIsK2IpaMsg sent;
    sent.dsid = c.dsid;
    sent.isK2Ipa = !c.listed;
    // Sending the same message succeeds but leaves the field alone, so a caller that needs the
    // answer has to use GetData.
    EXPECT_TRUE(Singleton::GetMessageCenter()->Send(&sent));
    EXPECT_EQ(sent.isK2Ipa, !c.listed) << c.dsid;  // untouched
  }
}

TEST_F(DSIDTest, SecondInitReusesTheObjectAndFetchesAgain) {
  IosDSIDHelper* helper = Peer::Reset();
  Ostrel::GetInstance()->Init();
  ASSERT_TRUE(host.WaitForWorkers());
  const int first = Peer::LastTaskId(helper);
  // The file is written between the two Init calls, so the ids and the version seen afterwards can
  // only come from the second one.
  WriteFile(ListXml("8", "88"));
  Ostrel::GetInstance()->Init();  // reloads the file and fetches again
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(IosDSIDHelper::GetInstance(), helper);
  EXPECT_NE(Peer::LastTaskId(helper), first);
  EXPECT_TRUE(helper->IsK2DSID(88));
  MessageCenter* center = Singleton::GetMessageCenter();
  // One handler per message type shows that a second Init does not attach the helper again; a
  // double attachment would handle each notice twice.
  EXPECT_EQ(center->HandlerCount(typeid(RequestIsK2IpaMsg).name()), 1u);
  EXPECT_EQ(center->HandlerCount(typeid(ResponseReGetUIDSMsg).name()), 1u);
  EXPECT_EQ(host.familyA.requestCount(), 2u);
  auto requests = host.familyA.requests();
  // Ver=8 proves the order inside Init: the file is loaded first, and the fetch is built from its
  // version.
  EXPECT_EQ(requests[1].query, "action=getuids&platform=iPhone&fw=iPhone&Ver=8&lan=en");

  // Release leaves the helper attached.
  Ostrel::Release();
  EXPECT_EQ(center->HandlerCount(typeid(RequestIsK2IpaMsg).name()), 1u);
  EXPECT_TRUE(helper->IsK2DSID(88));
}

TEST_F(DSIDTest, ConcurrentFirstCallsSeeOneObject) {
  // The vector has its full size before the threads start and each thread writes only its own
  // slot, so no lock is needed; the slots are read after all joins.
  std::vector<IosDSIDHelper*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = IosDSIDHelper::GetInstance(); });
  for (auto& t : threads) t.join();
  for (IosDSIDHelper* p : seen) EXPECT_EQ(p, seen[0]);
  // A second construction would have attached a second handler, even if its pointer had been lost.
  EXPECT_EQ(Singleton::GetMessageCenter()->HandlerCount(typeid(RequestIsK2IpaMsg).name()), 1u);
}

TEST_F(DSIDTest, CopyTakesTheListButAttachesNothing) {
  IosDSIDHelper* helper = Peer::Reset();
  WriteFile(ListXml("4", "1,2"));
  Peer::LoadLocal(helper);
  MessageCenter* center = Singleton::GetMessageCenter();
  // This count spans all message types. It is taken before copying and compared after the delete,
  // so it would reveal a copy that attaches itself as well as a destructor that detaches the
  // original's handlers.
  const size_t before = center->HandlerCount();
  std::wstring version;
  std::vector<std::wstring> dsids;
  bool available = false;
  Peer::CopyAndDestroy(helper, version, dsids, available);
  EXPECT_EQ(version, L"4");
  EXPECT_EQ(dsids, (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_TRUE(available);
  EXPECT_EQ(center->HandlerCount(), before);
  // The original still answers.
  RequestIsK2IpaMsg ask;
  ask.dsid = 2;
  ask.GetData();
  EXPECT_TRUE(ask.isK2Ipa);
}

// A host thread asks while Init makes the helper: every query the helper
// takes is answered from the loaded file, never from the empty list of a
// helper not loaded yet.
TEST_F(DSIDTest, QueriesWhileInitMakesTheHelperSeeTheLoadedList) {
  if (Peer::Made()) GTEST_SKIP() << "the helper was made earlier in this process";
  WriteFile(ListXml("3", "4242"));
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::atomic<int> delivered{0};
  std::atomic<int> unloaded{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 4; ++t) {
    askers.emplace_back([&] {
      while (!stop.load()) {
        running.store(true);
        RequestIsK2IpaMsg ask;
        ask.dsid = 4242;
        if (!Singleton::GetMessageCenter()->GetData(&ask)) continue;  // no helper offered yet
        delivered.fetch_add(1);
        if (!ask.isK2Ipa) unloaded.fetch_add(1);
      }
    });
  }
  while (!running.load()) std::this_thread::yield();
  Ostrel::GetInstance()->Init();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (delivered.load() < 100 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  stop.store(true);
  for (std::thread& t : askers) t.join();
  EXPECT_GE(delivered.load(), 100);
  EXPECT_EQ(unloaded.load(), 0);
}

// Queries on one thread while the list reloads on another (TSan checks it).
TEST_F(DSIDTest, QueriesDuringReloadsSeeAWholeList) {
  IosDSIDHelper* helper = Peer::Reset();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  WriteFile(ListXml("1", "11,12"));
  Peer::LoadLocal(helper);
  // The reader counts misses instead of asserting, and the total is checked on the test's thread
  // after the join.
  std::thread reader([&] {
    while (!stop.load()) {
      // 11 is in every version of the file.
      if (!helper->IsK2DSID(11)) wrong.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Odd rounds write "11,12" and even rounds "10,11". Id 11 is in both, so a miss could only
    // come from a list caught half replaced.
    WriteFile(ListXml(std::to_string(i), i % 2 ? "11,12" : "10,11"));
    Peer::LoadLocal(helper);
  }
  // The flag must be set before the join, because the reader loops until it sees it.
  stop.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
