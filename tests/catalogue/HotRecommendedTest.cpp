// Hot recommendations through the test host: the grouped answer, the cache
// per device class, and what a failed fetch leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/GetHotRecommended.h"
#include "catalogue/GetHotRecommendedThread.h"
#include "catalogue/HotRecommendCache.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/HotRecommendCacheTestPeer.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/RecordingHandler.h"

using ostrel_test::kMsgDeliver;
using ostrel_test::kMsgGroupBegin;
using ostrel_test::kMsgGroupEnd;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using VxNetResponse::CNetStreamExport;

namespace {

// The tests serve this path on the second host family, and the request counts they check are read
// from that same server.
constexpr char kMainPath[] = "/protocol/gethotrecommended";

// Holds one record in wire order. The defaults differ from field to field, so a value that lands
// in the wrong item field shows up in the checks.
struct HotRecord {
  std::string s1 = "name", s2 = "two", s3 = "three", s4 = "four";
  int64_t n5 = 5;
  std::string s6 = "six";
  int32_t n7 = 7, n8 = 8;
  std::string s9 = "nine", s10 = "ten";
  int32_t n11 = 11;
  std::string s12 = "twelve";
  uint8_t b13 = 1;
};

// The fields are written in the order the parser reads them. The last one is a single byte, not an
// Int, and writing it wider would shift whatever follows.
void Write(NetStreamWriter& w, const HotRecord& r) {
  w.BeginStruct().String(r.s1).String(r.s2).String(r.s3).String(r.s4).Int64(r.n5).String(r.s6);
  w.Int(r.n7).Int(r.n8).String(r.s9).String(r.s10).Int(r.n11).String(r.s12).Byte(r.b13);
  w.EndStruct();
}

// The status stands in front of the outer structure, so a test can send a refused status along
// with records that are otherwise well formed.
std::string HotAnswer(const std::vector<HotRecord>& records, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().BeginList(static_cast<int32_t>(records.size()));
  for (const HotRecord& r : records) Write(w, r);
  w.EndStruct();
  return w.bytes();
}

HotRecord Named(const std::string& name) {
  HotRecord r;
  r.s1 = name;
  return r;
}

// Callers look at the parsed flag to learn whether this worked. When the bytes do not load, the
// parser is not called and the answer stays as it was constructed.
HotRecommendedAnswer Parse(const std::string& bytes) {
  CNetStreamExport s;
  HotRecommendedAnswer out;
  if (s.Load(bytes.data(), bytes.size())) ParseHotRecommended(s, out);
  return out;
}

// Parsing and conversion are separate steps. A record the converter refuses is left out, so the
// result may be shorter than the parsed list and later items move up.
std::vector<HotRecommendedSoft> Converted(const std::string& bytes) {
  std::vector<HotRecommendedSoft> out;
  for (const HotRecommendedItem& record : Parse(bytes).items) {
    HotRecommendedSoft soft;
    if (ConvertHotRecommendedItem(&soft, record)) out.push_back(soft);
  }
  return out;
}

TEST(HotRecommendedRecordsTest, RecordsBecomeItems) {
  HotRecord chinese = Named("热门应用");
  chinese.s3 = "说明";
  chinese.s6 = "版本";
  // This text is written in the local code page while the others are UTF-8. Both must arrive as
  // the right wide text, so the converter has to treat this field differently.
  chinese.s2 = CCodeOperation::UTF_8ToGB2312("本地");  // local code page
  HotRecord noFirst = Named("");
  HotRecord noFourth = Named("kept");
  noFourth.s4.clear();
  HotRecord negative = Named("negative");
  negative.n5 = 0x1'8000'0000LL;  // high half 1 dropped, low half top bit set
  HotRecord flag2 = Named("flag2");
  // The default of 1 gives a true flag and 2 must give false, so the byte is not simply tested for
  // being non-zero.
  flag2.b13 = 2;

  const auto items = Converted(HotAnswer({chinese, noFirst, noFourth, negative, flag2}));
  // Five records go in and the one with an empty first text is dropped, while an empty fourth text
  // does no harm. The indexes below therefore stand for the Chinese record, "kept", "negative" and
  // "flag2".
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text1, L"热门应用");
  EXPECT_EQ(items[0].text3, L"说明");
  EXPECT_EQ(items[0].text4, L"版本");
  EXPECT_EQ(items[0].text2, L"本地");
  EXPECT_EQ(items[0].number1, 5);
  EXPECT_EQ(items[0].number2, 7);
  EXPECT_EQ(items[0].number3, 8);
  EXPECT_EQ(items[0].text5, L"nine");
  EXPECT_EQ(items[0].text6, L"ten");
  EXPECT_EQ(items[0].number4, 11);
  EXPECT_EQ(items[0].text7, L"twelve");
  EXPECT_TRUE(items[0].flag);
  for (unsigned char b : items[0].spare) EXPECT_EQ(b, 0);
  EXPECT_EQ(items[1].text1, L"kept");
  // The low half 0x80000000 is read as a signed 32-bit number, which gives -2147483648, and is
  // then widened with its sign.
  EXPECT_EQ(items[2].number1, static_cast<int64_t>(INT32_MIN));
  EXPECT_FALSE(items[3].flag);
}

