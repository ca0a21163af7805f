// Client skins through the test host: GetData in, one sent message per skin
// and an end message out; the service is a loopback binary answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/PCSuiteSkinMsg.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;

namespace {

// Builds binary answers piece by piece, serves them from the loopback server and checks which
// messages a request leaves in the host window. Skins wraps a counted list of WriteSkin records in
// a status and an outer structure. Ask sends one request, lets the workers finish and returns just
// the messages which that request added, so one test can ask several times on the same host.
constexpr char kPath[] = "/protocol/GetPCSuiteSkin";

// Field f of skin n holds "s", n, "f", f: the fifth field of skin 2 is "s2f5", so a swapped field
// or record shows in the compared text.
void WriteSkin(NetStreamWriter& w, int n) {
  w.BeginStruct();
  for (int f = 1; f <= 7; ++f) w.String("s" + std::to_string(n) + "f" + std::to_string(f));
  w.EndStruct();
}

// The list is written whole whatever the status, so the status 0 case differs from a good answer
// in the status alone.
std::string Skins(int count, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().BeginList(count);
  for (int i = 1; i <= count; ++i) WriteSkin(w, i);
  w.EndStruct();
  return w.bytes();
}

class PCSuiteSkinTest : public ::testing::Test {
 protected:
  // The messages of one request: waits for its end message.
  std::vector<ResponseGetPCSuiteSkin*> Ask(const std::string& index = "1") {
    // Messages of earlier requests stay in the window; the count taken before sending marks where
    // this request's own begin.
    const size_t before = host.window.CountOf<ResponseGetPCSuiteSkin>();
    RequestGetPCSuiteSkin request;
    request.version = "5.0";
    request.pageIndex = index;
    request.pageSize = "20";
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    EXPECT_TRUE(host.WaitForWorkers());
    auto all = host.window.All<ResponseGetPCSuiteSkin>();
    return std::vector<ResponseGetPCSuiteSkin*>(all.begin() + static_cast<long>(before), all.end());
  }

  ModuleHost host;
};

TEST_F(PCSuiteSkinTest, EverySkinThenTheEnd) {
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Skins(3)));
  auto got = Ask("a b");
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const std::string p = "s" + std::to_string(i + 1) + "f";
    EXPECT_EQ(got[i]->field1, p + "1");
    EXPECT_EQ(got[i]->field5, p + "5");
    EXPECT_EQ(got[i]->field6, p + "6");
    EXPECT_EQ(got[i]->field7, p + "7");
    EXPECT_FALSE(got[i]->isEnd);
    EXPECT_EQ(got[i]->taskId, 0);
  }
  EXPECT_TRUE(got[3]->isEnd);
  EXPECT_TRUE(got[3]->field1.empty());
  EXPECT_TRUE(got[3]->field7.empty());

  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The dot of "5.0" travels as %2E and the space of "a b" as a plus sign.
  EXPECT_EQ(requests[0].query, "&ver=5%2E0&pindex=a+b&psize=20");
}

TEST_F(PCSuiteSkinTest, RecordThatCannotOpenIsSkipped) {
  NetStreamWriter w;
  // The count of 3 covers two real skins and the bare length between them, so the bad record uses
  // up one slot and skin 2 must still be found after it.
  w.Int(1).BeginStruct().BeginList(3);
  WriteSkin(w, 1);
  w.Int(4);  // a structure of length 4 opens nothing
  WriteSkin(w, 2);
  w.EndStruct();
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, w.bytes()));
  auto got = Ask();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0]->field1, "s1f1");
  EXPECT_EQ(got[1]->field1, "s2f1");
  EXPECT_TRUE(got[2]->isEnd);
}

// Every failure leaves only the end message.
TEST_F(PCSuiteSkinTest, FailuresGiveOnlyTheEnd) {
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  const std::string good = Skins(2);
  NetStreamWriter huge;
  // Claims 2147483647 records while a single one follows.
  huge.Int(1).BeginStruct().BeginList(0x7fffffff);
  WriteSkin(huge, 9);
  huge.EndStruct();
  LoopbackServer::Reply stall = LoopbackServer::Reply::Stalled(good, 6);
  stall.stallLimit = std::chrono::milliseconds(3000);
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
  };
  // "Wrong total" adds two bytes after a good answer and "truncated" drops its last three; both
  // still hold a complete first skin, yet no skin may be delivered from them.
  std::vector<Case> cases = {
      {"status 0", LoopbackServer::Reply::Page(200, Skins(2, 0))},
      {"wrong total", LoopbackServer::Reply::Page(200, good + "xx")},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 3))},
      {"garbage", LoopbackServer::Reply::Page(200, std::string(64, '\x7f'))},
      {"empty", LoopbackServer::Reply::Page(200, "")},
      {"500 page", LoopbackServer::Reply::Page(500, "<html>error</html>")},
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"huge count", LoopbackServer::Reply::Page(200, huge.bytes())},
      {"stall", stall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.familyA.Serve(kPath, c.reply);
    auto got = Ask();
    ASSERT_FALSE(got.empty());
    // The huge count still yields its one readable skin ahead of the end message, hence 2.
    EXPECT_EQ(got.size(), std::string(c.name) == "huge count" ? 2u : 1u);
    EXPECT_TRUE(got.back()->isEnd);
  }
}

}  // namespace
