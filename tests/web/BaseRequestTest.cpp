// Binary-answer requests end to end: Execute over a recording transport, and
// Execute over W3CHttp against the loopback service, with answers of sizes
// around the client's 1024-byte read piece.
#include "web/BaseRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"
#include "web/W3CHttp.h"
#include "web/W3Client.h"
#include "web/W3ReadAll.h"
#include "win32/Settings.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::NetStreamWriter;
using VxNetResponse::BaseRequest;
using VxNetResponse::CNetStreamExport;
using VxNetResponse::W3CHttp;

// The defaulted comparison lets a test compare whole lists of records with EXPECT_EQ.
struct Rec {
  int32_t id;
  std::string name;
  bool operator==(const Rec&) const = default;
};

// A request of the usual shape: status, then one structure holding a list.
class ItemsRequest : public BaseRequest {
 public:
  ItemsRequest(VxNetResponse::IHttpInterface* t, std::string u, bool post, std::string p)
      : BaseRequest(t) {
    url = std::move(u);
    isPost = post;
    params = std::move(p);
  }

  // Reads what ItemsAnswer writes. The count goes up before anything is read, so parses == 0 in a
  // test proves that Execute turned the answer down without calling Parse. A status of zero or
  // less, or a missing structure, ends the parse with no items.
  bool Parse(CNetStreamExport* s) override {
    ++parses;
    if (s->ReadInt() <= 0 || !s->BeginStruct()) return false;
    // The callback reads only the two fields. Each record also has a structure length of its own
    // on the wire, which is not read here.
    items = s->ReadList<Rec>([](CNetStreamExport& r) {
      Rec rec;
      rec.id = r.ReadInt();
      rec.name = r.ReadPrefixedString();
      return rec;
    });
    s->EndStruct();
    return true;
  }

  int parses = 0;
  std::vector<Rec> items;
};

// The plain base, to run its own Parse.
class PlainRequest : public BaseRequest {
 public:
  using BaseRequest::BaseRequest;
};

// The fixed part is 28 bytes: a 16-byte header, status, structure length and count. Each record
// adds 12 bytes plus its name.
std::string ItemsAnswer(const std::vector<Rec>& recs) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(recs.size()));
  for (const Rec& r : recs) w.BeginStruct().Int(r.id).String(r.name).EndStruct();
  w.EndStruct();
  return w.bytes();
}

// Three records whose middle name is sized so that the whole answer is
// exactly `total` bytes (total >= the answer with an empty middle name).
std::vector<Rec> RecordsForSize(size_t total) {
  std::vector<Rec> recs = {{1, "first"}, {2, ""}, {3, "last"}};
  const size_t base = ItemsAnswer(recs).size();
  // The answer with an empty middle name is 28 + 3 * 12 + 5 + 4 = 73 bytes, so a total of 1024
  // needs a name of 951.
  recs[1].name.assign(total - base, 'm');
  // Three characters replace three, so the size stays as computed.
  recs[1].name.replace(0, 3, "mid");
  return recs;
}

// The total length is the first four bytes. Only that field changes, so the answer keeps its size
// and disagrees with its own header.
std::string OneLessTotal(const std::string& answer) {
  return NetStreamWriter::LeInt32(static_cast<int32_t>(answer.size()) - 1) + answer.substr(4);
}

// A transport that records what it is asked and answers from a script.
class RecordingTransport : public VxNetResponse::IHttpInterface {
 public:
  // Address and parameters are logged with a space between them, so a test sees that they were
  // passed separately.
  std::string Get(const std::string& u, const std::string& p) override {
    calls.push_back("GET " + u + " " + p);
    return answer;
  }
  std::string Post(const std::string& u, const std::string& d) override {
    calls.push_back("POST " + u + " " + d);
    return answer;
  }
  std::string IntToString(int v) override { return std::to_string(v); }
  std::string URLEncode(const std::string& t) override { return t; }
  bool ParseUrl(const std::string&, std::string&, std::string&) override { return false; }

  std::string answer;
  std::vector<std::string> calls;
};