TEST(HotRecommendedRecordsTest, OnlyAPositiveStatusWithItsStructureParses) {
  // Holds a good status and nothing after it, so the parser finds no structure to enter.
  NetStreamWriter noOuter;
  noOuter.Int(1);
  struct Case {
    const char* name;
    std::string bytes;
    bool parsed;
  } cases[] = {
      {"well formed, every record dropped", HotAnswer({Named("")}), true},
      {"status 0", HotAnswer({Named("a")}, 0), false},
      {"status -1", HotAnswer({Named("a")}, -1), false},
      {"no outer structure", noOuter.bytes(), false},
      {"empty body", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HotRecommendedAnswer answer = Parse(c.bytes);
    EXPECT_EQ(answer.parsed, c.parsed);
    // The items are checked just for answers that failed to parse. In the first case the unnamed
    // record may still be among the parsed items, because it is dropped later, at conversion.
    if (!c.parsed) {
      EXPECT_TRUE(answer.items.empty());
    }
  }
}

TEST(HotRecommendCacheTest, KeyTextAndOneStepStore) {
  HotRecommendCacheTestPeer::Clear();
  // The key text is made of the type, the platform number, the jailbreak flag written as 1 or 0,
  // and the firmware version. Requests that agree on these four share one entry.
  EXPECT_EQ(HotRecommendCache::Key(3, 512, true, L"5.1.1"),
            L"type:3,platFrom:512,isJailBreak:1,fw:5.1.1");
  HotRecommendCache* cache = HotRecommendCache::GetInstance();
  EXPECT_EQ(cache->Count(1, 1, false, L"7.0"), 0);
  HotRecommendedSoft a;
  a.text1 = L"a";
  HotRecommendedSoft b;
  b.text1 = L"b";
  // The store returns the list now held under the key, so a caller can answer from the return
  // value without a second lookup.
  EXPECT_EQ(cache->AddKeyWithList(1, 1, false, L"7.0", {a}).size(), 1u);
  // An entry stored meanwhile stays; the second store answers from it.
  const auto kept = cache->AddKeyWithList(1, 1, false, L"7.0", {b, b});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text1, L"a");
  EXPECT_EQ(cache->Count(1, 1, false, L"7.0"), 1);
  // Adding a key that is already there must leave its list alone. The single item is still found
  // afterwards.
  cache->AddKey(1, 1, false, L"7.0");
  EXPECT_EQ(cache->Get(1, 1, false, L"7.0").size(), 1u);
  cache->Append(1, 1, false, L"7.0", b);
  EXPECT_EQ(cache->Get(1, 1, false, L"7.0").size(), 2u);
  EXPECT_TRUE(cache->Get(2, 1, false, L"7.0").empty());
  HotRecommendCacheTestPeer::Clear();
}

