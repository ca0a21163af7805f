/*
 * Runs the WinInet calls against a loopback HTTP server and checks both what reaches the wire and
 * what the caller gets back. The fixture holds a session handle and a connection handle; a test
 * sets a reply with Serve, opens a request on the connection, sends it, drains the answer with
 * ReadAll, then looks at the requests the server recorded. The order open, send, read matters, and
 * several tests check the error codes given when it is broken. Cookies and settings live outside
 * the handles, so the fixture clears the former after each test and ScopedSetting bounds the
 * latter.
 */
#include "win32/WinInet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/ScopedSetting.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ScopedSetting;
using Clock = std::chrono::steady_clock;

// unique_ptr calls its deleter only for a non-null pointer, so an open that failed needs no
// special handling. Request handles are locals and so close before the fixture's connection and
// session.
struct InetCloser {
  void operator()(void* h) const { InternetCloseHandle(h); }
};
using Inet = std::unique_ptr<void, InetCloser>;

// Keeps the order and any duplicates of the recorded headers, so comparing the result with a full
// list also proves that no extra header was sent.
std::vector<std::string> HeaderNames(const LoopbackServer::Request& r) {
  std::vector<std::string> names;
  for (const auto& h : r.headers) names.push_back(h.first);
  return names;
}

// What reading a whole answer gave: the bytes, and 0 when the body ended
// well or the error of the read that failed.
struct ReadResult {
  // Holds what arrived before a failure too, so a test can check the partial bytes and the error
  // together.
  std::string body;
  DWORD error = 0;
};

