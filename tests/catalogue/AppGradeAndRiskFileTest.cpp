// Application grades and the safety-tip file end to end: requests through the
// message center, answers read from the window, the host-given URLs served by
// a loopback service.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/AppGradeMsg.h"
#include "catalogue/RiskFileMsg.h"
#include "common/CCodeOperation.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

std::wstring Wide(const std::string& text) { return CCodeOperation::UTF_8ToUnicode(text); }

// Sends one grade request and returns the window's first answer, or null when none arrives in
// time. It takes item 0, so the host must not hold an earlier grade answer. The subject and both
// tags have to come back unchanged, the subject with a character outside ASCII.
ResponseAppGradeMsg* Grade(ModuleHost& host, const std::string& url, RequestAppGradeMsg* sent = nullptr) {
  RequestAppGradeMsg request;
  request.subject = L"\u5e94\u7528 7";
  request.tagText1 = L"one";
  request.tagText2 = L"two";
  request.gradeUrl = Wide(url);
  request.GetData();
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
  EXPECT_NE(request.answerTaskId, 0);
  if (sent != nullptr) *sent = request;
  if (!host.window.WaitForType<ResponseAppGradeMsg>(1)) return nullptr;
  auto* answer = host.window.All<ResponseAppGradeMsg>().at(0);
  EXPECT_EQ(answer->subject, request.subject);
  EXPECT_EQ(answer->tagText1, L"one");
  EXPECT_EQ(answer->tagText2, L"two");
  return answer;
}

TEST(AppGrade, AnswersToSuccessAndMessage) {
  struct Case {
    const char* name;
    LoopbackServer::Reply reply;
    bool success;
    std::wstring message;
  };
  // Success needs the number 0 as code: the string "0" fails. The message is read apart from
  // success, so code 3 still delivers "bad", and a msg that is not a string leaves it empty
  // without spoiling code 0.
  const Case cases[] = {
      {"code 0", LoopbackServer::Reply::Page(200, R"({"code":0,"msg":"ok"})"), true, L"ok"},
      {"code as a string", LoopbackServer::Reply::Page(200, R"({"code":"0"})"), false, L""},
      {"UTF-8 message", LoopbackServer::Reply::Page(200, "{\"code\":0,\"msg\":\"\xE5\xA5\xBD\"}"),
       true, L"\u597d"},
      {"other code", LoopbackServer::Reply::Page(200, R"({"code":3,"msg":"bad"})"), false, L"bad"},
      {"message not a string", LoopbackServer::Reply::Page(200, R"({"code":0,"msg":5})"), true,
       L""},
      {"not JSON", LoopbackServer::Reply::Page(200, "code=0"), false, L""},
      {"error page", LoopbackServer::Reply::Page(500, "<html>500</html>"), false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case keeps the request count at one and makes item 0 this case's answer.
    ModuleHost host;
    host.familyA.Serve("/grade", c.reply);
    auto* answer = Grade(host, host.familyA.url("/grade?app=7&score=5"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->success, c.success);
    EXPECT_EQ(answer->message, c.message);
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/grade?app=7&score=5");
  }
}

TEST(AppGrade, RedirectIsNotFollowed) {
  ModuleHost host;
  // The 302 page carries a body that would count as a success, and the target one that would not,
  // so the answer shows which of the two was read.
  LoopbackServer::Reply moved = LoopbackServer::Reply::Page(302, R"({"code":0,"msg":"moved"})");
  moved.location = host.familyA.url("/target");
  host.familyA.Serve("/grade", moved);
  host.familyA.Serve("/target", LoopbackServer::Reply::Page(200, R"({"code":1,"msg":"there"})"));
  auto* answer = Grade(host, host.familyA.url("/grade?a=1"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success);
  EXPECT_EQ(answer->message, L"moved");
  // Counting only after the workers have ended would also catch a late request to the target.
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.familyA.requestCount(), 1u);
}

TEST(AppGrade, QuestionMarkAddedToAPathWithoutOne) {
  struct Case {
    std::string path;  // after the host
    std::string target;
  };
  for (const Case& c : {Case{"/grade", "/grade?"}, Case{"", "/?"}}) {
    SCOPED_TRACE(c.target);
    ModuleHost host;
    // Serves the path without its final "?": "/grade?" is registered as "/grade" and "/?" as "/".
    host.familyA.Serve(c.target.substr(0, c.target.size() - 1),
                       LoopbackServer::Reply::Page(200, R"({"code":0})"));
    auto* answer = Grade(host, host.familyA.url(c.path));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success);
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, c.target);
  }
}

