/*
 * Runs CNetOperation and NetOperation2 against a LoopbackServer that gives scripted replies, some
 * cut off, stalled or sent in drips, and records the requests it gets. The tests check how a call
 * reports failure (an empty result, 0, false or a nonzero code), that partial data is not passed
 * off as a success, and that a call ends in time. ScopedSetting shortens the limits to about a
 * second, and the time bounds lie above that but below the server's own delays. The last two tests
 * work on text alone and need no server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "common/CNetOperation.h"
#include "common/NetOperation2.h"
#include "support/LoopbackServer.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"

using ostrel_test::ScopedSetting;
using ostrel_test::LoopbackServer;
using Reply = LoopbackServer::Reply;
using Fault = LoopbackServer::Fault;

namespace {

// The reply claims status 200 whatever the fault, so the status alone would look like a success.
// The 10 s stallLimit lies above the 5 s bounds of the timing checks, so a call that waited it out
// would fail them.
Reply Faulty(Fault fault, std::string body, size_t after) {
  Reply r = Reply::Page(200, std::move(body));
  r.fault = fault;
  r.faultAfter = after;
  r.stallLimit = std::chrono::milliseconds(10000);
  return r;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(NetGet, BodyWhateverTheStatusEmptyOnTransportFailure) {
  LoopbackServer server;
  server.Serve("/missing", Reply::Page(404, "<html>not here</html>"));
  server.Serve("/cut", Faulty(Fault::CloseMidBody, std::string(1000, 'a'), 100));
  server.Serve("/post", [](const LoopbackServer::Request& r) { return Reply::Page(200, "got:" + r.body); });
  EXPECT_EQ(CNetOperation::Get(server.url("/missing")), "<html>not here</html>");
  EXPECT_EQ(CNetOperation::Get(server.url("/cut")), "");
  // The posted body is three bytes with a NUL inside. The expected 7 bytes are "got:" plus those
  // three, so neither direction may stop at the NUL.
  EXPECT_EQ(CNetOperation::Post(server.url("/post"), std::string("a\0b", 3)), std::string("got:a\0b", 7));
  {
    ScopedSetting cap(L"Net.MaxBodyBytes", L"10");
    server.Serve("/big", Reply::Page(200, std::string(11, 'b')));
    EXPECT_EQ(CNetOperation::Get(server.url("/big")), "");
  }
}

TEST(NetGet, RedirectsFollowedOnlyWithTheFlagAndOnlyToHttp) {
  LoopbackServer server;
  server.Serve("/r", Reply::Redirect(302, "/target"));
  server.Serve("/target", Reply::Page(200, "final"));
  server.Serve("/tofile", Reply::Redirect(302, "file:///etc/passwd"));
  EXPECT_EQ(CNetOperation::Get(server.url("/r"), true), "final");
  EXPECT_NE(CNetOperation::Get(server.url("/r"), false), "final");
  // The flag allows redirects, but not out of HTTP: a Location with the file scheme gives an empty
  // result, and so does asking for such an address directly.
  EXPECT_EQ(CNetOperation::Get(server.url("/tofile"), true), "");
  EXPECT_EQ(CNetOperation::Get("file:///etc/passwd"), "");
}

TEST(NetGet, LocationWithoutFollowing) {
  LoopbackServer server;
  server.Serve("/jump", Reply::Redirect(302, "http://example.invalid/final?a=1"));
  server.Serve("/page", Reply::Page(200, "no redirect"));
  EXPECT_EQ(CNetOperation::GetLocation(server.url("/jump"), true), "http://example.invalid/final?a=1");
  EXPECT_EQ(server.requestCount(), 1u);  // the target was never asked
  EXPECT_EQ(CNetOperation::GetLocation(server.url("/page"), false), "");
}

TEST(NetGet, HeadersOfTheFinalAnswerAnyCase) {
  LoopbackServer server;
  server.Serve("/r", Reply::Redirect(301, "/zip"));
  Reply zip = Reply::Page(200, "PK");
  zip.headers = {{"Content-MD5", "ABCDEF"}, {"Content-Type", "application/zip"}};
  server.Serve("/zip", zip);
  HeaderMap h = CNetOperation::GetResponseInfos(server.url("/r"), true);
  EXPECT_EQ(h["content-md5"], "ABCDEF");
  EXPECT_EQ(h.count("Location"), 0u);  // the redirect's headers are not mixed in
  std::string type;
  EXPECT_EQ(CNetOperation::GetContentLengthAndType(server.url("/zip"), type, false), 2);
  EXPECT_EQ(type, "application/zip");
  EXPECT_EQ(CNetOperation::GetContentLengthAndType(server.url("/nothing"), type, false), 0);
}

TEST(NetGet, StalledServerEndsWithinTheTimeOut) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"1000");
  LoopbackServer server;
  server.Serve("/stall", Faulty(Fault::Stall, std::string(1000, 's'), 10));
  Reply silent = Reply::Page(200, "late");
  silent.delay = std::chrono::milliseconds(10000);  // connected, but no answer at all
  server.Serve("/silent", silent);
  // Two kinds of silence: /stall sends 10 bytes of the body and stops, /silent sends nothing for
  // 10 s. The 1 s stall limit must end both.
  for (const char* path : {"/stall", "/silent"}) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(CNetOperation::Get(server.url(path)), "") << path;
    EXPECT_LT(SecondsSince(t0), 5.0) << path;
  }
}

// libcurl refuses a raw blank; every byte an address cannot carry goes as
// %XX, what is already escaped stays, and "#" still starts the fragment.
TEST(NetGet, AddressBytesAreEscapedOnTheWire) {
  LoopbackServer server;
  struct Case {
    std::string pathAndQuery;
    std::string target;  // as the server received it
  } cases[] = {
      {"/tutorial a?model=iPhone 5s", "/tutorial%20a?model=iPhone%205s"},
      {"/x?name=\xE4\xB8\xAD\xE6\x96\x87&v=1", "/x?name=%E4%B8%AD%E6%96%87&v=1"},
      {"/x?c=\x7F\x01\tend", "/x?c=%7F%01%09end"},
      {"/x?kept=%41%2f+", "/x?kept=%41%2f+"},
      {"/x?a=1 2#frag ment", "/x?a=1%202"},
  };
  for (const Case& c : cases) {
    // Clearing the record makes the count and requests()[0] belong to this case. The reply is
    // ignored; what matters is the target as it reached the server.
    server.clearRequests();
    CNetOperation::Get(server.url(c.pathAndQuery));
    ASSERT_EQ(server.requestCount(), 1u) << c.pathAndQuery;
    EXPECT_EQ(server.requests()[0].target, c.target) << c.pathAndQuery;
  }
}

TEST(NetPost, LargeBodyWithoutExpect) {
  LoopbackServer server;
  server.Serve("/up", [](const LoopbackServer::Request& r) {
    return Reply::Page(200, std::to_string(r.body.size()));
  });
  // Just over 1 MiB (1052672 bytes), a size at which libcurl by default sends Expect: 100-continue
  // and holds the body back for a go-ahead. The header must be suppressed, or the upload would
  // pause with servers that do not answer it.
  const std::string body((1 << 20) + 4096, 'p');
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(CNetOperation::Post(server.url("/up"), body), std::to_string(body.size()));
  EXPECT_LT(SecondsSince(t0), 5.0);
  ASSERT_EQ(server.requestCount(), 1u);
  const auto req = server.requests()[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_FALSE(req.hasHeader("Expect"));
  EXPECT_EQ(req.body, body);
}

TEST(NetDownload, OnlyACompleteSuccessReplacesTheFile) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"1000");
  LoopbackServer server;
  const std::string body(5000, 'n');
  server.Serve("/cut", Faulty(Fault::CloseMidBody, body, 1000));
  server.Serve("/stall", Faulty(Fault::Stall, body, 1000));
  server.Serve("/404", Reply::Page(404, "missing"));
  server.Serve("/500", Reply::Page(500, "broken"));
  server.Serve("/ok", Reply::Page(200, body));
  ostrel_test::TempDir dir;
  for (const char* path : {"/cut", "/stall", "/404", "/500"}) {
    ASSERT_TRUE(dir.write("pic.png", "OLD"));
    EXPECT_FALSE(CNetOperation::DownloadFile(server.url(path), dir.file(L"pic.png"))) << path;
    EXPECT_EQ(dir.read("pic.png"), "OLD") << path;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.narrowPath()),
                            std::filesystem::directory_iterator()),
              1)
        << path << ": a temporary file was left";
  }
  EXPECT_TRUE(CNetOperation::DownloadFile(server.url("/ok"), dir.file(L"pic.png")));
  EXPECT_EQ(dir.read("pic.png"), body);
}

// Collects the body; can be told to stop.
class Collector : public IHttpInvoke {
 public:
  bool stopInWrite = false;
  bool stopInProgress = false;
  std::string body;
  // The block is size * count bytes and need not end in a NUL, hence the append with a length.
  // Returning false stops the transfer, after the block has been kept.
  bool Write(const char* data, size_t size, size_t count) override {
    body.append(data, size * count);
    return !stopInWrite;
  }
  // The sense is the reverse of Write: here true stops the transfer.
  bool Progress(double, double, double, double) override { return stopInProgress; }
};

TEST(NetStream, ZeroOnlyForACompleteSuccess) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"1000");
  LoopbackServer server;
  const std::string body(3000, 'z');
  server.Serve("/ok", Reply::Page(200, body));
  server.Serve("/r", Reply::Redirect(302, "/ok"));
  server.Serve("/404", Reply::Page(404, "missing"));
  server.Serve("/cut", Faulty(Fault::CloseMidBody, body, 100));
  server.Serve("/stall", Faulty(Fault::Stall, body, 100));
  // With 30000 ms asked for, it is the 1000 ms setting that has to end /stall within the 5 s
  // bound. The last two rows fail on a sound reply only because the callback stops it.
  struct Case {
    const char* path;
    bool stopInWrite, stopInProgress;
    DWORD timeoutMs;
    bool ok;
  } cases[] = {
      {"/ok", false, false, 30000, true},    {"/r", false, false, 30000, true},
      {"/404", false, false, 30000, false},  {"/cut", false, false, 30000, false},
      {"/stall", false, false, 30000, false}, {"/stall", false, false, 300, false},
      {"/ok", true, false, 30000, false},    {"/ok", false, true, 30000, false},
  };
  for (const Case& c : cases) {
    Collector cb;
    cb.stopInWrite = c.stopInWrite;
    cb.stopInProgress = c.stopInProgress;
    auto t0 = std::chrono::steady_clock::now();
    int rc = NetOperation2::Get(server.url(c.path), c.timeoutMs, &cb);
    EXPECT_EQ(rc == 0, c.ok) << c.path << " rc=" << rc;
    EXPECT_LT(SecondsSince(t0), 5.0) << c.path;
    // On failure the collector may already hold part of the body, since blocks are handed over as
    // they arrive, so only a success is compared in full.
    if (c.ok) {
      EXPECT_EQ(cb.body, body) << c.path;
    }
    if (std::string(c.path) == "/404") {
      EXPECT_EQ(cb.body, "") << "an error page is not the body";
    }
  }
}

// The time-out is a stall limit: a body that keeps coming finishes however
// long it takes, one that stops fails.
TEST(NetStream, TimeOutIsAStallLimit) {
  LoopbackServer server;
  std::string body;
  for (int i = 0; i < 20; ++i) body += "piece-" + std::to_string(100 + i) + ";";
  // For Trickle the third argument is the size of a piece: 20 pieces of 10 bytes, one every 50 ms.
  // Each gap is well under the 300 ms time-out, while the whole, at least 19 gaps or 950 ms, is
  // far over it. That is why the check below can expect 0.9 s.
  Reply trickle = Faulty(Fault::Trickle, body, body.size() / 20);
  trickle.trickleEvery = std::chrono::milliseconds(50);  // about 1 s in all
  server.Serve("/trickle", trickle);
  server.Serve("/stall", Faulty(Fault::Stall, body, 10));
  Collector cb;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(NetOperation2::Get(server.url("/trickle"), 300, &cb), 0);
  EXPECT_GE(SecondsSince(t0), 0.9);
  EXPECT_EQ(cb.body, body);

  Collector stalled;
  t0 = std::chrono::steady_clock::now();
  EXPECT_NE(NetOperation2::Get(server.url("/stall"), 300, &stalled), 0);
  EXPECT_LT(SecondsSince(t0), 5.0);
}

// A server that drips one byte every 100 ms never stalls; the whole-transfer
// limit ends every call on it, whether the body or the head drips.
TEST(NetTransferLimit, DrippingServerEndsEveryCallWithinTheLimit) {
  // The stall limit is raised to 20 s, beyond the 4 s bound below, so that the 1 s transfer limit
  // has to be what ends these calls.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"20000");
  ScopedSetting limit(L"Net.TransferLimitMs", L"1000");
  const auto every = std::chrono::milliseconds(100);
  LoopbackServer server;
  const std::string body(300, 'd');  // 30 s of body
  server.Serve("/body", Reply::Dripping(200, body, every));
  // Heads of about 300 bytes: 30 s each.
  const std::pair<std::string, std::string> pad{"X-Pad", std::string(250, 'p')};
  // The calls on /jump and /zip want the answer's headers, so here the head itself drips, and
  // X-Pad makes it too long to be complete within the limit.
  Reply jump = Reply::Dripping(302, "", every, /*head=*/true);
  jump.location = "http://example.invalid/next";
  jump.headers = {pad};
  server.Serve("/jump", jump);
  Reply zip = Reply::Dripping(200, "PK", every, /*head=*/true);
  zip.headers = {pad, {"Content-MD5", "ABCDEF"}, {"Content-Type", "application/zip"}};
  server.Serve("/zip", zip);

  ostrel_test::TempDir dir;
  const std::wstring target = dir.file(L"drip.bin");
  struct Case {
    const char* name;
    std::function<bool()> failed;  // the call's failure answer
  };
  // Each entry turns a call's own way of reporting failure into true, so that one loop can time
  // them all. The lambdas capture by reference and run while the server and the folder are still
  // alive.
  const Case cases[] = {
      {"Get", [&] { return CNetOperation::Get(server.url("/body")).empty(); }},
      {"Post", [&] { return CNetOperation::Post(server.url("/body"), "a=1").empty(); }},
      {"DownloadFile",
       [&] {
         // Nothing is left behind, not even the temporary file.
         return !CNetOperation::DownloadFile(server.url("/body"), target) &&
                std::filesystem::is_empty(dir.narrowPath());
       }},
      {"NetOperation2::Get",
       [&] {
         Collector cb;
         return NetOperation2::Get(server.url("/body"), 30000, &cb) != 0 &&
                cb.body.size() < body.size();
       }},
      {"GetLocation", [&] { return CNetOperation::GetLocation(server.url("/jump"), true).empty(); }},
      {"GetResponseInfos",
       [&] { return CNetOperation::GetResponseInfos(server.url("/zip"), true).empty(); }},
      {"GetContentLengthAndType",
       [&] {
         std::string type;
         return CNetOperation::GetContentLengthAndType(server.url("/zip"), type, true) == 0 &&
                type.empty();
       }},
  };
  for (const Case& c : cases) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.failed()) << c.name;
    EXPECT_LT(SecondsSince(t0), 4.0) << c.name;
  }
}