// Reads until a successful read yields zero bytes, which is how WinInet marks the end of a body.
// "hello" with a chunk of 1024 takes at least two reads: the bytes, then the empty one. The chunk
// must not be 0, or the first read would already look like the end.
ReadResult ReadAll(HINTERNET request, DWORD chunk) {
  ReadResult out;
  std::vector<char> buf(chunk);
  for (;;) {
    DWORD n = 0;
    if (!InternetReadFile(request, buf.data(), chunk, &n)) {
      // Taken straight after the failed call, because later calls may overwrite the thread's last
      // error.
      out.error = GetLastError();
      EXPECT_EQ(n, 0u);
      return out;
    }
    if (n == 0) return out;
    EXPECT_LE(n, chunk);
    out.body.append(buf.data(), n);
  }
}

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
// socket never listens, and after the close nothing answers there.
int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class WinInetTest : public ::testing::Test {
 protected:
  // The asserts are fatal, so a test body does not run without both handles.
  void SetUp() override {
    session_.reset(InternetOpenW(L"Agent/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    ASSERT_NE(session_.get(), nullptr);
    connection_.reset(InternetConnectW(session_.get(), L"127.0.0.1",
                                       static_cast<INTERNET_PORT>(server_.port()), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_NE(connection_.get(), nullptr);
  }
  // Cookies are not tied to the fixture's handles. One left behind would add a Cookie header to
  // later requests and break the tests that compare the whole header list.
  void TearDown() override { ostrel_platform::WinInetClearCookies(); }

  Inet Open(LPCWSTR verb, const std::wstring& object, DWORD flags = 0,
            LPCWSTR version = L"HTTP/1.0", LPCWSTR referrer = nullptr) {
    // The list of accepted types ends with a null pointer; without it the call would read past the
    // array.
    LPCWSTR accept[] = {L"*/*", nullptr};
    Inet r(HttpOpenRequestW(connection_.get(), verb, object.c_str(), version, referrer, accept,
                            flags, 0));
    EXPECT_NE(r.get(), nullptr) << GetLastError();
    return r;
  }

  // For tests that expect exactly one exchange; loops must call clearRequests before each round.
  // With nothing recorded it returns an empty request, so the caller's checks fail instead of
  // reading the front of an empty vector.
  LoopbackServer::Request Only() {
    auto all = server_.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? LoopbackServer::Request{} : all.front();
  }

  std::string hostHeader() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  // Declared first, so its port is known when SetUp connects, and it is destroyed last, after the
  // handles that talk to it.
  LoopbackServer server_;
  Inet session_;
  Inet connection_;
};

TEST_F(WinInetTest, GetCarriesExactlyTheRequestLineAndHeadersAsked) {
  // Replies are found by path alone: the request below adds a query and still gets this page.
  server_.Serve("/path", LoopbackServer::Reply::Page(200, "hello"));
  Inet r = Open(L"GET", L"/path?a=1&b=%20x", 0, L"HTTP/1.0", L"http://ref.example/");
  // 13 is the length in characters of the text with its CR LF. Replacing the Accept that Open gave
  // must leave one such header, not two.
  ASSERT_TRUE(HttpAddRequestHeadersW(r.get(), L"Accept: */*\r\n", 13, HTTP_ADDREQ_FLAG_REPLACE));
  ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0)) << GetLastError();
  ReadResult got = ReadAll(r.get(), 1024);
  EXPECT_EQ(got.body, "hello");
  EXPECT_EQ(got.error, 0u);

  auto req = Only();
  EXPECT_EQ(req.method, "GET");
  // The %20 is already escaped and must pass through as it is, not become %2520.
  EXPECT_EQ(req.target, "/path?a=1&b=%20x");
  EXPECT_EQ(req.version, "HTTP/1.0");
  EXPECT_EQ(HeaderNames(req), (std::vector<std::string>{"Host", "Accept", "Referer", "User-Agent"}));
  EXPECT_EQ(req.header("Host"), hostHeader());
  EXPECT_EQ(req.header("Accept"), "*/*");
  EXPECT_EQ(req.header("Referer"), "http://ref.example/");
  EXPECT_EQ(req.header("User-Agent"), "Agent/1.0");
  EXPECT_EQ(req.body, "");
}

TEST_F(WinInetTest, PostSendsBodyWithOnlyTheCallersHeadersAndItsLength) {
  struct Case {
    const char* version;
    size_t size;
  };
  // 2 MiB over HTTP/1.1 is where a client would otherwise ask for 100-continue.
  for (const Case& c : {Case{"HTTP/1.0", 0}, Case{"HTTP/1.0", 7}, Case{"HTTP/1.1", 2u << 20}}) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.size));
    server_.clearRequests();
    server_.Serve("/form", LoopbackServer::Reply::Page(200, "ok"));
    std::string body(c.size, 'x');
    // The repeating alphabet makes a lost or misplaced piece of the body show up in the
    // comparison, which a run of one letter would not.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    std::wstring version(c.version, c.version + std::strlen(c.version));
    Inet r = Open(L"POST", L"/form", INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                         INTERNET_FLAG_FORMS_SUBMIT,
                  version.c_str());
    ASSERT_TRUE(HttpAddRequestHeadersW(r.get(), L"Accept: */*\r\n", 13, HTTP_ADDREQ_FLAG_REPLACE));
    // 49 counts the header text with its CR LF but without the terminating null. These headers are
    // added for this send, after those already on the request.
    ASSERT_TRUE(HttpSendRequestW(r.get(), L"Content-Type: application/x-www-form-urlencoded\r\n", 49,
                                 body.data(), static_cast<DWORD>(body.size())))
        << GetLastError();
    EXPECT_EQ(ReadAll(r.get(), 1024).body, "ok");
    auto req = Only();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.version, c.version);
    // The exact list rules out an Expect header for the large body, and shows that an empty body
    // still announces a Content-Length of 0.
    EXPECT_EQ(HeaderNames(req), (std::vector<std::string>{"Host", "Accept", "User-Agent",
                                                          "Content-Type", "Content-Length"}));
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.header("Content-Length"), std::to_string(c.size));
    EXPECT_EQ(req.body, body);
  }
}

