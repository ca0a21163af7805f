// Download addresses and update notes: the readers as functions, then both
// workers end to end through the test host.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "install/AppDownloadInfoMsg.h"
#include "install/GetAppDownloadInfoThread.h"
#include "install/GetAppUpdateContextThread.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "web/NetInfoHeler.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

constexpr char kInfoPath[] = "/Soft/All/Controller.ashx";
constexpr char kNotesPath[] = "/app/controller.ashx";

// An empty url leaves the DownloadUrl element out altogether; a row that wants it present but
// empty passes it through extra. The url goes in unescaped, which is why the address with an
// ampersand is wrapped in CDATA.
std::string Answer(const std::string& code, const std::string& url,
                   const std::string& extra = "<Identifier>com.a</Identifier><MD5>m5</MD5>") {
  return "<?xml version=\"1.0\"?><Result><StatusCode>" + code + "</StatusCode>" +
         (url.empty() ? "" : "<DownloadUrl>" + url + "</DownloadUrl>") + extra + "</Result>";
}

TEST(AppDownloadInfoReadTest, Answers) {
  struct Case {
    const char* what;
    std::string body;
    bool success;
    std::string url;
    std::string identifier;
  };
  // The status code must be exactly 1: a leading blank makes it a failure. A failed reading also
  // gives up the fields it could have read, so code 0 with address u expects an empty address and
  // identifier. Text after the closing Result tag spoils the whole document, while a byte-order
  // mark in front is skipped.
  const Case cases[] = {
      {"code 1", Answer("1", "http://f/a.ipa"), true, "http://f/a.ipa", "com.a"},
      {"code with a blank", Answer(" 1", "u"), false, "", ""},
      {"CDATA", Answer("1", "<![CDATA[http://f/a.apk?x&y]]>"), true, "http://f/a.apk?x&y", "com.a"},
      {"byte-order mark", "\xEF\xBB\xBF" + Answer("1", "u"), true, "u", "com.a"},
      {"code 1 without DownloadUrl", Answer("1", ""), true, "", "com.a"},
      {"empty elements", Answer("1", "", "<DownloadUrl/><Identifier></Identifier>"), true, "", ""},
      {"code 0", Answer("0", "u"), false, "", ""},
      {"no StatusCode", "<Result><DownloadUrl>u</DownloadUrl></Result>", false, "", ""},
      {"no Result", "<Other><StatusCode>1</StatusCode></Other>", false, "", ""},
      {"html beside a valid Result", Answer("1", "u") + "<html>", false, "", ""},
      {"malformed", "<Result><StatusCode>1</StatusCode>", false, "", ""},
      {"empty", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AppDownloadInfo info = ReadAppDownloadInfo(c.body);
    EXPECT_EQ(info.success, c.success);
    EXPECT_EQ(info.downloadUrl, c.url);
    EXPECT_EQ(info.identifier, c.identifier);
  }
  EXPECT_TRUE(ReadAppDownloadInfo(Answer("1", "")).identifier == "com.a");
  // A missing element and an empty one both read as an empty downloadUrl; hasDownloadUrl is false
  // for the missing one.
  EXPECT_FALSE(ReadAppDownloadInfo(Answer("1", "")).hasDownloadUrl);
}

TEST(AppDownloadInfoReadTest, PackageAddressesAndHrefs) {
  // The match is on the end of the address, with its case and dot: a.ipa passes, while a.IPA,
  // a.ipa?x=1 and a bare ipa do not. The worker takes a failing address such as a.zip for a page
  // and fetches it.
  for (const char* url : {"a.ipa", "http://x/a.apk", "http://x/a.b.qpk"}) EXPECT_TRUE(IsPackageAddress(url)) << url;
  for (const char* url : {"a.IPA", "a.ipa?x=1", "a.zip", "http://localhost/pkg", "", "ipa"})
    EXPECT_FALSE(IsPackageAddress(url)) << url;
  EXPECT_EQ(FirstHref("<a href=\"one\"></a><a href=\"two\">", "f"), "one");
  // The second argument comes back when no closed, double-quoted href is found. An empty href
  // counts as found, so it gives an empty string and not f.
  EXPECT_EQ(FirstHref("<a href=\"\">", "f"), "");
  EXPECT_EQ(FirstHref("<a href=\"open", "f"), "f");
  EXPECT_EQ(FirstHref("<a href='single'>", "f"), "f");
}

TEST(AppUpdateContextReadTest, Answers) {
  struct Case {
    const char* what;
    std::string body;
    std::wstring info;
    int32_t percentage;
  };
  // The JSON line break becomes a br tag whose angle brackets are already entities. The percentage
  // is read just from a string: "75" gives 75, the number 75 gives 0, "12abc" gives its leading 12
  // and "x" gives 0. Text that is not JSON yields the same empty result as missing fields.
  const Case cases[] = {
      {"two lines", "{\"info\":\"first\\nsecond\",\"percentage\":\"75\"}",
       L"first&lt;br/&gt;second", 75},
      {"UTF-8 text", "{\"info\":\"\xE4\xB8\xAD\"}", L"\u4E2D", 0},
      {"percentage as a number", "{\"info\":\"x\",\"percentage\":75}", L"x", 0},
      {"percentage read like atoi", "{\"percentage\":\"12abc\"}", L"", 12},
      {"info of another type", "{\"info\":5,\"percentage\":\"x\"}", L"", 0},
      {"not JSON", "<html>down</html>", L"", 0},
      {"empty", "", L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring info;
    int32_t percentage = 0;
    ReadAppUpdateContext(c.body, info, percentage);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(percentage, c.percentage);
  }
}

class AppDownloadInfoTest : public ::testing::Test {
 protected:
  RequestGetAppDownloadInfoMsg Request() {
    RequestGetAppDownloadInfoMsg r;
    r.deviceId = L"dev-1";
    r.supportIpa = 1;
    r.platform = L"iphone";
    r.fwVersion = L"7.1";
    r.identifier = L"com.a";
    r.jailbreak = 0;
    r.isPadText = L"0";
    return r;
  }

  // Sends one request and returns its single answer, or null when none came in time. The window
  // keeps earlier messages, so the answer is found by position: with one already there, the wait
  // is for two and the new one sits at index 1. Taking the request by value keeps the task id set
  // by GetData out of the caller's object, which can then be changed and sent again.
  ResponseGetAppDownloadInfoMsg* Ask(RequestGetAppDownloadInfoMsg request) {
    const size_t before = host.window.CountOf<ResponseGetAppDownloadInfoMsg>();
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    if (!host.window.WaitForType<ResponseGetAppDownloadInfoMsg>(before + 1)) return nullptr;
    // The answer can arrive before its worker has ended, so the count is checked again afterwards;
    // a second answer would show up here.
    EXPECT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.CountOf<ResponseGetAppDownloadInfoMsg>(), before + 1);
    auto* answer = host.window.All<ResponseGetAppDownloadInfoMsg>().at(before);
    EXPECT_EQ(answer->requestTaskId, request.taskId);
    EXPECT_EQ(answer->taskId, 0);
    EXPECT_EQ(answer->deviceId, L"dev-1");
    return answer;
  }

  ModuleHost host;
};

TEST_F(AppDownloadInfoTest, QueryCarriesTheFieldsLanguageAndItunesIdOnlyWhenSet) {
  host.familyA.Serve(kInfoPath, LoopbackServer::Reply::Page(200, Answer("1", "http://f/a.ipa")));
  RequestGetAppDownloadInfoMsg request = Request();
  auto* answer = Ask(request);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success);
  EXPECT_EQ(answer->downloadUrl, L"http://f/a.ipa");
  EXPECT_EQ(answer->identifier, L"com.a");
  EXPECT_EQ(answer->md5, L"m5");

  request.itunesId = L"55";
  // The blank leaves as %20 and U+4E2D as %D6%D0, its two GBK bytes; UTF-8 would have given three.
  request.identifier = L"com a\u4E2D";
  ASSERT_NE(Ask(request), nullptr);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);  // a package address is not fetched
  const std::string fixed =
      "action=getsoftsxmlbyidentifier&supportipa=1&platform=iphone&fwversion=7.1&identifier=";
  EXPECT_EQ(requests[0].path, kInfoPath);
  EXPECT_EQ(requests[0].query, fixed + "com.a&jb=0&ispad=0&lan=en");
  EXPECT_EQ(requests[1].query, fixed + "com%20a%D6%D0&jb=0&ispad=0&lan=en&itunesId=55");
}

