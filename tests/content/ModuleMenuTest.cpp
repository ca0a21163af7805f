// Module menu and top menu through the test host: the request goes in by
// GetData, the answer comes back posted to the main window with the body
// unparsed.
#include <gtest/gtest.h>

#include <string>

#include "content/ModuleMenuMsg.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;

namespace {

constexpr char kPath[] = "/controller.ashx";

// A body that stops after a few bytes and stays silent (bounded).
LoopbackServer::Reply Stalled(const std::string& body) {
  return LoopbackServer::Reply::Stalled(body, 3, std::chrono::milliseconds(3000));
}

class ModuleMenuTest : public ::testing::Test {
 protected:
  ModuleHost host;  // language "en": family A
};

TEST_F(ModuleMenuTest, MenuFamilyAndLanguageFollowTheRequest) {
  host.familyB.Serve(kPath, LoopbackServer::Reply::Page(200, "{\"menu\":1}"));
  RequestMoudleMenuDataMsg request;
  request.firstText = L"ignored";
  request.version = L"1.2";
  request.language = L"zh";
  request.GetData();
  EXPECT_NE(request.answerTaskId, 0);
  EXPECT_EQ(request.taskId, 0);
  ASSERT_TRUE(host.window.WaitForType<ResponseMoudleMenuDataMsg>(1));

  auto requests = host.familyB.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "act=getnewclientmenu&datatype=json&lan=zh&version=1.2");
  EXPECT_EQ(host.familyA.requestCount(), 0u);

  auto* answer = host.window.All<ResponseMoudleMenuDataMsg>().at(0);
  EXPECT_EQ(answer->menuTaskId, request.answerTaskId);
  EXPECT_EQ(answer->taskId, 0);
  EXPECT_EQ(answer->menuText, L"{\"menu\":1}");
  EXPECT_TRUE(answer->success);
}

TEST_F(ModuleMenuTest, TopMenuTakesTheConfiguredLanguageAndAnEmptyVersionEndsTheAddress) {
  // A CJK text with a character outside the basic plane arrives intact.
  const std::string body = "\xE8\x8F\x9C\xE5\x8D\x95 \xF0\x9F\x98\x80";
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, body));
  RequestMoudleTopMenuDataMsg request;
  request.GetData();
  EXPECT_NE(request.answerTaskId, 0);
  ASSERT_TRUE(host.window.WaitForType<ResponseMoudleTopMenuDataMsg>(1));

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "act=getnewtopmenu&lan=en&version=");
  auto* answer = host.window.All<ResponseMoudleTopMenuDataMsg>().at(0);
  EXPECT_EQ(answer->menuTaskId, request.answerTaskId);
  EXPECT_EQ(answer->menuText, std::wstring(L"\u83DC\u5355 \U0001F600"));
  EXPECT_TRUE(answer->version.empty());
  EXPECT_FALSE(answer->hostFlag);
  EXPECT_TRUE(answer->success);
}

// Whatever the service does, one answer with success true and the body as
// it came (empty for a failed fetch).
TEST_F(ModuleMenuTest, FailedFetchesStillGiveOneAnswer) {
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
    std::wstring text;
  };
  LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort(std::string(100, 'x'), 10);
  std::vector<Case> cases = {
      {"empty", LoopbackServer::Reply::Page(200, ""), L""},
      {"error page", LoopbackServer::Reply::Page(500, "down"), L"down"},
      {"cut short", cut, L""},
      {"stall", Stalled("menu text"), L""},
  };
  ostrel_test::ScopedSetting stallLimit(L"Net.StallTimeoutMs", L"300");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    host.familyA.Serve(kPath, cases[i].reply);
    RequestMoudleTopMenuDataMsg request;
    request.version = L"7";
    request.GetData();
    ASSERT_TRUE(host.window.WaitForType<ResponseMoudleTopMenuDataMsg>(i + 1));
    auto* answer = host.window.All<ResponseMoudleTopMenuDataMsg>().at(i);
    EXPECT_EQ(answer->menuText, cases[i].text);
    EXPECT_EQ(answer->version, L"7");
    EXPECT_TRUE(answer->success);
  }
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.window.Count(), cases.size());
}

}  // namespace
