// Daily picks and clean-up recommendations: the two-list records, the
// daily filter against the unfiltered clean-up lists, and the clean-up's
// one worker per device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/GetDailyAndGuessInfo.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using VxK2Corvane::SimulatedDeviceProperties;
using VxNetResponse::CNetStreamExport;

namespace {

// Each test serves just one of these two paths on the fake server, so a request sent to the other
// path would not get the page the test expects.
constexpr char kDailyPath[] = "/protocol/getdailyandguessinfo";
constexpr char kCleanPath[] = "/protocol/GetRecommendSoftsForClearUp";

// Holds one record in the order it goes on the wire. Every text has a non-empty default, so a test
// that clears one text knows that this text alone decides whether the record is kept.
struct DailyRecord {
  int32_t id = 1;
  std::vector<std::string> texts = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
  int64_t number1 = 0;
  int32_t number2 = 0;
  std::string text8 = "t8", text9 = "t9";
};

// The reader takes the fields by position, so the order of these calls is the format itself. The
// seven texts come first, then the 64-bit and the 32-bit number, then the last two texts. A
// changed order would put values into the wrong fields.
void Write(NetStreamWriter& w, const DailyRecord& r) {
  w.BeginStruct().Int(r.id);
  for (const std::string& t : r.texts) w.String(t);
  w.Int64(r.number1).Int(r.number2).String(r.text8).String(r.text9).EndStruct();
}

// Builds a whole body: status 1, an outer structure, then for each list its count followed by its
// records. With withSecondCount false the structure ends right after the first list. That differs
// from an empty second list, which still writes a count of 0.
std::string TwoLists(const std::vector<DailyRecord>& first, const std::vector<DailyRecord>& second,
                     bool withSecondCount = true) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(first.size()));
  for (const auto& r : first) Write(w, r);
  if (withSecondCount) {
    w.BeginList(static_cast<int32_t>(second.size()));
    for (const auto& r : second) Write(w, r);
  }
  w.EndStruct();
  return w.bytes();
}

DailyRecord Record(int id) {
  DailyRecord r;
  r.id = id;
  return r;
}

SimulatedDeviceProperties Android() {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.firmwareVersion = L"4.4.2";
  p.imei = L"356938035643809";
  return p;
}

// Keeps the order of the items, so one comparison checks both which records came through and their
// sequence.
std::vector<int> Ids(const auto& items) {
  std::vector<int> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

TEST(DailyListsParserTest, RecordsInWireOrder) {
  DailyRecord wide = Record(7);
  wide.texts[0] = "每日推荐";  // bytes as received
  // The high half is 1 and the low half is 5. The parsed value must be 5, so just the low 32 bits
  // are kept.
  wide.number1 = (1LL << 32) | 5;
  wide.number2 = -3;
  const std::string bytes = TwoLists({wide}, {Record(8), Record(9)});
  CNetStreamExport s;
  ASSERT_TRUE(s.Load(bytes.data(), bytes.size()));
  DailyLists lists;
  ASSERT_TRUE(ParseDailyLists(s, lists));
  ASSERT_EQ(lists.first.size(), 1u);
  EXPECT_EQ(lists.first[0].id, 7);
  EXPECT_EQ(lists.first[0].text1, "每日推荐");
  EXPECT_EQ(lists.first[0].text7, "t7");
  EXPECT_EQ(lists.first[0].number1, 5);
  EXPECT_EQ(lists.first[0].number2, -3);
  EXPECT_EQ(lists.first[0].text9, "t9");
  EXPECT_EQ(Ids(lists.second), (std::vector<int>{8, 9}));

  // This body stops after the first list. It is parsed into the same lists object, which still
  // holds 7 in the first list and 8 and 9 in the second, so the checks also prove that old records
  // are replaced and not added to.
  const std::string noSecond = TwoLists({Record(1)}, {}, false);
  CNetStreamExport t;
  ASSERT_TRUE(t.Load(noSecond.data(), noSecond.size()));
  ASSERT_TRUE(ParseDailyLists(t, lists));
  EXPECT_EQ(Ids(lists.first), (std::vector<int>{1}));
  EXPECT_TRUE(lists.second.empty());
}

class DailyAndGuessInfoTest : public ::testing::Test {
 protected:
  // GetData sets the task id on the request, and the answer must carry the same id. Returns null
  // when no answer arrives in time, so callers check for null before reading. It looks at the
  // first answer in the window, which suits one call per test.
  ResponseDailyAndGuessInfoMsg* AskDaily() {
    RequestDailyAndGuessInfoMsg request;
    request.deviceId = L"android-1";
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    if (!host.window.WaitForType<ResponseDailyAndGuessInfoMsg>(1)) return nullptr;
    auto* answer = host.window.All<ResponseDailyAndGuessInfoMsg>().at(0);
    EXPECT_EQ(answer->taskId, request.taskId);
    EXPECT_EQ(answer->deviceId, L"android-1");
    return answer;
  }

  // Works like AskDaily, but this answer is expected with task id 0, so it is matched by the
  // device id alone.
  ResponseOneKeyCleanRecommendMsg* AskClean() {
    RequestOneKeyCleanRecommendMsg request;
    request.deviceId = L"android-1";
    request.Send();
    if (!host.window.WaitForType<ResponseOneKeyCleanRecommendMsg>(1)) return nullptr;
    auto* answer = host.window.All<ResponseOneKeyCleanRecommendMsg>().at(0);
    EXPECT_EQ(answer->taskId, 0);
    EXPECT_EQ(answer->deviceId, L"android-1");
    return answer;
  }

  // The test framework builds a new fixture for each test, so each one starts with its own window
  // and server.
  ModuleHost host;
};

TEST_F(DailyAndGuessInfoTest, DailyKeepsRecordsWithTextsOneAndTwo) {
  ModuleHost::Connect(Android());
  DailyRecord noText2 = Record(2);
  noText2.texts[1].clear();
  DailyRecord noText1 = Record(3);
  noText1.texts[0].clear();
  DailyRecord noText3 = Record(4);
  noText3.texts[2].clear();
  // The first list holds 1, 2 without its second text and 4 without its third, and 1 and 4 remain.
  // The second list holds 3 without its first text and 5, and 5 remains. An empty third text does
  // not drop a record.
  host.familyA.Serve(kDailyPath, LoopbackServer::Reply::Page(
                                     200, TwoLists({Record(1), noText2, noText3}, {noText1, Record(5)})));
  auto* answer = AskDaily();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Ids(answer->daily), (std::vector<int>{1, 4}));
  EXPECT_EQ(Ids(answer->guess), (std::vector<int>{5}));
}

