/*
 * Drives a WinInet HTTP client against a loopback server and checks both ends: the bytes the peer
 * received and the handles, flags and answers on the client side. The order of use is Connect,
 * then the fields for cookies, arguments or raw data, then Request, then Response until it gives
 * less than 1, then Close. Connect reports trouble by throwing a text, while Request returns false
 * and Response returns 0. The server's request log, the cookies and the count of open handles
 * outlive a single client, so tests clear them or compare with an earlier count.
 */
#include "web/W3Client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ScopedSetting;
using Clock = std::chrono::steady_clock;

// What every user of the client does: read pieces until 0, keep their sizes.
std::string ReadAnswer(W3Client& client, std::vector<int>* pieces = nullptr) {
  // The text is built from the returned lengths and not from a terminator, so zero bytes in a body
  // survive. The last result is recorded in pieces too, which is why the expected lists end in 0.
  // A failed read also gives 0, so a caller can't tell it from a normal end.
  std::string answer;
  for (;;) {
    char buffer[W3Client::kResponseChunk] = {};
    const int n = client.Response(buffer);
    if (pieces) pieces->push_back(n);
    if (n < 1) return answer;
    answer.append(buffer, static_cast<size_t>(n));
  }
}

// The text a Connect throws, or "" when it returned.
std::string ConnectThrow(W3Client& client, const std::string& url) {
  // Catches only a thrown const char*; an exception of another type would pass through and fail
  // the test. The return value of Connect is not looked at.
  try {
    client.Connect(url);
  } catch (const char* text) {
    return text;
  }
  return "";
}

class W3ClientTest : public ::testing::Test {
 protected:
  // Cookies are kept outside the client, where InternetGetCookieW still finds them after Close.
  // Clearing them keeps one test's cookies out of the exact header lists of the next.
  void TearDown() override { ostrel_platform::WinInetClearCookies(); }

  LoopbackServer::Request Only() {
    // An ASSERT can't be used in a function that returns a value, so a wrong count is only
    // recorded here. An empty log gives a blank Request, because front() on an empty vector is
    // undefined.
    auto all = server_.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? LoopbackServer::Request{} : all.front();
  }

  LoopbackServer server_;
};

TEST_F(W3ClientTest, GetIsExactlyWhatThePeerSees) {
  server_.Serve("/path", LoopbackServer::Reply::Page(200, "the answer"));
  W3Client client;
  // No scheme is given, so HTTP is assumed and the path starts as "/". The Request below replaces
  // that path with its own, query included.
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  EXPECT_EQ(client.m_host, "127.0.0.1");
  EXPECT_EQ(client.m_port, server_.port());
  EXPECT_EQ(client.m_protocol, W3Client::ProtocolHttp);
  EXPECT_EQ(client.m_path, "/");
  ASSERT_TRUE(client.Request("/path?query=1&x=y", W3Client::RequestGetKind));
  EXPECT_EQ(client.m_path, "/path?query=1&x=y");
  EXPECT_EQ(ReadAnswer(client), "the answer");
  client.Close();

  auto req = Only();
  EXPECT_EQ(req.method + " " + req.target + " " + req.version, "GET /path?query=1&x=y HTTP/1.0");
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Host", server_.hostPort()},
      {"Accept", "*/*"},
      {"User-Agent", "Mozilla/4.0 (compatible; )"},
  };
  // Comparing the whole list fixes the order of the headers as well as their values, and a header
  // too many fails the test.
  EXPECT_EQ(req.headers, expected);
  EXPECT_EQ(req.body, "");
}