class HotRecommendedTest : public ::testing::Test {
 protected:
  // The cache outlives each test in the process, so it is emptied both before and after. Otherwise
  // a list stored by one test could answer the next one without a fetch.
  HotRecommendedTest() { HotRecommendCacheTestPeer::Clear(); }
  ~HotRecommendedTest() override { HotRecommendCacheTestPeer::Clear(); }

  // The base request for the tests below. Type 2, platform 512, firmware 4.4.2 and no jailbreak
  // form its cache key. The other fields are passed along or ignored by the cache.
  static RequestHotRecommendedMsg Android() {
    RequestHotRecommendedMsg r;
    r.deviceId = L"android-1";
    r.platform = 512;
    r.fw = L"4.4.2";
    r.type = 2;
    r.echo = 77;
    r.resolution = L"720*1280";
    return r;
  }

  // Sends the request and waits for its 1122; returns the ends of all
  // groups so far.
  std::vector<ResponseHotRecommendedMsg*> Ask(RequestHotRecommendedMsg request, size_t before) {
    // The parameter before is the number of groups the window already holds. The end message
    // closes a group, so once it is there the begin and item messages have arrived too.
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    // The request is a copy, so its new task id is kept here for the caller to compare with the
    // answer.
    lastTaskId = request.taskId;
    EXPECT_TRUE(host.window.WaitForCount(kMsgGroupEnd, before + 1));
    std::vector<ResponseHotRecommendedMsg*> ends;
    for (size_t i = 0; i < host.window.Count(); ++i)
      if (host.window.MessageAt(i) == kMsgGroupEnd)
        ends.push_back(host.window.As<ResponseHotRecommendedMsg>(i));
    return ends;
  }

  ModuleHost host;
  int lastTaskId = 0;
};

TEST_F(HotRecommendedTest, GroupedAnswerCarriesTheWholeListOnce) {
  // The listener has to exist before the request is sent, since the messages are expected to name
  // it as their one handler.
  ostrel_test::RecordingHandler<ResponseHotRecommendedMsg> listener;
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(
                                    200, HotAnswer({Named("a"), Named(""), Named("c")})));
  auto ends = Ask(Android(), 0);
  ASSERT_EQ(ends.size(), 1u);
  // The exact list of ids proves both the order and that the items came in a single message:
  // begin, items, end.
  EXPECT_EQ(host.window.Ids(), (std::vector<UINT>{kMsgGroupBegin, kMsgDeliver, kMsgGroupEnd}));

  auto* begin = host.window.As<ResponseHotRecommendedMsg>(0);
  auto* items = host.window.As<ResponseHotRecommendedMsg>(1);
  ASSERT_NE(begin, nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(begin->items.empty());
  ASSERT_EQ(items->items.size(), 2u);
  EXPECT_EQ(items->items[1].text1, L"c");
  // The begin, item and end messages carry the same request data. The worker's id is in
  // groupTaskId, while taskId stays 0.
  for (auto* m : {begin, items, ends[0]}) {
    EXPECT_EQ(m->groupTaskId, lastTaskId);
    EXPECT_EQ(m->taskId, 0);
    EXPECT_EQ(m->deviceId, L"android-1");
    EXPECT_EQ(m->echo, 77);
    EXPECT_EQ(m->platform, 512);
    EXPECT_EQ(m->type, 2);
    ASSERT_EQ(m->handlerCount, 1u);
    EXPECT_EQ(m->handlers[0], static_cast<IHandler*>(&listener));
  }
  // The end message repeats the whole list, while the begin message has none.
  ASSERT_EQ(ends[0]->items.size(), 2u);
  EXPECT_EQ(ends[0]->items[0].text1, L"a");
}

