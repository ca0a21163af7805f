/*
 * Drives a loopback HTTP server with libcurl clients and checks both ends: what the client
 * received and what the server recorded. A test registers replies or handlers by path, runs
 * transfers through Fetch, then reads the server's request records. Fault replies are built by
 * With and compared with the exact curl result and bytes. Some tests run Fetch on other threads,
 * so each transfer keeps its state in its own handle and result.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"

namespace {

using ostrel_test::LoopbackServer;
using Reply = LoopbackServer::Reply;
using Fault = LoopbackServer::Fault;
using namespace std::chrono_literals;

class CurlEnvironment : public testing::Environment {
 public:
  // Global setup runs once, before the tests start threads that create easy handles.
  void SetUp() override { curl_global_init(CURL_GLOBAL_DEFAULT); }
  void TearDown() override { curl_global_cleanup(); }
};
// The environment must be registered before RUN_ALL_TESTS, hence the namespace-scope initializer.
// googletest owns the object and deletes it.
const auto* const kCurlEnv = testing::AddGlobalTestEnvironment(new CurlEnvironment);

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string location;
};

// curl takes a return value other than the number of bytes offered as a write error, so the whole
// size * count is reported.
size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One transfer with its own easy handle; `setup` adds the options of the case.
Fetched Fetch(const std::string& url, const std::function<void(CURL*)>& setup = {}) {
  Fetched f;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &f.body);
  // Keeps curl from using signals for its timeouts, since transfers also run on threads other than
  // the main one.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 5000L);
  // Runs after the defaults, so a case can override them, as the fault cases do with the 5000 ms
  // limit.
  if (setup) {
    setup(h);
  }
  f.code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
  char* loc = nullptr;
  // curl fills this in only for a redirect it did not follow. The string belongs to the handle, so
  // it is copied before the cleanup.
  if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &loc) == CURLE_OK && loc != nullptr) {
    f.location = loc;
  }
  curl_easy_cleanup(h);
  return f;
}

TEST(LoopbackServerTest, RecordsHttp10PostExactly) {
  LoopbackServer server;
  server.Serve("/svc/list.ashx", Reply::Page(200, "ok"));
  const std::string body = "a=1&b=%2F+x";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "X-First: one");
  headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
  headers = curl_slist_append(headers, "x-second:  two  ");
  // The query starts with "&" and holds both escapes and a plus sign, so a server that decoded or
  // tidied the target would fail the comparisons below.
  Fetched f = Fetch(server.url("/svc/list.ashx?&mt=4&q=%E4%B8%AD+a"), [&](CURL* h) {
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // curl keeps only the pointer to the body. That works because Fetch finishes the transfer
    // before body or the header list goes away.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Agent/1.0");
  });
  curl_slist_free_all(headers);
  ASSERT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "ok");

  ASSERT_TRUE(server.waitForRequests(1, 3s));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const auto& r = reqs[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.version, "HTTP/1.0");
  EXPECT_EQ(r.target, "/svc/list.ashx?&mt=4&q=%E4%B8%AD+a");
  EXPECT_EQ(r.path, "/svc/list.ashx");
  EXPECT_TRUE(r.hasQuery);
  EXPECT_EQ(r.query, "&mt=4&q=%E4%B8%AD+a");
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.header("host"), server.hostPort());
  EXPECT_EQ(r.header("USER-AGENT"), "Agent/1.0");
  EXPECT_EQ(r.header("Content-Length"), std::to_string(body.size()));
  // The header was sent as "x-second:  two  ": the lookup ignores case and the value comes back
  // without its outer spaces.
  EXPECT_EQ(r.header("X-Second"), "two");
  EXPECT_FALSE(r.hasHeader("X-Missing"));
  // An absent header reads as an empty string, so hasHeader is what tells it from a header with an
  // empty value.
  EXPECT_EQ(r.header("X-Missing"), "");

  // Headers keep the order and the spelling of the wire.
  auto index = [&](const std::string& name) {
    // Names are compared with exact case here, unlike in header(). An absent name gives -1, which
    // would satisfy the order checks below as a left-hand side, so the asserts rule it out first.
    for (size_t i = 0; i < r.headers.size(); ++i) {
      if (r.headers[i].first == name) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GE(index("X-First"), 0);
  ASSERT_GE(index("x-second"), 0);
  EXPECT_LT(index("X-First"), index("Content-Type"));
  EXPECT_LT(index("Content-Type"), index("x-second"));
  EXPECT_EQ(r.headerCount("content-type"), 1u);
}

TEST(LoopbackServerTest, DecodesChunkedUploadAfterContinue) {
  LoopbackServer server;
  // Different first and last bytes make a loss or shift at either end of the long run visible.
  std::string payload(70000, 'z');
  payload[0] = 'A';
  payload.back() = 'Z';
  struct Source {
    const std::string* data;
    size_t pos = 0;
  } src{&payload};
  // The unary plus turns the lambda into a plain function pointer; curl_easy_setopt is variadic
  // and cannot take a closure object.
  auto read = +[](char* buf, size_t size, size_t count, void* ud) -> size_t {
    auto* s = static_cast<Source*>(ud);
    // At most 1000 bytes go out per call, so the 70000 bytes need at least 70 calls. Once pos
    // reaches the end the result is 0, which tells curl the upload is complete.
    size_t n = std::min(size * count, std::min<size_t>(s->data->size() - s->pos, 1000));
    s->data->copy(buf, n, s->pos);
    s->pos += n;
    return n;
  };
  curl_slist* headers = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
  headers = curl_slist_append(headers, "Expect: 100-continue");
  Fetched f = Fetch(server.url("/up"), [&](CURL* h) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, read);
    curl_easy_setopt(h, CURLOPT_READDATA, &src);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // Without an answer to Expect the client would wait this long first.
    curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, 4000L);
  });
  curl_slist_free_all(headers);
  ASSERT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.status, 404);  // no fixture for this path
  EXPECT_NE(f.body.find("404"), std::string::npos);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].version, "HTTP/1.1");
  EXPECT_FALSE(reqs[0].hasQuery);
  // The recorded body is the joined payload, without the chunk sizes and separators of the wire
  // format.
  EXPECT_EQ(reqs[0].body, payload);
}

TEST(LoopbackServerTest, HandlersSeeTheRequestAndFixturesCanBeReplaced) {
  LoopbackServer server;
  server.Serve("/echo", [](const LoopbackServer::Request& r) {
    // The handler's reply repeats the query as received: "%41" stays "%41" and does not become
    // "A".
    Reply reply = Reply::Page(201, r.method + " " + r.query);
    reply.headers = {{"Content-Type", "text/plain"}, {"X-Order", "1"}};
    return reply;
  });
  Fetched f = Fetch(server.url("/echo?x=%41"));
  EXPECT_EQ(f.status, 201);
  EXPECT_EQ(f.body, "GET x=%41");

  // Serving a path again replaces the handler, here with a fixed reply.
  server.Serve("/echo", Reply::Page(503, "busy"));
  f = Fetch(server.url("/echo?y"));
  EXPECT_EQ(f.status, 503);
  EXPECT_EQ(f.body, "busy");

  server.Remove("/echo");
  EXPECT_EQ(Fetch(server.url("/echo")).status, 404);

  // A handler that throws answers 500 instead of taking the server down.
  server.Serve("/boom",
               [](const LoopbackServer::Request&) -> Reply { throw std::runtime_error("x"); });
  EXPECT_EQ(Fetch(server.url("/boom")).status, 500);
  // Two requests to /echo, the one after Remove and the one to /boom: those answered with 404 and
  // 500 are recorded too.
  EXPECT_EQ(server.requestCount(), 4u);
  server.clearRequests();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(server.waitForRequests(1, 50ms));
}

TEST(LoopbackServerTest, TwoServersKeepTheirOwnRecords) {
  LoopbackServer a;
  LoopbackServer b;
  ASSERT_NE(a.port(), b.port());
  // Both servers use the same path, so the body alone tells which one answered.
  a.Serve("/p", Reply::Page(200, "A"));
  b.Serve("/p", Reply::Page(200, "B"));
  EXPECT_EQ(Fetch(a.url("/p")).body, "A");
  EXPECT_EQ(Fetch(b.url("/p?1")).body, "B");
  EXPECT_EQ(Fetch(b.url("/p?2")).body, "B");
  EXPECT_EQ(a.requestCount(), 1u);
  ASSERT_EQ(b.requestCount(), 2u);
  EXPECT_EQ(b.requests()[1].query, "2");
}

TEST(LoopbackServerTest, RedirectCarriesLocation) {
  LoopbackServer server;
  server.Serve("/from", Reply::Redirect(302, server.url("/to")));
  server.Serve("/to", Reply::Page(200, "landed"));
  Fetched f = Fetch(server.url("/from"));
  // Without following, a 302 is an ordinary finished transfer for curl, so the code is CURLE_OK
  // and the target shows up in location.
  EXPECT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.status, 302);
  EXPECT_EQ(f.location, server.url("/to"));

  f = Fetch(server.url("/from"), [](CURL* h) { curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L); });
  // When curl follows, the status is that of the last response, 200 from /to.
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "landed");
}

struct FaultCase {
  const char* name;
  Reply reply;
  long timeoutMs;
  CURLcode code;
  std::string body;  // bytes the client gets
};

class LoopbackFaultTest : public testing::TestWithParam<FaultCase> {};

// The body is ten bytes. For CloseMidBody and Stall, `after` is how many of them arrive: 4 gives
// "0123". For WrongLength, `declared` is the length the header claims. `delay` holds back the
// whole answer.
Reply With(Fault fault, size_t after, size_t declared = 0, std::chrono::milliseconds delay = 0ms) {
  Reply r = Reply::Page(200, "0123456789");
  r.fault = fault;
  r.faultAfter = after;
  r.declaredLength = declared;
  r.delay = delay;
  return r;
}

TEST_P(LoopbackFaultTest, ClientSeesTheFault) {
  const FaultCase& c = GetParam();
  LoopbackServer server;
  server.Serve("/f", c.reply);
  const auto start = std::chrono::steady_clock::now();
  Fetched f = Fetch(server.url("/f"),
                    [&](CURL* h) { curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, c.timeoutMs); });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(f.code, c.code) << curl_easy_strerror(f.code);
  EXPECT_EQ(f.body, c.body);
  // Above the longest client limit of 3000 ms, yet far below the 20 s delay of the silent case, so
  // a client that sat out the delay would fail here.
  EXPECT_LT(took, 4s);
}

// A header claiming 25 for ten bytes makes curl report a partial file, while one claiming 3 ends
// the transfer normally at "012". With no length, the close of the connection ends the body, so
// that is a success. The two cases meant to time out use 400 ms to stay quick.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoopbackFaultTest,
    testing::Values(
        FaultCase{"None", With(Fault::None, 0), 3000, CURLE_OK, "0123456789"},
        FaultCase{"CloseMidBody", With(Fault::CloseMidBody, 4), 3000, CURLE_PARTIAL_FILE, "0123"},
        FaultCase{"CloseBeforeBody", With(Fault::CloseMidBody, 0), 3000, CURLE_PARTIAL_FILE, ""},
        FaultCase{"LengthTooLarge", With(Fault::WrongLength, 0, 25), 3000, CURLE_PARTIAL_FILE,
                  "0123456789"},
        FaultCase{"LengthTooSmall", With(Fault::WrongLength, 0, 3), 3000, CURLE_OK, "012"},
        FaultCase{"NoLength", With(Fault::NoLength, 0), 3000, CURLE_OK, "0123456789"},
        FaultCase{"StallMidBody", With(Fault::Stall, 3), 400, CURLE_OPERATION_TIMEDOUT, "012"},
        FaultCase{"SilentBeforeHead", With(Fault::None, 0, 0, 20s), 400, CURLE_OPERATION_TIMEDOUT,
                  ""},
        FaultCase{"SlowButInTime", With(Fault::None, 0, 0, 150ms), 3000, CURLE_OK, "0123456789"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(LoopbackServerTest, StopEndsAStallPromptly) {
  auto server = std::make_unique<LoopbackServer>();
  server->Serve("/stall", With(Fault::Stall, 2));
  const std::string url = server->url("/stall");
  // Written by the client thread and read here only after join().
  Fetched f;
  std::thread client(
      [&] { f = Fetch(url, [](CURL* h) { curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 20000L); }); });
  // Makes sure the server is stopped while a transfer is under way, not before the client has
  // connected.
  ASSERT_TRUE(server->waitForRequests(1, 3s));
  const auto start = std::chrono::steady_clock::now();
  server.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  client.join();
  EXPECT_LT(took, 3s);
  // The client's own limit is 20 s, so a partial file rather than a timeout shows that the
  // server's end closed the connection. The two bytes sent before the stall are kept.
  EXPECT_EQ(f.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(f.body, "01");
}

TEST(LoopbackServerTest, HeadGetsHeadersOnly) {
  LoopbackServer server;
  server.Serve("/h", Reply::Page(200, "0123456789"));
  // CURLOPT_NOBODY makes curl send HEAD.
  Fetched f = Fetch(server.url("/h"), [&](CURL* h) { curl_easy_setopt(h, CURLOPT_NOBODY, 1L); });
  EXPECT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.body, "");
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
}

}  // namespace

namespace {

TEST(LoopbackServerTest, ConcurrentClientsWhileFixturesChange) {
  LoopbackServer server;
  server.Serve("/c", Reply::Page(200, "v0"));
  constexpr int kThreads = 6;
  constexpr int kEach = 10;
  std::vector<std::thread> clients;
  // The threads only count their successes; the comparison is made once on the main thread after
  // they are joined.
  std::atomic<int> good{0};
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Fetched f = Fetch(server.url("/c?t=" + std::to_string(t)));
        // Any version may be served at a given moment, so only the shape "v" plus one digit is
        // checked.
        if (f.code == CURLE_OK && f.status == 200 && f.body.size() == 2 && f.body[0] == 'v') {
          ++good;
        }
      }
    });
  }
  for (int v = 1; v < 20; ++v) {
    // The remainder keeps each body at two characters: v = 12 serves "v2". Without it, "v12" would
    // fail the clients' size check.
    server.Serve("/c", Reply::Page(200, "v" + std::to_string(v % 10)));
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(good.load(), kThreads * kEach);
  EXPECT_TRUE(server.waitForRequests(kThreads * kEach, 1s));
  // Six threads with ten transfers each must leave exactly 60 records, none lost or doubled.
  EXPECT_EQ(server.requestCount(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