TEST_F(W3ClientTest, ConnectSplitsTheUrl) {
  // One url and the parts it must be split into, both as the client stores them and as they reach
  // the WinInet connection.
  struct Case {
    std::string url;
    std::wstring host;
    int port;
    DWORD service;
    DWORD flags;
    const wchar_t* user;  // nullptr: none given
    const wchar_t* password;
    std::string path;
    int protocol;
  };
  const Case cases[] = {
      {"somehost", L"somehost", 80, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/", 1},
      {"somehost:8080", L"somehost", 8080, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/", 1},
      {"https://secure.host", L"secure.host", 443, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/",
       2},
      {"HTTP://h:81/a/b?c=d", L"h", 81, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/a/b?c=d", 1},
      {"ftp://user:pw@127.0.0.1/dir/file", L"127.0.0.1", 21, INTERNET_SERVICE_FTP,
       INTERNET_FLAG_PASSIVE, L"user", L"pw", "/dir/file", 0},
      {"http://onlyuser@h/", L"h", 80, INTERNET_SERVICE_HTTP, 0, L"onlyuser", nullptr, "/", 1},
      // An at sign or colon in the path is part of the path.
      {"h/p@q:r", L"h", 80, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/p@q:r", 1},
      // A colon without a number: the protocol's own port.
      {"h:", L"h", 80, INTERNET_SERVICE_HTTP, 0, nullptr, nullptr, "/", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    W3Client client;
    ASSERT_EQ(ConnectThrow(client, c.url), "");
    ostrel_platform::WinInetConnectRecord rec;
    // Read before Close, while the connection handle still exists.
    ASSERT_TRUE(ostrel_platform::WinInetConnectInfo(client.m_hConnection, &rec));
    EXPECT_EQ(rec.serverName, c.host);
    EXPECT_EQ(rec.port, c.port);
    EXPECT_EQ(rec.service, c.service);
    EXPECT_EQ(rec.flags, c.flags);
    EXPECT_EQ(rec.hasUser, c.user != nullptr);
    EXPECT_EQ(rec.userName, c.user ? c.user : L"");
    EXPECT_EQ(rec.hasPassword, c.password != nullptr);
    EXPECT_EQ(rec.password, c.password ? c.password : L"");
    EXPECT_EQ(client.m_port, c.port);
    EXPECT_EQ(client.m_path, c.path);
    EXPECT_EQ(client.m_protocol, c.protocol);
    client.Close();
  }
}

TEST_F(W3ClientTest, ConnectRefusesWhatItCannotHold) {
  const std::string host1023(1023, 'h');
  const std::string host1024(1024, 'h');
  struct Case {
    std::string url;
    const char* thrown;
  };
  // Host and path may each hold 1023 bytes, and 1024 is refused. The slash counts: "host/" with
  // 1022 letters makes a path of 1023, with 1023 letters one of 1024. Ports above 65535 are
  // refused, even when the digits would overflow an integer.
  const Case cases[] = {
      {"gopher://host/", "connect failed..."},
      {"host:65536", "connect failed..."},
      {"host:99999999999999999999", "connect failed..."},
      {host1024, "connect failed..."},
      {"http://" + std::string(1024, 'u') + ":p@host/", "connect failed..."},
      {"host/" + std::string(1023, 'p'), "connect failed..."},  // path of 1024 bytes
      {host1023, ""},
      {"host/" + std::string(1022, 'p'), ""},
  };
  // A count from before the loop, so the test doesn't depend on handles that were already open.
  const size_t before = ostrel_platform::WinInetOpenHandleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 40) + " (" + std::to_string(c.url.size()) + ")");
    W3Client client;
    EXPECT_EQ(ConnectThrow(client, c.url), c.thrown);
    // The connection handle must exist exactly when nothing was thrown.
    EXPECT_EQ(client.m_hConnection != nullptr, *c.thrown == '\0');
    client.Close();
    // Close must also clear the open handle after a Connect that failed partway.
    EXPECT_EQ(client.m_hOpen, nullptr);
  }
  EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before);
}

TEST_F(W3ClientTest, FtpConnectsButRequestsFailCleanly) {
  W3Client client;
  // Connect accepts ftp, but no request can be made on it. The refusal leaves no request handle,
  // and a later Response gives 0 and doesn't throw.
  ASSERT_TRUE(client.Connect("ftp://user:pw@127.0.0.1/"));
  EXPECT_FALSE(client.Request("/file", W3Client::RequestGetKind));
  EXPECT_EQ(client.m_hRequest, nullptr);
  char buffer[W3Client::kResponseChunk];
  EXPECT_EQ(client.Response(buffer), 0);
  client.Close();
}

TEST_F(W3ClientTest, RedirectsFollowOnlyForGetWithAllowRedirect) {
  server_.Serve("/from", LoopbackServer::Reply::Redirect(302, "/to"));
  server_.Serve("/to", LoopbackServer::Reply::Page(200, "followed"));
  struct Case {
    int kind;
    bool allowRedirect;
    DWORD flags;
    const char* answer;
    size_t requests;
  };
  // For a GET, turning allowRedirect off adds 0x00200000 to the flags and the redirect page itself
  // is the answer. A followed redirect counts as two requests, "/from" and "/to". Both POST rows
  // are equal because the setting has no effect there.
  const Case cases[] = {
      {W3Client::RequestGetKind, true, 0x04000000, "followed", 2},
      {W3Client::RequestGetKind, false, 0x04200000, "<html><body>Moved</body></html>", 1},
      // A POST is never redirected and never carries the flag; the redirect
      // page is its answer.
      {W3Client::RequestPostKind, true, 0x04400040, "<html><body>Moved</body></html>", 1},
      {W3Client::RequestPostKind, false, 0x04400040, "<html><body>Moved</body></html>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.allowRedirect);
    // The server is shared by all cases, so its log has to be emptied before requests are counted.
    server_.clearRequests();
    W3Client client;
    client.allowRedirect = c.allowRedirect;
    ASSERT_TRUE(client.Connect(server_.hostPort()));
    ASSERT_TRUE(client.Request("/from", c.kind));
    ostrel_platform::WinInetRequestRecord rec;
    // Taken before the answer is read, while the request handle is known to be open.
    ASSERT_TRUE(ostrel_platform::WinInetRequestInfo(client.m_hRequest, &rec));
    EXPECT_EQ(rec.flags, c.flags);
    EXPECT_EQ(rec.version, L"HTTP/1.0");
    EXPECT_EQ(rec.acceptTypes, std::vector<std::wstring>{L"*/*"});
    EXPECT_FALSE(rec.hasReferrer);
    EXPECT_EQ(ReadAnswer(client), c.answer);
    EXPECT_EQ(server_.requestCount(), c.requests);
    client.Close();
  }
}

TEST_F(W3ClientTest, PostBodies) {
  server_.Serve("/post", LoopbackServer::Reply::Page(200, "posted"));
  struct Case {
    std::string raw;
    std::vector<W3Client::PostArgument> arguments;
    std::string body;
  };
  // In a form of this kind the file argument sends its path as text, not the file's content.
  const Case cases[] = {
      {"", {}, ""},
      {"a=1&b=%E4", {}, "a=1&b=%E4"},
      // Without raw data the arguments are sent, joined and not encoded.
      {"", {{"n1", "v 1", false}, {"n2", "", false}, {"f", "/x/y.txt", true}},
       "n1=v 1&n2=&f=/x/y.txt"},
      // Raw data wins over arguments.
      {"raw", {{"n", "v", false}}, "raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_.clearRequests();
    W3Client client;
    ASSERT_TRUE(client.Connect(server_.hostPort()));
    client.rawPostData = c.raw;
    client.m_arguments = c.arguments;  // Connect empties the list: set it after
    // The length is known before anything is sent and must match the later Content-Length. The
    // joined arguments "n1=v 1&n2=&f=/x/y.txt" count 21 bytes.
    EXPECT_EQ(client.GetPostDataLength(), c.body.size());
    ASSERT_TRUE(client.Request("/post", W3Client::RequestPostKind));
    EXPECT_EQ(ReadAnswer(client), "posted");
    client.Close();

    auto req = Only();
    EXPECT_EQ(req.method + " " + req.target + " " + req.version, "POST /post HTTP/1.0");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Host", server_.hostPort()},
        {"Accept", "*/*"},
        {"User-Agent", "Mozilla/4.0 (compatible; )"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Content-Length", std::to_string(c.body.size())},
    };
    // An empty body still sends both content headers, with a length of 0.
    EXPECT_EQ(req.headers, expected);
    EXPECT_EQ(req.body, c.body);
  }
}

TEST_F(W3ClientTest, RedirectedPostStillReadsItsAnswer) {
  LoopbackServer::Reply reply = LoopbackServer::Reply::Redirect(302, "/elsewhere");
  reply.body = "redirect page";
  server_.Serve("/post", reply);
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  client.rawPostData = "k=v";
  ASSERT_TRUE(client.Request("/post", W3Client::RequestPostKind));
  // Request returned true although WinInet reported this error, so the error doesn't count as a
  // failure for a POST. It is checked right after Request, since later calls may overwrite the
  // last error.
  EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION);
  EXPECT_EQ(ReadAnswer(client), "redirect page");
  // Exactly one request arrived, so the POST was not repeated at "/elsewhere".
  EXPECT_EQ(Only().body, "k=v");
  client.Close();
}

TEST_F(W3ClientTest, ErrorPageIsTheAnswer) {
  server_.Serve("/gone", LoopbackServer::Reply::Page(404, "not here"));
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  // A 404 status doesn't make Request fail. The caller gets the error page as an ordinary answer.
  ASSERT_TRUE(client.Request("/gone", W3Client::RequestGetKind));
  EXPECT_EQ(ReadAnswer(client), "not here");
  client.Close();
}

TEST_F(W3ClientTest, AnswerComesInPiecesOfAtMost1024) {
  struct Case {
    size_t size;
    std::vector<int> pieces;
  };
  // A full piece of 1024 doesn't mean that more follows: a body of exactly 1024 bytes needs a
  // second read to find the end. A body of 3000 comes as 1024, 1024 and 952.
  const Case cases[] = {
      {0, {0}},
      {1023, {1023, 0}},
      {1024, {1024, 0}},
      {1025, {1024, 1, 0}},
      {3000, {1024, 1024, 952, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string body(c.size, '\0');
    // The pattern repeats every 251 bytes, which doesn't divide 1024, so pieces that were swapped
    // or repeated would change the text. It also puts zero bytes into the body.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
    server_.Serve("/body", LoopbackServer::Reply::Page(200, body));
    W3Client client;
    ASSERT_TRUE(client.Connect(server_.hostPort()));
    ASSERT_TRUE(client.Request("/body", W3Client::RequestGetKind));
    std::vector<int> pieces;
    EXPECT_EQ(ReadAnswer(client, &pieces), body);
    EXPECT_EQ(pieces, c.pieces);
    client.Close();
  }
}

TEST_F(W3ClientTest, ServerClosingMidBodyGivesTheBytesThenZero) {
  // The page has 4000 bytes but the connection ends after 1500, which arrive as 1024 and 476
  // before the 0.
  LoopbackServer::Reply reply = LoopbackServer::Reply::CutShort(std::string(4000, 'm'), 1500);
  server_.Serve("/cut", reply);
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  ASSERT_TRUE(client.Request("/cut", W3Client::RequestGetKind));
  std::vector<int> pieces;
  EXPECT_EQ(ReadAnswer(client, &pieces), std::string(1500, 'm'));
  EXPECT_EQ(pieces, (std::vector<int>{1024, 476, 0}));
  // The failed read closed the request; the rest stays for Close.
  EXPECT_EQ(client.m_hRequest, nullptr);
  EXPECT_NE(client.m_hConnection, nullptr);
  client.Close();
}

TEST_F(W3ClientTest, StalledServerEndsWithinTheReceiveTimeout) {
  // Set before the client exists, so that the timeout holds for everything it opens.
  ScopedSetting timeout(L"WinInet.ReceiveTimeoutMs", L"300");
  LoopbackServer::Reply reply = LoopbackServer::Reply::Stalled(std::string(2000, 's'), 100);
  server_.Serve("/stall", reply);
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  // The clock starts before Request, so a wait there counts as well as one while reading. The
  // limit of 3 seconds is ten times the timeout, which leaves room for a slow machine.
  const auto start = Clock::now();
  ASSERT_TRUE(client.Request("/stall", W3Client::RequestGetKind));
  // The 100 bytes that came before the stall are kept, and the timeout then looks like a normal
  // end.
  EXPECT_EQ(ReadAnswer(client), std::string(100, 's'));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  client.Close();
}

TEST_F(W3ClientTest, FailuresInsideRequestAndResponseAreCaught) {
  W3Client client;
  // Not connected.
  EXPECT_FALSE(client.Request("/x", W3Client::RequestGetKind));
  char buffer[W3Client::kResponseChunk];
  EXPECT_EQ(client.Response(buffer), 0);
  // The virtual operations throw the texts themselves.
  try {
    // Request and Response turn a thrown text into false or 0. Calling RequestGet directly lets
    // the text through, so code that uses it has to catch for itself.
    client.RequestGet("/x", nullptr);
    ADD_FAILURE() << "no throw";
  } catch (const char* text) {
    EXPECT_STREQ(text, "handle not opened...");
  }
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  // With a connection in place the kind 3 must still be refused, and no request handle may stay
  // behind.
  EXPECT_FALSE(client.Request("/x", 3));
  EXPECT_EQ(client.m_hRequest, nullptr);
  // A request that cannot reach anyone.
  W3Client nowhere;
  // Connect succeeds with nobody listening, as it doesn't reach out to the peer; the failure shows
  // only in Request. The case relies on port 1 being unused on this machine.
  ASSERT_TRUE(nowhere.Connect("127.0.0.1:1"));
  EXPECT_FALSE(nowhere.Request("/x", W3Client::RequestGetKind));
  EXPECT_EQ(nowhere.m_hRequest, nullptr);
  EXPECT_EQ(nowhere.Response(buffer), 0);
  nowhere.Close();
  client.Close();
}

TEST_F(W3ClientTest, CloseReleasesEveryHandleOnce) {
  server_.Serve("/c", LoopbackServer::Reply::Page(200, "c"));
  const size_t before = ostrel_platform::WinInetOpenHandleCount();
  {
    W3Client client;
    ASSERT_TRUE(client.Connect(server_.hostPort()));
    ASSERT_TRUE(client.Request("/c", W3Client::RequestGetKind));
    // Three handles: the open one, the connection and the request.
    EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before + 3);
    ASSERT_TRUE(client.Request("/c", W3Client::RequestGetKind));  // the first request is closed
    EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before + 3);
    client.Close();
    EXPECT_EQ(client.m_hRequest, nullptr);
    EXPECT_EQ(client.m_hConnection, nullptr);
    EXPECT_EQ(client.m_hOpen, nullptr);
    EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before);
    // A second Close finds null handles and must be harmless; the count at the end of the test
    // would show a double release.
    client.Close();
  }
  {
    W3Client forgotten;  // the destructor closes what its user left open
    ASSERT_TRUE(forgotten.Connect(server_.hostPort()));
    ASSERT_TRUE(forgotten.Connect(server_.hostPort()));  // a second connect strands nothing
    // Two handles, the open one and the connection, since no request was made. The first pair was
    // released by the second Connect.
    EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before + 2);
  }
  EXPECT_EQ(ostrel_platform::WinInetOpenHandleCount(), before);
}