TEST_F(HotRecommendedTest, OneDeviceClassIsFetchedOnce) {
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, HotAnswer({Named("a")})));
  ASSERT_EQ(Ask(Android(), 0).size(), 1u);

  // Changes the fields that are not part of the key. The second answer must come from the cache,
  // so the server still counts one request.
  RequestHotRecommendedMsg other = Android();
  other.isipad = true;
  other.isgame = true;
  other.resolution = L"1080*1920";
  other.echo = 5;
  auto ends = Ask(other, 1);
  ASSERT_EQ(ends.size(), 2u);
  // The echo comes from the new request and not from the one that filled the cache.
  EXPECT_EQ(ends[1]->echo, 5);
  ASSERT_EQ(ends[1]->items.size(), 1u);
  EXPECT_EQ(host.familyB.requestCount(), 1u);

  // Another type is another class.
  RequestHotRecommendedMsg games = Android();
  games.type = 3;
  Ask(games, 2);
  EXPECT_EQ(host.familyB.requestCount(), 2u);
}

TEST_F(HotRecommendedTest, WellFormedAnswerWithEveryRecordDroppedIsStored) {
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, HotAnswer({Named("")})));
  Ask(Android(), 0);
  // An empty list from a well-formed answer counts as stored. The second request finds the key and
  // does not fetch, although there is nothing to show.
  auto ends = Ask(Android(), 1);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_TRUE(ends[1]->items.empty());
  EXPECT_EQ(host.familyB.requestCount(), 1u);
}

TEST_F(HotRecommendedTest, AfterAFailedFetchTheNextIdenticalRequestFetches) {
  const std::string good = HotAnswer({Named("a")});
  NetStreamWriter noOuter;
  noOuter.Int(1);
  const std::pair<const char*, LoopbackServer::Reply> failures[] = {
      {"404 page", LoopbackServer::Reply::Page(404, "<html>not found</html>")},
      {"status 0", LoopbackServer::Reply::Page(200, HotAnswer({Named("a")}, 0))},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 3))},
      {"empty body", LoopbackServer::Reply::Page(200, "")},
      {"500 page", LoopbackServer::Reply::Page(500, "<html>down</html>")},
      {"no outer structure", LoopbackServer::Reply::Page(200, noOuter.bytes())},
  };
  // Counts the groups over the whole loop, because the window is not emptied between cases. Ask
  // gets the count before its own group. In the first case the two calls pass 0 and 1, and the
  // next case starts at 2.
  size_t groups = 0;
  for (const auto& [name, reply] : failures) {
    SCOPED_TRACE(name);
    // Without this the good list stored by the case before would answer at once and the failing
    // reply would not be fetched. The request log is emptied as well, so the count at the end
    // belongs to this case.
    HotRecommendCacheTestPeer::Clear();
    host.familyB.clearRequests();
    host.familyB.Serve(kMainPath, reply);
    auto ends = Ask(Android(), groups++);
    ASSERT_EQ(ends.size(), groups);
    // A failed fetch still ends its group, with no items, so whoever waits for the end message is
    // not left hanging.
    EXPECT_TRUE(ends.back()->items.empty());

    host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, good));
    ends = Ask(Android(), groups++);
    ASSERT_EQ(ends.size(), groups);
    EXPECT_EQ(ends.back()->items.size(), 1u);
    // One request failed and the next one fetched again. A count of 1 would mean that the failure
    // had been stored as an empty list.
    EXPECT_EQ(host.familyB.requestCount(), 2u);
  }
}

TEST_F(HotRecommendedTest, AnswerWhoseReaderMetABoundIsAnsweredButNotStored) {
  // Three good records, then 9-byte records whose first text claims half the
  // answer: each copies that much, and the copy bound ends the reading.
  constexpr int kUnits = 2000;
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(3 + kUnits);
  for (const char* name : {"a", "b", "c"}) Write(w, Named(name));
  for (int i = 0; i < kUnits; ++i) w.Int(9).Int(9 * kUnits / 2).Byte(0);
  w.EndStruct();
  const std::string hostile = w.bytes();
  ASSERT_TRUE(Parse(hostile).boundMet);
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, hostile));

  auto ends = Ask(Android(), 0);
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_GE(ends[0]->items.size(), 3u);
  EXPECT_EQ(ends[0]->items[2].text1, L"c");
  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  EXPECT_NE(log.find("binary answer of " + std::to_string(hostile.size()) + " bytes met the"),
            std::string::npos);
  EXPECT_EQ(HotRecommendCache::GetInstance()->Count(2, 512, false, L"4.4.2"), 0);

  // Nothing was stored: the next identical request fetches, and a whole
  // answer is stored as ever.
  host.familyB.Serve(kMainPath, LoopbackServer::Reply::Page(200, HotAnswer({Named("d")})));
  ends = Ask(Android(), 1);
  ASSERT_EQ(ends.size(), 2u);
  ASSERT_EQ(ends[1]->items.size(), 1u);
  EXPECT_EQ(ends[1]->items[0].text1, L"d");
  EXPECT_EQ(host.familyB.requestCount(), 2u);
  Ask(Android(), 2);
  EXPECT_EQ(host.familyB.requestCount(), 2u);
}