TEST(BaseRequestExecute, MethodsLengthCheckAndParse) {
  const std::string good = ItemsAnswer({{7, "seven"}});
  std::string shortByOne = good;
  shortByOne.pop_back();
  struct Row {
    const char* name;
    bool post;
    std::string answer;
    bool executed;
    int parses;
    size_t items;
  };
  // The good answer is 28 + 12 + 5 = 45 bytes. Cut short, it has 44 bytes but still names 45; with
  // the lowered total it has 45 but names 44. Both are refused before Parse. An empty answer has
  // no length to check and still reaches Parse.
  const Row rows[] = {
      {"GET, good answer", false, good, true, 1, 1},
      {"POST, good answer", true, good, true, 1, 1},
      {"empty answer parses as no records", false, "", true, 1, 0},
      {"answer cut short", false, shortByOne, false, 0, 0},
      {"total length one less than size", false, OneLessTotal(good), false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RecordingTransport t;
    t.answer = r.answer;
    ItemsRequest req(&t, "http://h/protocol/X", r.post, "&a=1&b=2");
    EXPECT_EQ(req.Execute(L""), r.executed);
    EXPECT_EQ(req.parses, r.parses);
    EXPECT_EQ(req.items.size(), r.items);
    // The raw answer is kept even when Execute refuses it.
    EXPECT_EQ(req.response, r.answer);
    ASSERT_EQ(t.calls.size(), 1u);
    EXPECT_EQ(t.calls[0], std::string(r.post ? "POST" : "GET") + " http://h/protocol/X &a=1&b=2");
    // The parameters travel beside the address, so Execute leaves url as it was.
    EXPECT_EQ(req.url, "http://h/protocol/X");
  }
}

TEST(BaseRequestExecute, BaseParseReadsNothingButExecuteSucceeds) {
  RecordingTransport t;
  t.answer = ItemsAnswer({{1, "x"}});
  PlainRequest req(&t);
  req.url = "http://h/p";
  EXPECT_TRUE(req.Execute(L"cuid"));
  CNetStreamExport r;
  // The base Parse returns false on a fresh stream, while Execute above returned true: a request
  // without its own Parse is not a failed one.
  EXPECT_FALSE(req.Parse(&r));
}

// Restores the settings a test changes.
class LoopbackTest : public ::testing::Test {
 protected:
  LoopbackServer server;

 private:
  ostrel_test::SettingsSnapshot settings_;  // put back before the server stops
};

// Every case at total sizes on both sides of one, two and several read
// pieces.
TEST_F(LoopbackTest, ExecuteAtBodySizesAcrossReadPieces) {
  // The last size, 5123, fills five pieces and leaves three bytes for a sixth.
  const size_t sizes[] = {1023, 1024, 1025, 2047, 2048, 2049, 5 * 1024 + 3};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::vector<Rec> recs = RecordsForSize(size);
    const std::string good = ItemsAnswer(recs);
    // Guards the arithmetic of RecordsForSize; a wrong size would quietly miss the piece
    // boundaries.
    ASSERT_EQ(good.size(), size);

    server.Serve("/protocol/Good", LoopbackServer::Reply::Page(200, good));
    const std::string wrongTotal = OneLessTotal(good);
    server.Serve("/protocol/WrongTotal", LoopbackServer::Reply::Page(200, wrongTotal));
    // The body ends one byte early. For size 1025 that is after exactly 1024 bytes, where the last
    // piece read is a full one.
    LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort(good, size - 1);
    server.Serve("/protocol/Cut", cut);

    for (bool post : {false, true}) {
      SCOPED_TRACE(post ? "POST" : "GET");
      W3CHttp http;
      ItemsRequest ok(&http, server.url("/protocol/Good"), post, "&k=v");
      EXPECT_TRUE(ok.Execute(L""));
      EXPECT_EQ(ok.items, recs);
      EXPECT_EQ(ok.response, good);

      ItemsRequest wrong(&http, server.url("/protocol/WrongTotal"), post, "&k=v");
      EXPECT_FALSE(wrong.Execute(L""));
      EXPECT_EQ(wrong.parses, 0);
      // All bytes arrived, so the refusal comes from the length header and not from the transfer.
      EXPECT_EQ(wrong.response.size(), size);

      ItemsRequest shortAnswer(&http, server.url("/protocol/Cut"), post, "&k=v");
      EXPECT_FALSE(shortAnswer.Execute(L""));
      EXPECT_EQ(shortAnswer.parses, 0);
    }
  }
}