TEST(AppGrade, StalledServiceAnswersFailureInTime) {
  ModuleHost host;
  // Shortens the receive timeout to 300 ms, so the stalled read gives up while the test still
  // waits for an answer.
  ScopedSetting quick(L"WinInet.ReceiveTimeoutMs", L"300");
  LoopbackServer::Reply stall = LoopbackServer::Reply::Stalled(R"({"code":0,"msg":"late"})", 3);
  host.familyA.Serve("/grade", stall);
  auto* answer = Grade(host, host.familyA.url("/grade?a=1"));
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->success);
}

TEST(AppGrade, AnswerPastTheCapIsNoAnswer) {
  ModuleHost host;
  // The body is 25 bytes long, so a cap of 16 refuses it, although its code 0 would otherwise mean
  // success.
  ScopedSetting cap(L"Net.MaxBinaryAnswerBytes", L"16");
  host.familyA.Serve("/grade", LoopbackServer::Reply::Page(200, R"({"code":0,"msg":"longer"})"));
  auto* answer = Grade(host, host.familyA.url("/grade?a=1"));
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->success);
  EXPECT_TRUE(answer->message.empty());
}

TEST(AppGrade, BodyCutShortIsNoAnswerEvenWhenItsStartParses) {
  ModuleHost host;
  LoopbackServer::Reply cut =
      LoopbackServer::Reply::Page(200, R"({"code":0}  ,"msg":"the rest never comes"})");
  cut.fault = LoopbackServer::Fault::CloseMidBody;
  // The first 10 bytes are exactly {"code":0}, a complete object that means success. Only the
  // failed read can turn this answer into a failure.
  cut.faultAfter = 10;
  host.familyA.Serve("/grade", cut);
  auto* answer = Grade(host, host.familyA.url("/grade?a=1"));
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->success);
}

// A TCP listener on 127.0.0.1 that records the first bytes of each
// connection and closes it: it shows whether a client began with a TLS
// handshake or with plain HTTP. Accepts until destroyed (bounded polls).
class FirstBytesListener {
 public:
  FirstBytesListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no listener";
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~FirstBytesListener() {
    Stop();
    ::close(fd_);
  }
  int port() const { return port_; }
  // Stops accepting; what was recorded is final after it.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int connections() const { return connections_; }
  const std::string& first() const { return first_; }  // of the first connection, after Stop

 private:
  void Loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string got;
      pollfd q{c, POLLIN, 0};
      char buf[8];
      if (::poll(&q, 1, 3000) > 0) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) got.assign(buf, static_cast<size_t>(n));
      }
      ::close(c);
      if (connections_++ == 0) first_ = got;
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::string first_;
  std::thread thread_;
};

// The grade address's scheme picks the road: https goes over TLS, no scheme
// or http goes as plain HTTP, any other scheme is no request at all.
TEST(AppGrade, SchemeChoosesTlsPlainOrNothing) {
  struct Case {
    const char* scheme;  // prefix before "127.0.0.1:port"
    bool tls;            // the listener sees a TLS handshake record
    bool connects;
  };
  for (const Case& c : {Case{"https://", true, true}, Case{"HTTPS://", true, true},
                        Case{"ftp://", false, false}, Case{"file://", false, false},
                        Case{"gopher://", false, false}}) {
    SCOPED_TRACE(c.scheme);
    ModuleHost host;
    FirstBytesListener listener;
    auto* answer =
        Grade(host, c.scheme + std::string("127.0.0.1:") + std::to_string(listener.port()) +
                        "/grade?a=1");
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->success);
    ASSERT_TRUE(host.WaitForWorkers());
    listener.Stop();
    const std::string first = listener.first();
    EXPECT_EQ(listener.connections() > 0, c.connects);
    if (c.tls) {
      // A TLS record of type handshake (22), version 3.x.
      ASSERT_GE(first.size(), 2u);
      EXPECT_EQ(first[0], '\x16');
      EXPECT_EQ(first[1], '\x03');
    }
  }
  for (const std::string prefix : {"", "http://", "HTTP://"}) {
    SCOPED_TRACE("plain " + prefix);
    ModuleHost host;
    host.familyA.Serve("/grade", LoopbackServer::Reply::Page(200, R"({"code":0,"msg":"ok"})"));
    auto* answer = Grade(host, prefix + host.familyA.hostPort() + "/grade?a=1");
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success);
    ASSERT_EQ(host.familyA.requestCount(), 1u);
    EXPECT_EQ(host.familyA.requests()[0].target, "/grade?a=1");
  }
}

// ---- the safety-tip file ----------------------------------------------------------