// A failure part way through the group (the hook throws once at its point)
// completes it with what is missing: one 1123, one 1124, one 1122.
std::atomic<int> faultPoint{-1};

void ThrowOnceAt(GetHotRecommendedThread::Point point) {
  int expected = static_cast<int>(point);
  if (faultPoint.compare_exchange_strong(expected, -1)) throw std::runtime_error("injected");
}

TEST_F(HotRecommendedTest, FailureAfterPartOfTheGroupSendsOnlyTheRest) {
  using Point = GetHotRecommendedThread::Point;
  struct Case {
    const char* name;
    Point point;
    size_t items;  // in the 1124 and the 1122
  } cases[] = {
      {"after the 1123", Point::GroupBegun, 0},
      {"after the 1124, before the 1122's copy", Point::ItemsSent, 2},
  };
  host.familyB.Serve(kMainPath,
                     LoopbackServer::Reply::Page(200, HotAnswer({Named("a"), Named("b")})));
  GetHotRecommendedThread::SetPointHookForTest(ThrowOnceAt);
  size_t asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HotRecommendCacheTestPeer::Clear();
    const size_t before = host.window.Count();
    faultPoint.store(static_cast<int>(c.point));
    Ask(Android(), asked++);
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(faultPoint.load(), -1);  // the fault was hit
    std::vector<UINT> ids = host.window.Ids();
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(ids, (std::vector<UINT>{kMsgGroupBegin, kMsgDeliver, kMsgGroupEnd}));
    for (size_t i = before + 1; i < host.window.Count(); ++i) {
      auto* m = host.window.As<ResponseHotRecommendedMsg>(i);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->items.size(), c.items);
      EXPECT_EQ(m->handlerCount, host.window.As<ResponseHotRecommendedMsg>(before)->handlerCount);
    }
  }
  GetHotRecommendedThread::SetPointHookForTest(nullptr);
}

TEST_F(HotRecommendedTest, TwoFirstRequestsHeldAtAGateBothGetTheWholeList) {
  ostrel_test::Gate release;
  std::atomic<int> served{0};
  const std::string body = HotAnswer({Named("a"), Named("b"), Named("c")});
  // Both replies wait at the gate, so neither worker can store its list before the other has
  // looked for the key.
  host.familyB.Serve(kMainPath, [&](const LoopbackServer::Request&) {
    release.Wait();
    ++served;
    return LoopbackServer::Reply::Page(200, body);
  });
  RequestHotRecommendedMsg first = Android(), second = Android();
  first.GetData();
  second.GetData();
  // Both found the key absent and fetch; neither answers before the other
  // has asked.
  ASSERT_TRUE(host.familyB.waitForRequests(2, std::chrono::seconds(5)));
  release.Open();
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 2));
  for (size_t i = 0; i < host.window.Count(); ++i) {
    if (host.window.MessageAt(i) == kMsgGroupBegin) continue;
    auto* m = host.window.As<ResponseHotRecommendedMsg>(i);
    ASSERT_NE(m, nullptr);
    // Each worker fetched three items, and both must answer with three. A store that appended
    // would give the later one six.
    EXPECT_EQ(m->items.size(), 3u);
  }
  // The stored entry must hold a single copy of the list too, so later requests get no duplicates.
  EXPECT_EQ(HotRecommendCache::GetInstance()->Get(2, 512, false, L"4.4.2").size(), 3u);
}

}  // namespace