TEST_F(LoopbackTest, GetQueryRuleAndPostBody) {
  server.Serve("/protocol/GetRankSofts", LoopbackServer::Reply::Page(200, "a"));
  server.Serve("/controller.ashx", LoopbackServer::Reply::Page(200, "b"));
  W3CHttp http;
  // Get adds "?" and then the parameters when the address has no query, giving
  // "?&platform=1&fw=9.0". When there is one already, the parameters are appended as they are.
  // Empty parameters still leave a bare "?".
  EXPECT_EQ(http.Get(server.url("/protocol/GetRankSofts"), "&platform=1&fw=9.0"), "a");
  EXPECT_EQ(http.Get(server.url("/controller.ashx?act=getranksofts"), "&platform=1"), "b");
  EXPECT_EQ(http.Get(server.url("/protocol/GetRankSofts"), ""), "a");
  // Post leaves the address alone and sends the parameters as the body, with "%20" unchanged.
  EXPECT_EQ(http.Post(server.url("/controller.ashx?act=x"), "&a=1&b=%20"), "b");
  // The scheme is not used: only the host text reaches the client.
  EXPECT_EQ(http.Get("https://" + server.hostPort() + "/protocol/GetRankSofts", "&s=1"), "a");

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/protocol/GetRankSofts?&platform=1&fw=9.0");
  EXPECT_EQ(reqs[1].target, "/controller.ashx?act=getranksofts&platform=1");
  EXPECT_EQ(reqs[2].target, "/protocol/GetRankSofts?");
  EXPECT_EQ(reqs[3].method, "POST");
  EXPECT_EQ(reqs[3].target, "/controller.ashx?act=x");
  EXPECT_EQ(reqs[3].body, "&a=1&b=%20");
  EXPECT_EQ(reqs[3].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[4].target, "/protocol/GetRankSofts?&s=1");
}

TEST_F(LoopbackTest, RedirectFlagReachesTheClient) {
  server.Serve("/from", LoopbackServer::Reply::Redirect(302, "/to"));
  server.Serve("/to", LoopbackServer::Reply::Page(200, "target"));
  W3CHttp follow(true);
  EXPECT_EQ(follow.Get(server.url("/from"), ""), "target");
  W3CHttp stay(false);
  const std::string page = stay.Get(server.url("/from"), "");
  // The redirect answer has a body of its own, which is what a client that does not follow gets
  // back.
  EXPECT_FALSE(page.empty());
  EXPECT_NE(page, "target");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  // The following client made two requests, /from and /to, so the third record is the other
  // client's only one.
  EXPECT_EQ(reqs[2].path, "/from");
}

TEST_F(LoopbackTest, NoRequestWithoutPathOrWithoutServer) {
  W3CHttp http;
  std::string host;
  std::string path;
  // There is no slash after the host, so ParseUrl refuses and Get sends nothing. The Post below
  // fails for want of a scheme. Both give an empty string and leave no record at the server.
  EXPECT_FALSE(http.ParseUrl("http://" + server.hostPort(), host, path));
  EXPECT_EQ(http.Get("http://" + server.hostPort(), "&a=1"), "");
  EXPECT_EQ(http.Post(server.hostPort() + "/x", "&a=1"), "");
  EXPECT_EQ(server.requestCount(), 0u);

  std::string closedHost;
  {
    // Borrows a free port and gives it up at the end of the block, so that the request below finds
    // no server there.
    LoopbackServer gone;
    closedHost = gone.hostPort();
  }
  EXPECT_EQ(http.Get("http://" + closedHost + "/protocol/X", "&a=1"), "");
}

// The cap is a whole number of read pieces, so a cut body would end exactly
// at it; the longer answer's header names the cap, so a cut copy of it would
// pass the length check.
TEST_F(LoopbackTest, AnswerOverTheCapFailsItsRequest) {
  constexpr size_t kCap = 4 * 1024;
  // Set before the clients are created; the fixture puts the old value back after the test.
  ostrel_platform::SetSetting(L"Net.MaxBinaryAnswerBytes", std::to_wstring(kCap));
  const std::vector<Rec> recs = RecordsForSize(kCap);
  const std::string exact = ItemsAnswer(recs);
  ASSERT_EQ(exact.size(), kCap);
  struct CapCase {
    const char* name;
    std::string body;
    bool passes;
  };
  // The bodies are 4096, 4196, 4097 and 5120 bytes long. The middle two still name 4096 in their
  // header, so only noticing the extra bytes can fail them. The last one names its true size and
  // is refused for its length alone.
  const CapCase cases[] = {
      {"exactly the cap", exact, true},
      {"header names the cap, 100 bytes more follow", exact + std::string(100, 'x'), false},
      {"header names the cap, one byte more follows", exact + "x", false},
      {"a piece more than the cap", ItemsAnswer(RecordsForSize(kCap + 1024)), false},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the previous round's answer on the same path.
    server.Serve("/answer", LoopbackServer::Reply::Page(200, c.body));
    for (bool post : {false, true}) {
      SCOPED_TRACE(post ? "POST" : "GET");
      W3CHttp http;
      ItemsRequest request(&http, server.url("/answer"), post, "");
      EXPECT_EQ(request.Execute(L""), c.passes);
      EXPECT_EQ(request.parses, c.passes ? 1 : 0);
      if (c.passes) {
        EXPECT_EQ(request.items, recs);
      }
    }

    // The helper on its own, as a direct client user calls it.
    W3Client client;
    ASSERT_TRUE(client.Connect(server.hostPort()));
    ASSERT_TRUE(client.Request("/answer", W3Client::RequestGetKind));
    // The cap is handed over as an argument here, so this part does not depend on the setting.
    const W3CappedRead read = W3ReadAllWithCap(client, kCap);
    client.Close();
    EXPECT_EQ(read.overCap, !c.passes);
    if (c.passes) {
      EXPECT_EQ(read.bytes, c.body);
    }
    // Holds for answers over the cap too: the helper never hands back more than it was allowed.
    EXPECT_LE(read.bytes.size(), kCap);
  }
}