TEST(NetText, UrlEncodingTables) {
  // Letters and digits pass through, a blank becomes "+", and the other bytes here, even "-" and
  // "~", become %XX in upper-case hex. Each pair is also decoded back, so the table must hold in
  // both directions.
  struct { std::string in, out; } enc[] = {
      {"abcXYZ019", "abcXYZ019"}, {"a b", "a+b"}, {"-_.~*", "%2D%5F%2E%7E%2A"},
      {"a=1&b=/", "a%3D1%26b%3D%2F"}, {"\xE4\xB8\xAD", "%E4%B8%AD"}, {std::string("\0", 1), "%00"}};
  for (const auto& c : enc) {
    EXPECT_EQ(CNetOperation::URLEncode(c.in), c.out) << c.in;
    EXPECT_EQ(CNetOperation::URLDecode(c.out), c.in) << c.out;
  }
  EXPECT_EQ(CNetOperation::URLEncode(std::wstring(L"\u4E2D \u6587")), "%E4%B8%AD+%E6%96%87");
  // A percent sign without two hex digits after it is kept as text, so damaged input is neither
  // cut nor refused.
  EXPECT_EQ(CNetOperation::URLDecode("100%"), "100%");
  EXPECT_EQ(CNetOperation::URLDecode("%zz%4"), "%zz%4");

  // Each %uXXXX is one UTF-16 unit, so a pair is joined: D83D and DE00 give 0x10000 + 0x3D * 0x400
  // + 0x200 = 0x1F600. Half a pair, or a cut-off UTF-8 sequence such as %E4%B8, becomes one
  // U+FFFD, while an escape with too few digits stays as it is.
  struct { std::wstring in, out; } dec[] = {
      {L"%u4E2D%u6587", L"\u4E2D\u6587"},
      {L"%E4%B8%AD+x", L"\u4E2D x"},
      {L"%uD83D%uDE00", L"\U0001F600"},
      {L"%uD83Dx", L"\uFFFDx"},
      {L"%uDE00", L"\uFFFD"},
      {L"%u12", L"%u12"},
      {L"%E4%B8", L"\uFFFD"},
      {L"\u4E2D%41", L"\u4E2DA"},
  };
  for (const auto& c : dec) EXPECT_EQ(CNetOperation::UnicodeURLDecode(c.in), c.out);
}

TEST(NetText, UrlParts) {
  // ParseUrl keeps the user name and port in host, puts "/" before a query that follows the host
  // directly, and fails when the host is empty. GetUrlHost goes further and drops the user name,
  // the port and the brackets of an IPv6 address.
  std::string host, path;
  EXPECT_TRUE(CNetOperation::ParseUrl("http://user@h.invalid:8080/a/b?x=1", host, path));
  EXPECT_EQ(host, "user@h.invalid:8080");
  EXPECT_EQ(path, "/a/b?x=1");
  EXPECT_TRUE(CNetOperation::ParseUrl("https://h.invalid?x=1", host, path));
  EXPECT_EQ(host, "h.invalid");
  EXPECT_EQ(path, "/?x=1");
  EXPECT_FALSE(CNetOperation::ParseUrl("http:///path", host, path));
  EXPECT_EQ(CNetOperation::GetUrlHost("http://user@h.invalid:8080/a"), "h.invalid");
  EXPECT_EQ(CNetOperation::GetUrlHost("http://[::1]:80/"), "::1");
  EXPECT_EQ(CNetOperation::GetUrlHost(""), "");
}

}  // namespace