// The cookies are set in list order, and the peer sees them in that order,
// whatever their names (a sorting cookie engine puts longer names first).
TEST_F(W3ClientTest, CookiesGoToTheCookieUrlInListOrder) {
  server_.Serve("/dir/page", LoopbackServer::Reply::Page(200, ""));
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  // Neither alphabetical nor by length, so an engine that sorts would give a different header.
  client.m_cookies = {{"b", "two"}, {"longname", "1"}, {"a", "3"}};
  ASSERT_TRUE(client.Request("/dir/page?x=1", W3Client::RequestGetKind));
  ReadAnswer(client);
  client.Close();
  // Checked before the redirect part below, which adds a further request to this server's log
  // while Only expects exactly one.
  EXPECT_EQ(Only().header("Cookie"), "b=two; longname=1; a=3");

  wchar_t buf[64];
  // Goes in as the buffer's size in characters and is overwritten with the result's size.
  DWORD size = 64;
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(server_.port()) + L"/dir/page";
  // A null name asks for all cookies of the address. They are found under the path without "?x=1",
  // so the query isn't part of the cookie address.
  ASSERT_TRUE(InternetGetCookieW(url.c_str(), nullptr, buf, &size));
  EXPECT_EQ(std::wstring(buf), L"b=two; longname=1; a=3");

  // A redirect to another host (here another port) carries none of them.
  LoopbackServer other;
  other.Serve("/landing", LoopbackServer::Reply::Page(200, "landed"));
  server_.Serve("/dir/away", LoopbackServer::Reply::Redirect(302, other.url("/landing")));
  W3Client redirected;
  ASSERT_TRUE(redirected.Connect(server_.hostPort()));
  redirected.m_cookies = {{"b", "two"}};
  ASSERT_TRUE(redirected.Request("/dir/away", W3Client::RequestGetKind));
  EXPECT_EQ(ReadAnswer(redirected), "landed");
  redirected.Close();
  const auto landed = other.requests();
  // Must hold before landed[0] is used, and also proves that the redirect was followed.
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].headerCount("Cookie"), 0u);
}