// The connection closes where a whole answer of its own ends, so the length
// check alone would take the cut body for a complete one.
TEST_F(LoopbackTest, BodyCutShortFailsItsRequest) {
  const std::vector<Rec> recs = RecordsForSize(2 * 1024);
  const std::string whole = ItemsAnswer(recs);
  // The full body is 2048 + 300 = 2348 bytes, and the connection ends after 2048, the very length
  // named in the answer's header.
  auto reply = LoopbackServer::Reply::CutShort(whole + std::string(300, 'x'), whole.size());
  server.Serve("/answer", reply);
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    W3CHttp http;
    ItemsRequest request(&http, server.url("/answer"), post, "");
    EXPECT_FALSE(request.Execute(L""));
    EXPECT_EQ(request.parses, 0);
  }

  W3Client client;
  ASSERT_TRUE(client.Connect(server.hostPort()));
  ASSERT_TRUE(client.Request("/answer", W3Client::RequestGetKind));
  // A cap of 1 MiB is far above the body, so the early end must be reported as cutShort and not as
  // overCap.
  const W3CappedRead read = W3ReadAllWithCap(client, 1 << 20);
  client.Close();
  EXPECT_TRUE(read.cutShort);
  EXPECT_FALSE(read.overCap);

  server.Serve("/whole", LoopbackServer::Reply::Page(200, whole));
  // The same client connects again after Close. This complete answer is the counterpart: cutShort
  // must stay false for it.
  ASSERT_TRUE(client.Connect(server.hostPort()));
  ASSERT_TRUE(client.Request("/whole", W3Client::RequestGetKind));
  const W3CappedRead full = W3ReadAllWithCap(client, 1 << 20);
  client.Close();
  EXPECT_FALSE(full.cutShort);
  EXPECT_EQ(full.bytes, whole);
}

TEST(W3CHttpText, ParseUrlUrlEncodeIntToString) {
  W3CHttp http;
  struct UrlRow {
    const char* url;
    bool ok;
    const char* host;
    const char* path;
  };
  // The host keeps its port and the path keeps its query. A slash after the host is required, even
  // where a query follows directly, and so is the scheme.
  const UrlRow urls[] = {
      {"http://h.example:81/a/b?x=1&y=2", true, "h.example:81", "/a/b?x=1&y=2"},
      {"http://h/", true, "h", "/"},
      {"http://h", false, "", ""},
      {"http://h?x=1", false, "", ""},
      {"h/a", false, "", ""},
  };
  for (const UrlRow& r : urls) {
    SCOPED_TRACE(r.url);
    std::string host;
    std::string path;
    EXPECT_EQ(http.ParseUrl(r.url, host, path), r.ok);
    // For a refused address the contents of host and path are left open, so they are not compared.
    if (r.ok) {
      EXPECT_EQ(host, r.host);
      EXPECT_EQ(path, r.path);
    }
  }
  EXPECT_EQ(http.URLEncode(" "), "+");
  EXPECT_EQ(http.URLEncode("/"), "%2F");
  EXPECT_EQ(http.URLEncode("\xC3\xA9"), "%C3%A9");  // U+00E9 in UTF-8
  // Only the letters and digits stay as they are. Even "-", "_", "." and "~", which many encoders
  // leave alone, become escapes with uppercase hex digits.
  EXPECT_EQ(http.URLEncode("aZ09-_.~&="), "aZ09%2D%5F%2E%7E%26%3D");
  // The explicit length keeps the NUL byte, and 0xFF must give two digits, not a sign-extended
  // value.
  EXPECT_EQ(http.URLEncode(std::string("\0\xFF", 2)), "%00%FF");
  EXPECT_EQ(http.IntToString(0), "0");
  EXPECT_EQ(http.IntToString(-42), "-42");
  // The lowest int has no positive counterpart, so a conversion that negates first would overflow.
  EXPECT_EQ(http.IntToString(INT32_MIN), "-2147483648");
}

}  // namespace