TEST_F(AppDownloadInfoTest, OtherAddressesAreReplacedByTheFirstLinkOfTheirPage) {
  // The page answers 302 with a link of its own: it is read, not followed.
  LoopbackServer::Reply page = LoopbackServer::Reply::Page(
      302, "<a href=\"http://f/real.ipa\">1</a><a href=\"http://f/other\">2</a>");
  page.location = "/elsewhere";
  host.familyA.Serve("/pkg", page);
  host.familyA.Serve("/nolink", LoopbackServer::Reply::Page(200, "<p>none</p>"));
  const std::string base = host.familyA.url("/pkg");
  // The same server and page as base, reached by the name localhost; having no package ending, it
  // is fetched like the others.
  const std::string localhost = "http://localhost:" + std::to_string(host.familyA.port()) + "/pkg";
  struct Case {
    std::string url;
    std::string expected;
  };
  // The last row has no link on its page, so the answer keeps the address it came with.
  const Case cases[] = {
      {base + "/a.IPA", "http://f/real.ipa"},
      {base + "/a.ipa?x=1", "http://f/real.ipa"},
      {base + "/a.zip", "http://f/real.ipa"},
      {localhost, "http://f/real.ipa"},
      {host.familyA.url("/nolink"), host.familyA.url("/nolink")},
  };
  host.familyA.Serve("/pkg/a.IPA", page);
  // Served without the query: the address with ?x=1 is matched by its path.
  host.familyA.Serve("/pkg/a.ipa", page);
  host.familyA.Serve("/pkg/a.zip", page);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    host.familyA.clearRequests();
    host.familyA.Serve(kInfoPath, LoopbackServer::Reply::Page(200, Answer("1", c.url)));
    auto* answer = Ask(Request());
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->downloadUrl, CCodeOperation::UTF_8ToUnicode(c.expected));
    auto requests = host.familyA.requests();
    // The two are the query and the page itself; following the page's location would have added a
    // third.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].path, "/elsewhere");
  }
}