TEST_F(W3ClientTest, MultipartFormCarriesEveryPart) {
  ostrel_test::TempDir dir;
  // The length is given because the content starts with a zero byte, which would end a plain C
  // string at once.
  ASSERT_TRUE(dir.write("up.bin", std::string("\x00\x01zz", 4)));
  server_.Serve("/upload", LoopbackServer::Reply::Page(200, "got it"));
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  client.m_arguments = {{"field", "value", false}, {"file", dir.file("up.bin"), true}};
  ASSERT_TRUE(client.Request("/upload", W3Client::RequestPostMultiPartsFormDataKind));
  EXPECT_EQ(ReadAnswer(client), "got it");
  client.Close();

  // In a multipart body each delimiter is "--" followed by the boundary. The header's boundary
  // already starts with two dashes, so the body shows four, and the last delimiter has two more at
  // its end.
  const std::string b = "----MULTI-PARTS-FORM-DATA-BOUNDARY";
  const std::string expected = b + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n" +
                               b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                               dir.file("up.bin") + "\"\r\n\r\n" + std::string("\x00\x01zz", 4) +
                               "\r\n" + b + "--\r\n";
  auto req = Only();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.body, expected);
  EXPECT_EQ(req.header("Content-Type"), "multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY");
  // The length covers the whole body, with delimiters, part headers and file bytes, and not just
  // the values.
  EXPECT_EQ(req.header("Content-Length"), std::to_string(expected.size()));
  EXPECT_EQ(req.headerCount("Accept"), 1u);

  // A file that cannot be read fails the request.
  W3Client missing;
  ASSERT_TRUE(missing.Connect(server_.hostPort()));
  missing.m_arguments = {{"file", dir.file("absent.bin"), true}};
  EXPECT_FALSE(missing.Request("/upload", W3Client::RequestPostMultiPartsFormDataKind));
  missing.Close();
}