TEST_F(DailyAndGuessInfoTest, CleanUpPassesEveryRecordWithItsListFlag) {
  ModuleHost::Connect(Android());
  DailyRecord noText2 = Record(2);
  noText2.texts[1].clear();
  // Record 2 has no second text, which the daily answer would drop. Here it must come through with
  // that text empty.
  host.familyA.Serve(kCleanPath,
                     LoopbackServer::Reply::Page(200, TwoLists({Record(1), noText2}, {Record(3)})));
  auto* answer = AskClean();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Ids(answer->first), (std::vector<int>{1, 2}));
  EXPECT_EQ(Ids(answer->second), (std::vector<int>{3}));
  for (const auto& i : answer->first) EXPECT_FALSE(i.secondList);
  EXPECT_TRUE(answer->second[0].secondList);
  EXPECT_TRUE(answer->first[1].text2.empty());
}

TEST_F(DailyAndGuessInfoTest, CleanUpWhileItsWorkerIsHeldGivesOnePostedAnswer) {
  ModuleHost::Connect(Android());
  ostrel_test::Gate release;
  const std::string body = TwoLists({Record(1)}, {});
  // The server holds its reply until the gate opens, which keeps the first worker running for as
  // long as the test needs.
  host.familyA.Serve(kCleanPath, [&](const LoopbackServer::Request&) {
    release.Wait();
    return LoopbackServer::Reply::Page(200, body);
  });
  RequestOneKeyCleanRecommendMsg request;
  request.deviceId = L"android-1";
  request.Send();
  // Once the server has seen the request, the first worker is known to be waiting for its reply,
  // so the second Send surely falls within its run.
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  request.Send();  // the first worker still runs: dropped
  release.Open();
  ASSERT_TRUE(host.window.WaitForType<ResponseOneKeyCleanRecommendMsg>(1));
  // Waits for the workers to end before counting. A wrongly started second worker would otherwise
  // still be under way and the counts could be read too early.
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.window.CountOf<ResponseOneKeyCleanRecommendMsg>(), 1u);
  EXPECT_EQ(host.familyA.requestCount(), 1u);

  // Once it has ended, a new request starts a new worker.
  request.Send();
  // The window keeps earlier answers, so a count of 2 means one new answer. The gate was opened
  // before and does not hold this request.
  ASSERT_TRUE(host.window.WaitForType<ResponseOneKeyCleanRecommendMsg>(2));
}

}  // namespace