TEST_F(WinInetTest, AddRequestHeadersModifiers) {
  struct Case {
    const wchar_t* text;
    DWORD modifiers;
    bool ok;
    DWORD error;
    const char* acceptOnWire;  // nullptr: no Accept header at all
    size_t acceptCount;
  };
  // ADD leaves two Accept lines, and the lookup still gives the original value. COALESCE joins
  // both values on one line. REPLACE with an empty value removes the header, while REPLACE of a
  // header that is not there fails rather than adding it.
  const Case cases[] = {
      {L"Accept: text/html\r\n", HTTP_ADDREQ_FLAG_REPLACE, true, 0, "text/html", 1},
      {L"Accept: text/html\r\n", HTTP_ADDREQ_FLAG_ADD, true, 0, "*/*", 2},
      {L"Accept: text/html\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW, false, ERROR_HTTP_HEADER_ALREADY_EXISTS,
       "*/*", 1},
      {L"Accept: text/html\r\n", HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA, true, 0, "*/*, text/html", 1},
      {L"Accept:\r\n", HTTP_ADDREQ_FLAG_REPLACE, true, 0, nullptr, 0},
      {L"X-New: 1\r\n", HTTP_ADDREQ_FLAG_REPLACE, false, ERROR_HTTP_HEADER_NOT_FOUND, "*/*", 1},
      // A line that is not a header, or a value that would split the request.
      {L"X-A: 1\r\nnot a header\r\n", HTTP_ADDREQ_FLAG_ADD, false, ERROR_HTTP_INVALID_HEADER, "*/*",
       1},
      {L"X-A: 1\rX-B: 2\r\n", HTTP_ADDREQ_FLAG_ADD, false, ERROR_HTTP_INVALID_HEADER, "*/*", 1},
  };
  server_.Serve("/h", LoopbackServer::Reply::Page(200, ""));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.text).size() << " " << c.modifiers);
    server_.clearRequests();
    Inet r = Open(L"GET", L"/h");
    // A length of -1 means the text is null-terminated and the call measures it itself.
    EXPECT_EQ(HttpAddRequestHeadersW(r.get(), c.text, static_cast<DWORD>(-1), c.modifiers) != FALSE,
              c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    ReadAll(r.get(), 64);
    auto req = Only();
    EXPECT_EQ(req.headerCount("Accept"), c.acceptCount);
    if (c.acceptOnWire) {
      EXPECT_EQ(req.header("Accept"), c.acceptOnWire);
    }
    // A block with one bad line is refused whole: the valid "X-A: 1" in front of the bad line must
    // not reach the wire either.
    EXPECT_FALSE(req.hasHeader("X-A"));
    EXPECT_FALSE(req.hasHeader("X-B"));
  }
}

TEST_F(WinInetTest, GetFollowsRedirectsUnlessTold) {
  server_.Serve("/from", LoopbackServer::Reply::Redirect(302, "/to"));
  server_.Serve("/to", LoopbackServer::Reply::Page(200, "final"));
  {
    Inet r = Open(L"GET", L"/from");
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(ReadAll(r.get(), 1024).body, "final");
    // Both hops count, the redirect and its target, so the final page is the second recorded
    // request.
    ASSERT_EQ(server_.requestCount(), 2u);
    EXPECT_EQ(server_.requests()[1].target, "/to");
  }
  server_.clearRequests();
  {
    // With this flag the 302's own page is the answer, and /to is never asked for.
    Inet r = Open(L"GET", L"/from", INTERNET_FLAG_NO_AUTO_REDIRECT);
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(ReadAll(r.get(), 1024).body, "<html><body>Moved</body></html>");
    EXPECT_EQ(server_.requestCount(), 1u);
  }
}

TEST_F(WinInetTest, RedirectedPostNeedsConfirmationAndKeepsItsAnswer) {
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    server_.clearRequests();
    server_.Serve("/post", LoopbackServer::Reply::Redirect(status, "/elsewhere"));
    Inet r = Open(L"POST", L"/post");
    // Each status expects the same error, so without this reset a value left by the previous round
    // could pass for a fresh one.
    SetLastError(0);
    EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, const_cast<char*>("a=1"), 3));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION);
    // The failed send still leaves the redirect's own page readable on the handle, ending without
    // an error.
    ReadResult got = ReadAll(r.get(), 1024);
    EXPECT_EQ(got.body, "<html><body>Moved</body></html>");
    EXPECT_EQ(got.error, 0u);
    EXPECT_EQ(server_.requestCount(), 1u);
  }
  // Told not to redirect, the 3xx answer is simply the answer.
  server_.Serve("/post", LoopbackServer::Reply::Redirect(302, "/elsewhere"));
  Inet r = Open(L"POST", L"/post", INTERNET_FLAG_NO_AUTO_REDIRECT);
  EXPECT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
}

TEST_F(WinInetTest, RedirectToAnotherSchemeFails) {
  server_.Serve("/from", LoopbackServer::Reply::Redirect(302, "file:///etc/passwd"));
  Inet r = Open(L"GET", L"/from");
  EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_FAILED);
  DWORD n = 0;
  char buf[16];
  // Unlike the redirect that needs confirmation, this one leaves nothing to read on the handle.
  EXPECT_FALSE(InternetReadFile(r.get(), buf, sizeof buf, &n));
  EXPECT_EQ(n, 0u);
}

