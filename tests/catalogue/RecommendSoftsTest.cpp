// Recommended applications and activities: both record layouts to one item
// type, the record count, and the task id in fields of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/GetRecommendSoftsAndActivity.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "common/CCodeOperation.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;

namespace {

// Feeds hand-built binary answers to a loopback host, sends one RequestRecommendSoftsMsg and
// compares the parsed items field by field. MainAnswer and StoreAnswer write the two layouts, and
// Ask sends the request and picks the answer out of the window. The page has to be served before
// Ask is called. The jailbroken argument decides which page is read here: true reads the one on
// familyB, false the one on familyA.
constexpr char kMainPath[] = "/protocol/GetRecommendSoftsAndActivity";
constexpr char kStorePath[] = "/controller.ashx";

// Numbers from 1, so Texts(12, "m") runs from m1 to m12 and a wrong field mapping shows the
// position it read: fieldB must be m2, fieldK m12.
std::vector<std::string> Texts(int n, const std::string& tag) {
  std::vector<std::string> t;
  for (int i = 1; i <= n; ++i) t.push_back(tag + std::to_string(i));
  return t;
}

// The list length is taken from the records themselves, so it matches what follows. A record is
// twelve strings with no numbers among them.
std::string MainAnswer(const std::vector<std::vector<std::string>>& records) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(records.size()));
  for (const auto& r : records) {
    w.BeginStruct();
    for (const std::string& t : r) w.String(t);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

// The defaults make a record that is kept, and each test changes just the members it is about. The
// distinct texts s1 to s9 reveal swapped fields.
struct StoreRecord {
  int32_t n1 = 1;
  std::string s1 = "s1";
  int32_t n2 = 0;
  std::string s2 = "s2", s3 = "s3", s4 = "s4", s5 = "s5";
  int32_t n3 = 3;
  std::string s6 = "s6", s7 = "s7", s8 = "s8", s9 = "s9";
};

// Writes the members in declaration order, which is the order on the wire. Unlike the main layout,
// a number and a title come before the list.
std::string StoreAnswer(const std::vector<StoreRecord>& records) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(5).String("title").BeginList(static_cast<int32_t>(records.size()));
  for (const StoreRecord& r : records) {
    w.BeginStruct().Int(r.n1).String(r.s1).Int(r.n2).String(r.s2).String(r.s3).String(r.s4);
    w.String(r.s5).Int(r.n3).String(r.s6).String(r.s7).String(r.s8).String(r.s9).EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

class RecommendSoftsTest : public ::testing::Test {
 protected:
  // Gives nullptr when no answer arrives, so callers assert on the pointer before they use it.
  ResponseRecommendSoftsMsg* Ask(bool jailbroken, int platform) {
    RequestRecommendSoftsMsg request;
    request.deviceId = L"dev";
    request.jailbroken = jailbroken;
    request.platform = platform;
    request.GetData();
    // GetData reports its task in answerTaskId and leaves taskId at 0; the answer names the same
    // task in workerTaskId.
    EXPECT_NE(request.answerTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    if (!host.window.WaitForType<ResponseRecommendSoftsMsg>(1)) return nullptr;
    auto* answer = host.window.All<ResponseRecommendSoftsMsg>().at(0);
    EXPECT_EQ(answer->workerTaskId, request.answerTaskId);
    EXPECT_EQ(answer->taskId, 0);
    EXPECT_EQ(answer->deviceId, L"dev");
    return answer;
  }

  ModuleHost host;
};

TEST_F(RecommendSoftsTest, MainHostRecordsToItems) {
  const std::string gbName = CCodeOperation::UTF_8ToGB2312("应用");
  auto full = Texts(12, "m");
  full[0] = gbName;       // local code page
  full[5] = "活动";       // UTF-8
  full[3] = "a&amp;b";    // kept as it is
  auto flagOne = Texts(12, "f");
  flagOne[2] = "1";
  // Strings 1 and 12 are both empty, which is what gets a record dropped. With string 12 alone, as
  // in only12, it stays.
  auto empty1and12 = Texts(12, "e");
  empty1and12[0].clear();
  empty1and12[11].clear();
  auto only12 = Texts(12, "o");
  only12[0].clear();
  std::vector<std::vector<std::string>> records = {full, flagOne, empty1and12, only12};
  // The flag is true for exactly "1": neither "01" nor "true" nor an empty text will do.
  for (const char* flag : {"01", "true", ""}) {
    auto r = Texts(12, "x");
    r[2] = flag;
    records.push_back(r);
  }
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, MainAnswer(records)));
  auto* answer = Ask(true, 1);
  ASSERT_NE(answer, nullptr);
  // recordCount counts the records received, the dropped one included: seven arrive and six become
  // items. The items close up, so only12 is at index 2.
  EXPECT_EQ(answer->recordCount, 7);
  ASSERT_EQ(answer->items.size(), 6u);
  const RecommendSoft& a = answer->items[0];
  EXPECT_EQ(a.fieldA, L"应用");
  EXPECT_EQ(a.fieldB, L"m2");
  EXPECT_FALSE(a.flag);
  EXPECT_EQ(a.fieldC, L"a&amp;b");
  EXPECT_EQ(a.fieldE, L"活动");
  EXPECT_EQ(a.fieldK, L"m12");
  EXPECT_TRUE(answer->items[1].flag);
  EXPECT_EQ(answer->items[2].fieldK, L"o12");
  for (size_t i = 3; i < 6; ++i) EXPECT_FALSE(answer->items[i].flag);
}

TEST_F(RecommendSoftsTest, StoreHostRecordsToItems) {
  StoreRecord amp;
  amp.n1 = 12;
  amp.s2 = "a&amp;b";
  amp.n2 = 2;
  amp.n3 = -4;
  amp.s4 = "中文";  // UTF-8
  amp.s6 = CCodeOperation::UTF_8ToGB2312("本地");
  StoreRecord zeroWithS9;
  zeroWithS9.n1 = 0;
  // Number 0 together with an empty s9 drops the record. zeroWithS9 has the same 0 but keeps its
  // s9, so it survives with fieldA "0".
  StoreRecord dropped;
  dropped.n1 = 0;
  dropped.s9.clear();
  host.familyA.Serve(kStorePath,
                     LoopbackServer::Reply::Page(200, StoreAnswer({amp, dropped, zeroWithS9})));
  auto* answer = Ask(false, 1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->recordCount, 3);
  ASSERT_EQ(answer->items.size(), 2u);
  const RecommendSoft& a = answer->items[0];
  EXPECT_EQ(a.fieldA, L"12");
  EXPECT_EQ(a.fieldB, L"s1");
  // Here the flag comes from a number: n2 of 2 gives true, the default 0 gives false.
  EXPECT_TRUE(a.flag);
  // The store layout has its entity decoded, while the main layout keeps a&amp;b untouched.
  EXPECT_EQ(a.fieldC, L"a&b");
  EXPECT_EQ(a.fieldD, L"s3");
  EXPECT_EQ(a.fieldE, L"中文");
  EXPECT_EQ(a.fieldG, L"-4");
  EXPECT_EQ(a.fieldH, L"本地");
  EXPECT_EQ(a.fieldK, L"s9");
  EXPECT_EQ(answer->items[1].fieldA, L"0");
  EXPECT_FALSE(answer->items[1].flag);
}

TEST_F(RecommendSoftsTest, FailedFetchGivesCountZero) {
  NetStreamWriter status0;
  // The leading 0 takes the place of the 1 that the good answers start with; the rest is a
  // well-formed empty list.
  status0.Int(0).BeginStruct().BeginList(0).EndStruct();
  host.familyA.Serve(kStorePath, LoopbackServer::Reply::Page(200, status0.bytes()));
  auto* answer = Ask(false, 1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->recordCount, 0);
  EXPECT_TRUE(answer->items.empty());
}

}  // namespace