constexpr char kTips[] = R"({"Version":"3","Item":[{"Code":"a1","Url":"u1"},{"Code":"b2"}]})";

class RiskFileTest : public ::testing::Test {
 protected:
  ~RiskFileTest() override { ClearAnswers(); }

  // The receiver owns the items: they go with the answers.
  void ClearAnswers() {
    for (auto* answer : host.window.All<ResponseRiskFileMsg>())
      for (RiskFileItem* item : answer->items) delete item;
    host.window.Clear();
  }

  // Sends one request for the tips file and returns the window's first answer, or null when none
  // arrives. A test that loads more than once has to clear the window in between, or item 0 would
  // be the earlier answer.
  ResponseRiskFileMsg* Load() {
    RequestRiskFileMsg request;
    request.deviceId = L"ios-1";
    request.localPath = localPath;
    request.fileUrl = Wide(host.familyA.url("/tips.json"));
    request.GetData();
    EXPECT_NE(request.answerTaskId, 0);
    if (!host.window.WaitForType<ResponseRiskFileMsg>(1)) return nullptr;
    auto* answer = host.window.All<ResponseRiskFileMsg>().at(0);
    // The answer names the task that GetData reported, which ties it to this request.
    EXPECT_EQ(answer->workerTaskId, request.answerTaskId);
    EXPECT_EQ(answer->deviceId, L"ios-1");
    return answer;
  }

  // The files in the tips folder, by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code the iterator does not throw when the folder is missing; it is simply at
    // its end, and the list stays empty. The order of names is unspecified, so compare only lists
    // of at most one name.
    for (const auto& e : std::filesystem::directory_iterator(host.data.file("tips"), ec))
      names.push_back(e.path().filename().string());
    return names;
  }

  // Must stay declared before localPath, whose initializer uses it.
  ModuleHost host;
  std::wstring localPath = host.data.file(std::wstring(L"tips/risk.json"));
};

TEST_F(RiskFileTest, DownloadedFileGivesItsItems) {
  host.familyA.Serve("/tips.json", LoopbackServer::Reply::Page(200, kTips));
  auto* answer = Load();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success);
  ASSERT_EQ(answer->items.size(), 2u);
  // The file holds one version for the whole list, and each item receives a copy of it.
  EXPECT_EQ(answer->items[0]->version, L"3");
  EXPECT_EQ(answer->items[0]->code, L"a1");
  EXPECT_EQ(answer->items[0]->url, L"u1");
  EXPECT_EQ(answer->items[1]->version, L"3");
  EXPECT_EQ(answer->items[1]->code, L"b2");
  EXPECT_TRUE(answer->items[1]->url.empty());
  EXPECT_EQ(host.data.read("tips/risk.json"), kTips);
  // The folder holds nothing but the finished file, so a leftover partial download would fail
  // here.
  EXPECT_EQ(Files(), std::vector<std::string>{"risk.json"});
}

TEST_F(RiskFileTest, FailedDownloadReadsTheOlderFileUnchanged) {
  const std::string older = R"({"Version":"2","Item":[{"Code":"old","Url":"http://x/\u4e50"}]})";
  ASSERT_TRUE(host.data.write("tips/risk.json", older));
  auto* answer = Load();  // no fixture: 404
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success);
  ASSERT_EQ(answer->items.size(), 1u);
  EXPECT_EQ(answer->items[0]->version, L"2");
  EXPECT_EQ(answer->items[0]->url, L"http://x/\u4e50");
  // Compared byte for byte, so writing the file again in another form, such as with the escape
  // decoded, would fail.
  EXPECT_EQ(host.data.read("tips/risk.json"), older);
  EXPECT_EQ(Files(), std::vector<std::string>{"risk.json"});
}

TEST_F(RiskFileTest, NoFileAtAllIsNoSuccess) {
  auto* answer = Load();
  ASSERT_NE(answer, nullptr);
  // With neither a download nor an older file there is nothing to read, and the answer still
  // arrives, marked as no success.
  EXPECT_FALSE(answer->success);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_TRUE(Files().empty());
}

TEST_F(RiskFileTest, UnreadableContentGivesNoItemsFromAFileRead) {
  for (const char* text : {"garbage", R"({"Version":"3","Item":{"Code":"a1"}})"}) {
    SCOPED_TRACE(text);
    ClearAnswers();
    std::filesystem::remove(host.data.file("tips/risk.json"));
    host.familyA.Serve("/tips.json", LoopbackServer::Reply::Page(200, text));
    auto* answer = Load();
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success);
    EXPECT_TRUE(answer->items.empty());
    ASSERT_TRUE(host.WaitForWorkers());
    // With no older file the downloaded text is what stays.
    EXPECT_EQ(host.data.read("tips/risk.json"), text);
    EXPECT_EQ(Files(), std::vector<std::string>{"risk.json"});
  }
}

