// The web application search end to end: requests through the message
// center, the grouped answer read from the window, the sources served by the
// loopback services.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "catalogue/WebAppSearchMsg.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::Gate;
using ostrel_test::kMsgDeliver;
using ostrel_test::kMsgGroupBegin;
using ostrel_test::kMsgGroupEnd;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

// Sends web application searches and checks the series of messages each one posts: a group begin,
// one message per item, a group end. Search and fallback are both served by familyA under
// different paths, so recorded requests are told apart by path. Sequence turns the window's
// messages into Seen values that compare in one step. For overlapping searches, HeldSearch blocks
// the first fetch so that the order of events is fixed and not left to timing.
constexpr char kSearchPath[] = "/service.ashx";  // search and suggestion hosts
constexpr char kCommendPath[] = "/app/controller.ashx";

// cnt is pasted in as raw JSON, and an empty text leaves the key out. ListAnswer("data", "2", {1,
// 2}) gives {"code":0,"cnt":2,"data":[{"f_id":1,"id":1},{"f_id":2,"id":2}]}.
std::string ListAnswer(const char* key, const std::string& cnt, const std::vector<int>& ids) {
  std::string list = "[";
  for (size_t i = 0; i < ids.size(); ++i)
    list += (i ? "," : "") + std::string(R"({"f_id":)") + std::to_string(ids[i]) + R"(,"id":)" +
            std::to_string(ids[i]) + "}";
  list += "]";
  std::string text = R"({"code":0,)";
  if (!cnt.empty()) text += R"("cnt":)" + cnt + ",";
  return text + "\"" + key + "\":" + list + "}";
}

// These values come back in the checks: callerTag 77 in each message, and pageSize, fw and imei in
// the fallback's query.
RequestWebAppSearchMsg Search(const std::wstring& keyword, const std::wstring& kindText) {
  RequestWebAppSearchMsg r;
  r.keyword = keyword;
  r.deviceId = L"android-1";
  r.callerTag = 77;
  r.platform = 0;
  r.kindText = kindText;
  r.fw = L"4.4.2";
  r.imei = L"356938035643809";
  r.pageSize = 5;
  r.mainHostVariant = true;
  return r;
}

// One message as the window got it: its id, the item's f_id (0 for none),
// isRecommended and count.
struct Seen {
  UINT msg;
  int id;
  bool recommended;
  int count;
  // Lets EXPECT_EQ compare whole vectors, so order, number and content of the messages are checked
  // together.
  bool operator==(const Seen&) const = default;
};

// Keeps the order of arrival and skips messages that are not search answers.
std::vector<Seen> Sequence(const ostrel_test::RecordingWindow& window) {
  std::vector<Seen> out;
  for (size_t i = 0; i < window.Count(); ++i) {
    auto* m = window.As<ResponseWebAppSearchMsg>(i);
    if (m == nullptr) continue;
    out.push_back({window.MessageAt(i), m->item.f_id, m->isRecommended, m->count});
  }
  return out;
}

// googletest finds this by argument lookup, so it has to stay in the namespace of Seen. Without it
// a failure would print raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << s.msg << ", id " << s.id << ", rec " << s.recommended << ", count " << s.count << "}";
}