TEST_F(W3ClientTest, NarrowTextReachesTheWireUnchanged) {
  // Bytes of code page 936 ("\xD6\xD0" is one character there) go out as the
  // same bytes, escaped.
  ScopedSetting cp(L"Code.AnsiCodePage", L"936");
  server_.Serve("/s", LoopbackServer::Reply::Page(200, ""));
  W3Client client;
  ASSERT_TRUE(client.Connect(server_.hostPort()));
  // If the text were turned into UTF-8 on its way, the same character would arrive as "%E4%B8%AD".
  ASSERT_TRUE(client.Request("/s?k=\xD6\xD0", W3Client::RequestGetKind));
  ReadAnswer(client);
  client.Close();
  EXPECT_EQ(Only().target, "/s?k=%D6%D0");
}

// HTTPS adds the secure flag to both verbs; the request is opened with it
// even though this plain service cannot complete the handshake.
TEST_F(W3ClientTest, HttpsOpensRequestsWithTheSecureFlag) {
  // The handshake gets no answer; don't wait long for it.
  ScopedSetting connect(L"WinInet.ConnectTimeoutMs", L"200");
  ScopedSetting total(L"WinInet.TotalTimeoutMs", L"500");
  struct Case {
    int kind;
    bool allowRedirect;
    DWORD flags;
  };
  // Each value is the plain HTTP one plus 0x00800000: 0x04000000 becomes 0x04800000, and the
  // POST's 0x04400040 becomes 0x04C00040.
  const Case cases[] = {
      {W3Client::RequestGetKind, true, 0x04800000},
      {W3Client::RequestGetKind, false, 0x04A00000},
      {W3Client::RequestPostKind, false, 0x04C00040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.allowRedirect);
    W3Client client;
    client.allowRedirect = c.allowRedirect;
    // Succeeds because the handshake isn't attempted until a request is sent.
    ASSERT_TRUE(client.Connect("https://" + server_.hostPort()));
    EXPECT_EQ(client.m_protocol, W3Client::ProtocolHttps);
    EXPECT_FALSE(client.Request("/secure", c.kind));
    ostrel_platform::WinInetRequestRecord rec;
    // The failed Request leaves no handle to ask, so the flags come from the record of the request
    // opened last.
    ASSERT_TRUE(ostrel_platform::WinInetLastOpenRequest(&rec));
    EXPECT_EQ(rec.flags, c.flags);
    client.Close();
  }
}

}  // namespace