TEST_F(AppDownloadInfoTest, BadAnswersGiveOneFailureWithinTwoTimeOuts) {
  // Two time-outs of 300 ms, one for the query and one for a page fetched after it, come to 600
  // ms; the 2000 ms limit below leaves room for a slow machine.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  const std::string good = Answer("1", "http://f/a.ipa");
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(good, 10);
  LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort(good, 30);
  LoopbackServer::Reply wrongLength = LoopbackServer::Reply::WrongLength(good, good.size() + 10);
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
  };
  // The truncated row has sound HTTP and broken XML: the closing Result tag is 9 characters long,
  // and cutting 6 leaves its first 3. The rows with a cut or miscounted transfer start from a
  // valid body, so a success there would mean that the transfer error was missed.
  const Case cases[] = {
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 6))},
      {"cut short", cut},
      {"wrong length", wrongLength},
      {"garbage", LoopbackServer::Reply::Page(200, std::string(100, '\x01'))},
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"500 page", LoopbackServer::Reply::Page(500, "<html><body>error</body></html>")},
      {"stalled", stalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.familyA.Serve(kInfoPath, c.reply);
    const auto start = std::chrono::steady_clock::now();
    auto* answer = Ask(Request());
    ASSERT_NE(answer, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(answer->downloadUrl, L"");
  }

  // A page that stalls after the answer named it: the address stays.
  host.familyA.Serve("/slow/page", stalled);
  host.familyA.Serve(kInfoPath,
                     LoopbackServer::Reply::Page(200, Answer("1", host.familyA.url("/slow/page"))));
  const auto start = std::chrono::steady_clock::now();
  auto* answer = Ask(Request());
  ASSERT_NE(answer, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  // A failed page fetch is no failure of the query: the answer stays a success and keeps the
  // page's address in place of a link.
  EXPECT_TRUE(answer->success);
  EXPECT_EQ(answer->downloadUrl, CCodeOperation::UTF_8ToUnicode(host.familyA.url("/slow/page")));
}

class AppUpdateContextTest : public ::testing::Test {
 protected:
  // Finds its answer by position like the other fixture's Ask, but this message receives its id in
  // requestTaskId and leaves taskId at 0. The context text has to come back unchanged beside the
  // device id.
  ResponseGetAppUpdateContextMsg* Ask(int32_t appId, int32_t isK2ipa) {
    const size_t before = host.window.CountOf<ResponseGetAppUpdateContextMsg>();
    RequestGetAppUpdateContextMsg request;
    request.deviceId = L"dev-1";
    request.contextText = L"ctx";
    request.appId = appId;
    request.isK2ipa = isK2ipa;
    request.GetData();
    EXPECT_NE(request.requestTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    if (!host.window.WaitForType<ResponseGetAppUpdateContextMsg>(before + 1)) return nullptr;
    EXPECT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.CountOf<ResponseGetAppUpdateContextMsg>(), before + 1);
    auto* answer = host.window.All<ResponseGetAppUpdateContextMsg>().at(before);
    EXPECT_EQ(answer->requestTaskId, request.requestTaskId);
    EXPECT_EQ(answer->deviceId, L"dev-1");
    EXPECT_EQ(answer->contextText, L"ctx");
    return answer;
  }

  ModuleHost host;
};

TEST_F(AppUpdateContextTest, QueryByServiceOrItunesIdWithTheTail) {
  host.familyA.Serve(kNotesPath, LoopbackServer::Reply::Page(
                                     200, "{\"info\":\"a\\nb\",\"percentage\":\"75\"}"));
  // isK2ipa decides which parameter carries appId 5: 1 sends it as itunesid with f_id 0, and 0
  // does it the other way round.
  auto* answer = Ask(5, 1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->info, L"a&lt;br/&gt;b");
  EXPECT_EQ(answer->percentage, 75);
  ASSERT_NE(Ask(5, 0), nullptr);

  const std::string tail = CCodeOperation::WstringToString(
      NetInfoHeler::GetInstance()->GetGlobalParam(L"dev-1", EnumPhoneOS_Android, false));
  // An empty tail would let the two comparisons below pass without showing that it is appended.
  ASSERT_FALSE(tail.empty());
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kNotesPath);
  EXPECT_EQ(requests[0].query, "act=getsoftuprgadeinfo&f_id=0&itunesid=5&isK2ipa=1&lan=en" + tail);
  EXPECT_EQ(requests[1].query, "act=getsoftuprgadeinfo&f_id=5&itunesid=0&isK2ipa=0&lan=en" + tail);
}

TEST_F(AppUpdateContextTest, BadAnswersGiveEmptyNotesOnce) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  // Both fields have values, so an empty info and a 0 prove that nothing of a broken answer got
  // through. The truncated row keeps 10 characters and ends right after the a of info, which must
  // not be taken as the text.
  const std::string good = "{\"info\":\"a\",\"percentage\":\"75\"}";
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(good, 5);
  LoopbackServer::Reply wrongLength = LoopbackServer::Reply::WrongLength(good, good.size() + 10);
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
  };
  const Case cases[] = {
      {"not JSON", LoopbackServer::Reply::Page(200, "<html>down</html>")},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, 10))},
      {"wrong length", wrongLength},
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"500", LoopbackServer::Reply::Page(500, "oops")},
      {"stalled", stalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.familyA.Serve(kNotesPath, c.reply);
    const auto start = std::chrono::steady_clock::now();
    auto* answer = Ask(1, 0);
    ASSERT_NE(answer, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(answer->info, L"");
    EXPECT_EQ(answer->percentage, 0);
  }
}

}  // namespace