// A 2xx page that is no safety-tip file (a captive portal, a proxy's error
// page) leaves a good older file in place; a file that reads replaces it.
TEST_F(RiskFileTest, OnlyAReadableFileReplacesTheOlderOne) {
  const std::string older = R"({"Version":"2","Item":[{"Code":"old","Url":"u0"}]})";
  struct Case {
    const char* name;
    std::string page;
    bool replaces;
  };
  const std::vector<Case> cases = {
      {"portal page", "<html><body>Sign in to the hotel network</body></html>", false},
      {"JSON without Item", R"({"Version":"3"})", false},
      {"Item not an array", R"({"Version":"3","Item":{"Code":"a1"}})", false},
      {"JSON array", "[1,2]", false},
      {"empty body", "", false},
      {"a tips file", kTips, true},
      {"a tips file without items", R"({"Version":"4","Item":[]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAnswers();
    ASSERT_TRUE(host.data.write("tips/risk.json", older));
    host.familyA.Serve("/tips.json", LoopbackServer::Reply::Page(200, c.page));
    auto* answer = Load();
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(host.data.read("tips/risk.json"), c.replaces ? c.page : older);
    if (c.replaces) {
      EXPECT_EQ(answer->items.size(), c.page == kTips ? 2u : 0u);
    } else {
      ASSERT_EQ(answer->items.size(), 1u);
      EXPECT_EQ(answer->items[0]->code, L"old");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"risk.json"});
  }
}

// The file is read only up to "Net.MaxBodyBytes": a larger one counts as
// no file, an older one as a fresh one.
TEST_F(RiskFileTest, FileOverTheBodyCapCountsAsNoFile) {
  ScopedSetting cap(L"Net.MaxBodyBytes", L"100");
  const std::string small = R"({"Version":"2","Item":[{"Code":"old","Url":"u0"}]})";
  const std::string large =
      R"({"Version":"5","Item":[{"Code":"big","Url":")" + std::string(200, 'x') + R"("}]})";
  ASSERT_LT(small.size(), 100u);
  struct Case {
    const char* name;
    const std::string* older;  // null: none
    const std::string* fresh;  // null: the download fails
    bool success;
    const wchar_t* code;  // the one item expected, or null for none
  };
  const std::vector<Case> cases = {
      {"large older file, failed download", &large, nullptr, false, nullptr},
      {"small older file, large download", &small, &large, true, L"old"},
      {"no older file, large download", nullptr, &large, false, nullptr},
      {"large older file, small download", &large, &small, true, L"old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAnswers();
    std::filesystem::remove(host.data.file("tips/risk.json"));
    if (c.older != nullptr) {
      ASSERT_TRUE(host.data.write("tips/risk.json", *c.older));
    }
    if (c.fresh != nullptr)
      host.familyA.Serve("/tips.json", LoopbackServer::Reply::Page(200, *c.fresh));
    else
      host.familyA.Remove("/tips.json");
    auto* answer = Load();
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(answer->success, c.success);
    if (c.code == nullptr) {
      EXPECT_TRUE(answer->items.empty());
    } else {
      ASSERT_EQ(answer->items.size(), 1u);
      EXPECT_EQ(answer->items[0]->code, c.code);
    }
  }
}

TEST_F(RiskFileTest, ItemsOfAnAnswerNoWindowTookAreFreed) {
  // Under the leak checker: the worker frees what a failed post leaves.
  host.familyA.Serve("/tips.json", LoopbackServer::Reply::Page(200, kTips));
  // Takes the window handle away, so the answer cannot be posted to the test window, and keeps it
  // for restoring.
  const HWND main = Singleton::_hWnd.exchange(nullptr);
  RequestRiskFileMsg request;
  request.deviceId = L"ios-1";
  request.localPath = localPath;
  request.fileUrl = Wide(host.familyA.url("/tips.json"));
  request.GetData();
  // The result is kept and asserted only after the handle is back, because a failing ASSERT
  // returns at once and would leave it null.
  const bool ended = host.WaitForWorkers();
  Singleton::_hWnd = main;
  ASSERT_TRUE(ended);
  EXPECT_EQ(host.window.Count(), 0u);
  // No message in the window would also fit a worker that never ran; the one request shows that it
  // did fetch the file.
  EXPECT_EQ(host.familyA.requestCount(), 1u);
}

}  // namespace