// The fallback is asked when the search count is 0, even if items came with it. A missing count is
// reported as -1 and does not start it, nor does the suggestion row with its count of 3. The begin
// message carries the search's count; later ones carry the count of the source they came from.
TEST(WebAppSearch, GroupSequences) {
  const std::string fail = "<html>500</html>";
  struct Case {
    const char* name;
    std::string search;  // empty: a 500 page
    std::string fallback;
    bool useSuggestion;
    std::wstring kindText;  // expected in every message
    std::vector<Seen> expected;
    // Checked apart from the messages, since a fallback that was asked but brought nothing is
    // barely visible in them.
    size_t fallbackRequests;
  };
  // The end message repeats the state of the last item: after fallback items 5 and 6 with count 9
  // it has id 6, recommended, count 9. A failed search counts as 0, so the last row still asks the
  // fallback once. Suggestions are read from the key result, not data.
  const Case cases[] = {
      {"items, then the end",
       ListAnswer("data", "2", {1, 2}), "", false, L"Soft",
       {{kMsgGroupBegin, 0, false, 2}, {kMsgDeliver, 1, false, 2}, {kMsgDeliver, 2, false, 2},
        {kMsgGroupEnd, 2, false, 2}},
       0},
      {"count 0 and no items: the fallback with its count",
       ListAnswer("data", "0", {}), ListAnswer("data", "9", {5, 6}), false, L"Soft",
       {{kMsgGroupBegin, 0, false, 0}, {kMsgDeliver, 5, true, 9}, {kMsgDeliver, 6, true, 9},
        {kMsgGroupEnd, 6, true, 9}},
       1},
      {"count 0 with items: both",
       ListAnswer("data", "0", {1}), ListAnswer("data", "4", {5}), false, L"Soft",
       {{kMsgGroupBegin, 0, false, 0}, {kMsgDeliver, 1, false, 0}, {kMsgDeliver, 5, true, 4},
        {kMsgGroupEnd, 5, true, 4}},
       1},
      {"no count: -1 and no fallback",
       ListAnswer("data", "", {3}), ListAnswer("data", "4", {5}), false, L"Soft",
       {{kMsgGroupBegin, 0, false, -1}, {kMsgDeliver, 3, false, -1}, {kMsgGroupEnd, 3, false, -1}},
       0},
      {"suggestion with a count: no kind, no fallback",
       ListAnswer("result", "3", {8}), ListAnswer("data", "4", {5}), true, L"",
       {{kMsgGroupBegin, 0, false, 3}, {kMsgDeliver, 8, false, 3}, {kMsgGroupEnd, 8, false, 3}},
       0},
      // The fallback marks the message recommended even when it brought nothing.
      {"both failing: begin and end only", "", "", false, L"Soft",
       {{kMsgGroupBegin, 0, false, 0}, {kMsgGroupEnd, 0, true, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    host.familyA.Serve(kSearchPath, c.search.empty() ? LoopbackServer::Reply::Page(500, fail)
                                                     : LoopbackServer::Reply::Page(200, c.search));
    host.familyA.Serve(kCommendPath, c.fallback.empty()
                                         ? LoopbackServer::Reply::Page(500, fail)
                                         : LoopbackServer::Reply::Page(200, c.fallback));
    RequestWebAppSearchMsg request = Search(L"qq", L"Soft");
    request.useSuggestion = c.useSuggestion;
    request.GetData();
    // GetData sets this id, and each message of the group must carry it as groupTaskId.
    ASSERT_NE(request.taskId, 0);
    ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
    // Waiting on after the group end means a message sent too late would still appear in the
    // sequence.
    ASSERT_TRUE(host.WaitForWorkers());

    EXPECT_EQ(Sequence(host.window), c.expected);
    for (auto* m : host.window.All<ResponseWebAppSearchMsg>()) {
      EXPECT_EQ(m->groupTaskId, request.taskId);
      EXPECT_EQ(m->keyword, L"qq");
      EXPECT_EQ(m->deviceId, L"android-1");
      EXPECT_EQ(m->callerTag, 77);
      EXPECT_EQ(m->kindText, c.kindText);
      EXPECT_EQ(m->isSuggestion, c.useSuggestion);
    }
    size_t fallbackRequests = 0;
    for (const auto& r : host.familyA.requests()) {
      if (r.path == kCommendPath) {
        ++fallbackRequests;
        // pageSize 5 becomes num, platform 0 becomes 4, and lan is the host's language. In
        // contrast to the form bodies of other kinds, the dots in fw are not escaped here.
        EXPECT_EQ(r.query,
                  "act=getrecommendsoftsbyimei&imei=356938035643809&platform=4&fw=4.4.2"
                  "&isgame=-1&num=5&lan=en&ids=");
      }
    }
    EXPECT_EQ(fallbackRequests, c.fallbackRequests);
  }
}

TEST(WebAppSearch, KindTextOtherThanGameSearchesApplications) {
  for (const wchar_t* kind : {L"Other", L"Game"}) {
    ModuleHost host;
    // A count of 1 keeps the fallback out, so exactly one request can be expected below.
    host.familyA.Serve(kSearchPath, LoopbackServer::Reply::Page(200, ListAnswer("data", "1", {1})));
    RequestWebAppSearchMsg request = Search(L"qq", kind);
    request.GetData();
    ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
    const bool game = std::wstring(kind) == L"Game";
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The ampersand in front matters: a bare bcid=32 would also be found inside nobcid=32 and the
    // check could not tell the two apart.
    EXPECT_NE(requests[0].query.find(game ? "&bcid=32&" : "&nobcid=32&"), std::string::npos)
        << requests[0].query;
    // The answer carries the kind that was really searched, so Other comes back as Soft.
    EXPECT_EQ(host.window.All<ResponseWebAppSearchMsg>().back()->kindText,
              game ? L"Game" : L"Soft");
  }
}

// The first search of a name is held in its fetch until the gate opens; the
// second is answered at once.
class HeldSearch {
 public:
  // The handler keeps a pointer to this object, so the tests open the gate and wait for the
  // workers before it goes out of scope.
  explicit HeldSearch(LoopbackServer& server) {
    server.Serve(kSearchPath, [this](const LoopbackServer::Request&) {
      // fetch_add returns the value before adding, so exactly one call sees 0 and is held, even
      // when two arrive together.
      if (calls.fetch_add(1) == 0) {
        // Opened before the wait; the other way round the test would wait for entered while the
        // handler waits for the gate.
        entered.Open();
        gate.Wait();
      }
      return LoopbackServer::Reply::Page(200, ListAnswer("data", "1", {1}));
    });
  }
  Gate entered;  // the first fetch is being held
  Gate gate;
  std::atomic<int> calls{0};
};

TEST(WebAppSearch, SameKeywordAndKindReplacesTheRunningSearch) {
  ModuleHost host;
  HeldSearch held(host.familyA);
  RequestWebAppSearchMsg first = Search(L"qq", L"Soft");
  first.GetData();
  // The second search may start only when the first is known to be inside its fetch; otherwise it
  // might replace one that had not begun.
  ASSERT_TRUE(held.entered.Wait());
  RequestWebAppSearchMsg second = Search(L"qq", L"Soft");
  second.GetData();
  // This end can only be the second search's, because the first is still held.
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  held.gate.Open();
  // Gives the released first search time to finish, so that anything it wrongly sent would be
  // counted below.
  ASSERT_TRUE(host.WaitForWorkers());

  // The stopped search sends nothing after its fetch.
  EXPECT_EQ(host.window.Count(kMsgGroupBegin), 1u);
  EXPECT_EQ(host.window.Count(kMsgGroupEnd), 1u);
  for (auto* m : host.window.All<ResponseWebAppSearchMsg>())
    EXPECT_EQ(m->groupTaskId, second.taskId);
}

// The first search is still held when the second one's end arrives, which shows that different
// keywords do not queue behind each other.
TEST(WebAppSearch, AnotherKeywordRunsSideBySide) {
  ModuleHost host;
  HeldSearch held(host.familyA);
  RequestWebAppSearchMsg first = Search(L"qq", L"Soft");
  first.GetData();
  ASSERT_TRUE(held.entered.Wait());
  RequestWebAppSearchMsg second = Search(L"wechat", L"Soft");
  second.GetData();
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  held.gate.Open();
  // The second end comes only after the gate opens, so the first search was kept alive and not
  // replaced.
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 2));
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.window.Count(kMsgGroupBegin), 2u);
  // The last message belongs to the search that started first, as it was the last to be released.
  EXPECT_EQ(host.window.All<ResponseWebAppSearchMsg>().back()->groupTaskId, first.taskId);
}

// The element cap holds per answer: the fallback's answer has a cap of its own.
TEST(WebAppSearch, EachAnswerKeepsItsFirstElementsUpToTheCap) {
  ModuleHost host;
  ScopedSetting cap(L"WebApp.MaxItemsPerAnswer", L"2");
  host.familyA.Serve(kSearchPath, LoopbackServer::Reply::Page(200, ListAnswer("data", "0", {1, 2, 3})));
  host.familyA.Serve(kCommendPath, LoopbackServer::Reply::Page(200, ListAnswer("data", "9", {5, 6, 7})));
  RequestWebAppSearchMsg request = Search(L"qq", L"Soft");
  request.GetData();
  ASSERT_TRUE(host.window.WaitForCount(kMsgGroupEnd, 1));
  ASSERT_TRUE(host.WaitForWorkers());
  const std::vector<Seen> expected = {{kMsgGroupBegin, 0, false, 0}, {kMsgDeliver, 1, false, 0},
                                      {kMsgDeliver, 2, false, 0},    {kMsgDeliver, 5, true, 9},
                                      {kMsgDeliver, 6, true, 9},     {kMsgGroupEnd, 6, true, 9}};
  EXPECT_EQ(Sequence(host.window), expected);
}

}  // namespace