TEST_F(WinInetTest, BodyArrivesWholeAtEveryReadSize) {
  // 204803 bytes is no multiple of 7, 1024 or 65536, so those sizes end on a partial read (3 bytes
  // over for 1024), while the largest chunk exceeds the whole body.
  std::string body(200 * 1024 + 3, '\0');
  // i * 131 alone repeats every 256 bytes; adding i / 7 shifts each repeat, so a block delivered
  // twice or out of place is noticed. Byte 0 is 0, for instance, while byte 256 is 36.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 + i / 7);
  server_.Serve("/big", LoopbackServer::Reply::Page(200, body));
  for (DWORD chunk : {1u, 7u, 1024u, 65536u, 1u << 20}) {
    SCOPED_TRACE(chunk);
    Inet r = Open(L"GET", L"/big");
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    ReadResult got = ReadAll(r.get(), chunk);
    EXPECT_EQ(got.error, 0u);
    // Compared inside EXPECT_TRUE so that a failure prints the size received and not 200 KB of
    // bytes.
    EXPECT_TRUE(got.body == body) << got.body.size();
  }
}

TEST_F(WinInetTest, ErrorPageIsTheAnswer) {
  Inet r = Open(L"GET", L"/missing");
  // Nothing is served at this path. An HTTP error status is still a completed exchange, so the
  // send succeeds and the server's 404 page is read like any other.
  ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(ReadAll(r.get(), 1024).body, "<html><body>404 Not Found</body></html>");
}

TEST_F(WinInetTest, BodyCutShortGivesItsBytesThenFails) {
  LoopbackServer::Reply reply = LoopbackServer::Reply::CutShort(std::string(5000, 'z'), 1500);
  server_.Serve("/cut", reply);
  Inet r = Open(L"GET", L"/cut");
  ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  ReadResult got = ReadAll(r.get(), 1024);
  // The 1500 bytes that did arrive are handed over first; the error comes only from the read after
  // them.
  EXPECT_EQ(got.body, std::string(1500, 'z'));
  EXPECT_EQ(got.error, ERROR_INTERNET_CONNECTION_ABORTED);

  // Without a length the close is the end.
  reply.fault = LoopbackServer::Fault::NoLength;
  server_.Serve("/cut", reply);
  Inet r2 = Open(L"GET", L"/cut");
  ASSERT_TRUE(HttpSendRequestW(r2.get(), nullptr, 0, nullptr, 0));
  got = ReadAll(r2.get(), 1024);
  // With no announced length there is nothing to fall short of, so the same reading loop ends on
  // an empty read and reports no error.
  EXPECT_EQ(got.body.size(), 5000u);
  EXPECT_EQ(got.error, 0u);
}

TEST_F(WinInetTest, StallEndsWithinTheReceiveTimeout) {
  ScopedSetting timeout(L"WinInet.ReceiveTimeoutMs", L"300");
  {
    LoopbackServer::Reply reply = LoopbackServer::Reply::Stalled(std::string(100, 's'), 10);
    server_.Serve("/stall", reply);
    Inet r = Open(L"GET", L"/stall");
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    // Started after the send, so the time measured is that of the stalled read alone.
    auto start = Clock::now();
    ReadResult got = ReadAll(r.get(), 1024);
    auto took = Clock::now() - start;
    EXPECT_EQ(got.body, std::string(10, 's'));
    EXPECT_EQ(got.error, ERROR_INTERNET_TIMEOUT);
    // The lower bound shows the read really waited, with 50 ms of slack under the 300 ms setting;
    // the upper one leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(3));
  }
  {
    // Silent before any header: the send itself gives up.
    LoopbackServer::Reply reply = LoopbackServer::Reply::Page(200, "late");
    // Far longer than the 300 ms time-out and the 3 s bound below, so a send that returns in time
    // can only have given up.
    reply.delay = std::chrono::seconds(10);
    server_.Serve("/silent", reply);
    Inet r = Open(L"GET", L"/silent");
    auto start = Clock::now();
    EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  }
}

// A server that keeps the receive clock alive (here: a long receive time-out)
// is still bounded by the exchange's total time.
TEST_F(WinInetTest, WholeExchangeEndsWithinTheTotalTimeout) {
  // At 20 s the receive time-out cannot fire within the 5 s allowed below, so the end must come
  // from the 400 ms total.
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"20000");
  ScopedSetting total(L"WinInet.TotalTimeoutMs", L"400");
  LoopbackServer::Reply reply = LoopbackServer::Reply::Stalled(std::string(100, 's'), 10);
  server_.Serve("/drip", reply);
  Inet r = Open(L"GET", L"/drip");
  // Started before the send, because the total covers the whole exchange and not just the body.
  const auto start = Clock::now();
  ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  ReadResult got = ReadAll(r.get(), 1024);
  EXPECT_EQ(got.body, std::string(10, 's'));
  EXPECT_EQ(got.error, ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A server that drips one byte every 100 ms never trips the receive
// time-out and stays far inside the layer's own total; the process-wide
// transfer limit ends the exchange, in the body and in the head alike.
TEST_F(WinInetTest, DrippingServerEndsWithinTheTransferLimit) {
  ScopedSetting limit(L"Net.TransferLimitMs", L"1000");
  const std::string body(300, 'd');  // 30 s at one byte every 100 ms
  server_.Serve("/drip", LoopbackServer::Reply::Dripping(200, body, std::chrono::milliseconds(100)));
  LoopbackServer::Reply head =
      LoopbackServer::Reply::Dripping(200, "x", std::chrono::milliseconds(100), /*head=*/true);
  // At one byte every 100 ms this padding alone takes 20 s, so the head is still incomplete when
  // the 1 s limit passes.
  head.headers = {{"X-Pad", std::string(200, 'p')}};
  server_.Serve("/drip-head", head);
  {
    Inet r = Open(L"GET", L"/drip");
    const auto start = Clock::now();
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    ReadResult got = ReadAll(r.get(), 1024);
    EXPECT_EQ(got.error, ERROR_INTERNET_TIMEOUT);
    // How many bytes get through in about a second depends on timing, so the test asks only for a
    // true prefix shorter than the whole.
    EXPECT_LT(got.body.size(), body.size());
    EXPECT_EQ(got.body, body.substr(0, got.body.size()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  }
  {
    Inet r = Open(L"GET", L"/drip-head");
    const auto start = Clock::now();
    // The head never completes, so the time-out surfaces in the send and not in a later read.
    EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  }
}

TEST_F(WinInetTest, NobodyListeningCannotConnect) {
  Inet c(InternetConnectW(session_.get(), L"127.0.0.1", static_cast<INTERNET_PORT>(UnusedPort()),
                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  LPCWSTR accept[] = {L"*/*", nullptr};
  Inet r(HttpOpenRequestW(c.get(), L"GET", L"/", nullptr, nullptr, accept, 0, 0));
  // Opening the request succeeds though nobody listens on the port; the failure shows only when it
  // is sent.
  ASSERT_NE(r.get(), nullptr);
  EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(WinInetTest, HostThatIsNotAHostNameIsRefused) {
  // Would otherwise turn into a user part and another host.
  Inet c(InternetConnectW(session_.get(), L"evil@127.0.0.1", static_cast<INTERNET_PORT>(server_.port()),
                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  LPCWSTR accept[] = {L"*/*", nullptr};
  Inet r(HttpOpenRequestW(c.get(), L"GET", L"/", nullptr, nullptr, accept, 0, 0));
  EXPECT_FALSE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
  // Proves the name was refused before any contact, and not split at the @ with the rest used as
  // the host.
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(WinInetTest, FtpConnectionIsRecordedButOpensNoRequest) {
  Inet c(InternetConnectW(session_.get(), L"ftp.example", INTERNET_DEFAULT_FTP_PORT, L"user",
                          L"secret", INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0));
  ASSERT_NE(c.get(), nullptr);
  ostrel_platform::WinInetConnectRecord rec;
  ASSERT_TRUE(ostrel_platform::WinInetConnectInfo(c.get(), &rec));
  EXPECT_EQ(rec.serverName, L"ftp.example");
  EXPECT_EQ(rec.port, 21);
  EXPECT_EQ(rec.userName, L"user");
  EXPECT_EQ(rec.password, L"secret");
  EXPECT_EQ(rec.service, INTERNET_SERVICE_FTP);
  EXPECT_EQ(rec.flags, INTERNET_FLAG_PASSIVE);
  // Reports the latest connect, which is this one and not the HTTP connection made in SetUp.
  ASSERT_TRUE(ostrel_platform::WinInetLastConnect(&rec));
  EXPECT_EQ(rec.serverName, L"ftp.example");

  // A request can be opened only on an HTTP connection, so a valid FTP handle counts as the wrong
  // type.
  EXPECT_EQ(HttpOpenRequestW(c.get(), L"GET", L"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
}

TEST_F(WinInetTest, HandlesAreCheckedAndNeverReused) {
  // Counts are compared with this start value because the fixture already holds a session and a
  // connection.
  const size_t before = ostrel_platform::WinInetOpenHandleCount();
  // Kept as a raw handle since the test closes it by hand; an Inet would close it once more.
  HINTERNET r = HttpOpenRequestW(connection_.get(), L"GET", L"/", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before + 1);
  EXPECT_TRUE(InternetCloseHandle(r));
  EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before);
  EXPECT_FALSE(InternetCloseHandle(r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Starts at a non-zero value so the check below shows that the failed read itself set the count
  // to 0.
  DWORD n = 7;
  char buf[4];
  EXPECT_FALSE(InternetReadFile(r, buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  // If a closed handle's value were handed out again, a stale copy would silently act on the new
  // request.
  HINTERNET again = HttpOpenRequestW(connection_.get(), L"GET", L"/", nullptr, nullptr, nullptr, 0, 0);
  EXPECT_NE(again, r);
  InternetCloseHandle(again);
  // A handle of the wrong kind.
  EXPECT_EQ(HttpOpenRequestW(session_.get(), L"GET", L"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  // Reading before sending.
  Inet unsent = Open(L"GET", L"/");
  EXPECT_FALSE(InternetReadFile(unsent.get(), buf, sizeof buf, &n));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

TEST_F(WinInetTest, WideTextReachesTheWireAsTheAnsiBytesItCameFrom) {
  ScopedSetting cp(L"Code.AnsiCodePage", L"936");
  server_.Serve("/q", LoopbackServer::Reply::Page(200, ""));
  // U+4E2D is D6 D0 in code page 936; U+1F600 has no form there and goes as UTF-8.
  Inet r = Open(L"GET", L"/q?w=\u4e2d&e=\U0001F600&s=a b#frag");
  ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
  ReadAll(r.get(), 64);
  // The query's own ?, & and = stay as they are, the space is escaped, and # becomes %23 so the
  // text after it is sent and not dropped as a fragment.
  EXPECT_EQ(Only().target, "/q?w=%D6%D0&e=%F0%9F%98%80&s=a%20b%23frag");
}

TEST_F(WinInetTest, MultipartStyleUploadWithWriteFile) {
  server_.Serve("/up", LoopbackServer::Reply::Page(200, "stored"));
  Inet r = Open(L"POST", L"/up");
  ASSERT_TRUE(HttpAddRequestHeadersW(r.get(), L"Content-Type: text/plain\r\nContent-Length: 999\r\n",
                                     static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  // Only the size is filled in: no first piece of body is given here, so the whole upload comes
  // from the InternetWriteFile calls.
  INTERNET_BUFFERSW in{};
  in.dwStructSize = sizeof in;
  ASSERT_TRUE(HttpSendRequestExW(r.get(), &in, nullptr, 0, 0));
  DWORD written = 0;
  ASSERT_TRUE(InternetWriteFile(r.get(), "part one,", 9, &written));
  EXPECT_EQ(written, 9u);
  ASSERT_TRUE(InternetWriteFile(r.get(), "part two", 8, &written));
  // Ends the upload and must come before the answer is read. The two pieces, 9 and 8 bytes, form
  // one body of 17.
  ASSERT_TRUE(HttpEndRequestW(r.get(), nullptr, 0, 0));
  EXPECT_EQ(ReadAll(r.get(), 1024).body, "stored");
  auto req = Only();
  EXPECT_EQ(req.body, "part one,part two");
  // The length is always what was sent, whatever a caller announced.
  EXPECT_EQ(req.header("Content-Length"), "17");
  EXPECT_EQ(req.headerCount("Content-Length"), 1u);
  EXPECT_EQ(req.header("Content-Type"), "text/plain");

  // Writing outside a started upload.
  Inet r2 = Open(L"POST", L"/up");
  EXPECT_FALSE(InternetWriteFile(r2.get(), "x", 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);

  // Past the upload cap.
  ScopedSetting cap(L"WinInet.MaxUploadBytes", L"10");
  // The write refused above leaves r2 usable, so the same handle can now start its upload under
  // the cap.
  ASSERT_TRUE(HttpSendRequestExW(r2.get(), &in, nullptr, 0, 0));
  // The cap is inclusive: exactly 10 bytes are taken, and the eleventh fails.
  ASSERT_TRUE(InternetWriteFile(r2.get(), "0123456789", 10, &written));
  EXPECT_FALSE(InternetWriteFile(r2.get(), "x", 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(WinInetTest, CookiesAreSentToTheirHostAndPath) {
  const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(server_.port());
  // No path is given, so the cookie takes the directory of the URL, /app. It therefore goes to
  // /app/x but not to /other.
  ASSERT_TRUE(InternetSetCookieW((base + L"/app/page").c_str(), L"a", L"1"));
  // With a null name, the name, value and attributes all come from the data text. Its path of /
  // makes b match both pages.
  ASSERT_TRUE(InternetSetCookieW((base + L"/").c_str(), nullptr, L"b=2; path=/"));
  ASSERT_TRUE(InternetSetCookieW(L"http://other.example/", L"c", L"3"));
  // A line break in the value would start a header of its own in later requests, so the cookie is
  // refused.
  EXPECT_FALSE(InternetSetCookieW((base + L"/").c_str(), L"d", L"4\r\nX-Injected: 1"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(InternetSetCookieW(L"ftp://host/", L"e", L"5"));

  wchar_t buf[64];
  DWORD size = 64;
  ASSERT_TRUE(InternetGetCookieW((base + L"/app/x").c_str(), nullptr, buf, &size));
  EXPECT_EQ(std::wstring(buf), L"a=1; b=2");
  // The size counts characters with the terminating null: 8 for "a=1; b=2" and one more.
  EXPECT_EQ(size, 9u);
  // The size is both input and output, so it is set anew before each call. A buffer of 3 is too
  // small, and the call answers with the 9 it needs.
  size = 3;
  EXPECT_FALSE(InternetGetCookieW((base + L"/app/x").c_str(), nullptr, buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 9u);
  size = 64;
  ASSERT_TRUE(InternetGetCookieW((base + L"/other").c_str(), nullptr, buf, &size));
  EXPECT_EQ(std::wstring(buf), L"b=2");
  size = 64;
  EXPECT_FALSE(InternetGetCookieW(L"http://nothing.example/", nullptr, buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

  server_.Serve("/app/x", LoopbackServer::Reply::Page(200, ""));
  server_.Serve("/other", LoopbackServer::Reply::Page(200, ""));
  for (auto [path, cookie] : {std::pair<const wchar_t*, const char*>{L"/app/x", "a=1; b=2"},
                              {L"/other", "b=2"}}) {
    server_.clearRequests();
    Inet r = Open(L"GET", path);
    ASSERT_TRUE(HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0));
    ReadAll(r.get(), 64);
    auto req = Only();
    EXPECT_EQ(req.headerCount("Cookie"), 1u);
    // The cookies go out in the order they were set.
    EXPECT_EQ(req.header("Cookie"), cookie);
  }
}

TEST_F(WinInetTest, LastErrorBelongsToEachThread) {
  SetLastError(1234);
  DWORD seen = 0;
  // Joined before seen is read, so there is no race on it. The new thread starts with an error of
  // 0, and its 99 must not replace the 1234 of this one.
  std::thread([&] {
    seen = GetLastError();
    SetLastError(99);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
}

TEST_F(WinInetTest, RequestsOnManyThreadsAtOnce) {
  std::string body(40000, 'q');
  server_.Serve("/p", LoopbackServer::Reply::Page(200, body));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them, as they are joined below.
    threads.emplace_back([&, i] {
      LPCWSTR accept[] = {L"*/*", nullptr};
      std::wstring object = L"/p?i=" + std::to_wstring(i);
      Inet r(HttpOpenRequestW(connection_.get(), L"GET", object.c_str(), L"HTTP/1.0", nullptr,
                              accept, 0, 0));
      // A thread that fails just returns uncounted, and the total below then falls short of 8.
      if (!r || !HttpSendRequestW(r.get(), nullptr, 0, nullptr, 0)) return;
      if (ReadAll(r.get(), 1000).body == body) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 8);
  EXPECT_EQ(server_.requestCount(), 8u);
}

}  // namespace
