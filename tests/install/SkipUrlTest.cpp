// Redirect resolution: the link rebuild and the page scrapers as functions,
// then the worker end to end through the test host.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "install/LoadSkipUrlThread.h"
#include "install/SkipUrlMsg.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "web/NetInfoHeler.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

struct RebuildCase {
  const wchar_t* link;
  const wchar_t* rebuilt;
};

// Only a piece named exactly f_name that follows an ampersand is decoded and encoded again:
// a%20b+c becomes "a b c" and is written back as a+b+c. Everything before the first ampersand is
// left alone, even an f_name there. The name is case-sensitive, and empty pieces and trailing
// equals signs survive.
TEST(SkipUrlRebuildTest, PiecesStayAsTheyAreButFName) {
  const RebuildCase cases[] = {
      {L"http://x/go?u=http://y/?a=b&sig=QUJD==&k=&&z", L"http://x/go?u=http://y/?a=b&sig=QUJD==&k=&&z"},
      {L"http://x/go?a=1&f_name=a%20b+c", L"http://x/go?a=1&f_name=a+b+c"},
      // GB2312 bytes of the ANSI code page come back as UTF-8.
      {L"http://x/go?a=1&f_name=%D6%D0", L"http://x/go?a=1&f_name=%E4%B8%AD"},
      {L"http://x/go?a=1&f_name=\u4E2D", L"http://x/go?a=1&f_name=%E4%B8%AD"},
      {L"http://x/go?f_name=%D6%D0&a=1", L"http://x/go?f_name=%D6%D0&a=1"},
      {L"http://x/go?a=1&F_name=%D6%D0", L"http://x/go?a=1&F_name=%D6%D0"},
      {L"http://x/go?a=1&f_name=a=b", L"http://x/go?a=1&f_name=a=b"},
      {L"http://x/go?a=1&f_name=", L"http://x/go?a=1&f_name="},
      {L"http://x/go?a=1&f_name", L"http://x/go?a=1&f_name"},
      {L"&&", L"&&"},
      {L"", L""},
  };
  for (const RebuildCase& c : cases) EXPECT_EQ(RebuildSkipUrl(c.link), c.rebuilt) << c.link;
}

// The tail brings its own leading ampersand. It becomes a question mark only when the link has
// none, so a link that already ends in one gets "?&platform=a". An empty tail adds nothing, not
// even the question mark.
TEST(SkipUrlRebuildTest, TailBecomesTheQueryOfALinkWithoutOne) {
  EXPECT_EQ(AppendQueryTail(L"http://x/go", L"&platform=a&fw=b"), L"http://x/go?platform=a&fw=b");
  EXPECT_EQ(AppendQueryTail(L"http://x/go?", L"&platform=a"), L"http://x/go?&platform=a");
  EXPECT_EQ(AppendQueryTail(L"http://x/go?id=1", L"&platform=a"), L"http://x/go?id=1&platform=a");
  EXPECT_EQ(AppendQueryTail(L"http://x/go", L""), L"http://x/go");
}

struct ScrapeCase {
  const char* what;
  std::string page;
  std::string target;
};

TEST(SkipUrlScrapeTest, AnchorThenScriptEntitiesDecoded) {
  // The anchor is tried first wherever it stands in the page, and the script only when the anchor
  // yields nothing. The end marker is looked for after the start marker, and without it the result
  // is empty, not the rest of the page. In the "escaped escape" case, &amp;lt; first becomes &lt;
  // and then <, so the ampersand has to be decoded before the other entities.
  const ScrapeCase cases[] = {
      {"anchor", "<p>Moved <a href=\"http://t/?a=1&amp;b=2\">here</a>", "http://t/?a=1&b=2"},
      {"script", "<script>parent.location.href='http://t/s?x=&quot;1&quot;';</script>",
       "http://t/s?x=\"1\""},
      {"anchor beats script",
       "parent.location.href='http://s/'; <a href=\"http://a/\">here", "http://a/"},
      {"empty anchor falls back to the script",
       "<a href=\"\">here parent.location.href='http://s/';", "http://s/"},
      {"end marker before the start marker", "\">here <a href=\"http://t/\">here", "http://t/"},
      {"escaped escape", "<a href=\"http://t/?q=&amp;lt;b&amp;gt;&nbsp;\">here", "http://t/?q=<b> "},
      {"no end marker", "<a href=\"http://t/\">there", ""},
      {"no pattern", "<html>nothing</html>", ""},
      {"empty page", "", ""},
  };
  for (const ScrapeCase& c : cases) EXPECT_EQ(ScrapeSkipTarget(c.page), c.target) << c.what;
}

TEST(SkipUrlScrapeTest, ExtractBetweenAndReplaceAll) {
  // An empty start marker means from the beginning of the text, and an empty end marker means to
  // its end.
  EXPECT_EQ(ExtractBetween("abc", "", ""), "abc");
  EXPECT_EQ(ExtractBetween("abc", "a", ""), "bc");
  EXPECT_EQ(ExtractBetween("abc", "", "c"), "ab");
  EXPECT_EQ(ExtractBetween("[x]", "[", "["), "");  // the end is looked for after the start
  EXPECT_EQ(ExtractBetween("aXa", "a", "a"), "X");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // replacements are not searched again
  EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // Each entity is replaced in one pass, so &amp;amp; loses only one level and stays &amp;.
  EXPECT_EQ(DecodeHtmlEntities("&amp;amp;&lt;&gt;&quot;&nbsp;"), "&amp;<>\" ");
}

class SkipUrlTest : public ::testing::Test {
 protected:
  // Sends one request and returns its answer (null when none came).
  ResponseSkipUrlMsg* Ask(const std::wstring& link,
                          std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    RequestSkipUrlMsg request;
    request.deviceId = L"";
    // The device id and system given here must match the arguments in Tail, or the expected
    // queries would differ from what the worker sends.
    request.phoneOS = EnumPhoneOS_iOS;
    // The three context fields get different values, so the checks below notice if any of them is
    // lost or exchanged on the way to the answer.
    request.contextText = L"ctx";
    request.contextValue = 42;
    request.contextText2 = L"ctx2";
    request.skipUrl = link;
    request.GetData();
    // This request reports its id in requestTaskId, while taskId stays 0 in both the request and
    // the answer.
    EXPECT_NE(request.requestTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    if (!host.window.WaitForType<ResponseSkipUrlMsg>(1, wait)) return nullptr;
    // Takes the first answer the window has recorded. A test that asks more than once has to clear
    // the window before each question, or it would get an earlier answer back.
    auto* answer = host.window.All<ResponseSkipUrlMsg>().at(0);
    EXPECT_EQ(answer->requestTaskId, request.requestTaskId);
    EXPECT_EQ(answer->taskId, 0);
    EXPECT_EQ(answer->contextText, L"ctx");
    EXPECT_EQ(answer->contextValue, 42);
    EXPECT_EQ(answer->contextText2, L"ctx2");
    EXPECT_EQ(answer->location, answer->resolvedUrl);
    return answer;
  }

  // The common query tail the worker appends, as UTF-8.
  static std::string Tail() {
    return CCodeOperation::UnicodeToUTF_8(
        NetInfoHeler::GetInstance()->GetGlobalParam(L"", EnumPhoneOS_iOS, false));
  }

  std::wstring Url(const std::string& pathAndQuery) {
    return CCodeOperation::UTF_8ToUnicode(host.familyA.url(pathAndQuery));
  }

  ModuleHost host;
};

TEST_F(SkipUrlTest, RedirectGivesItsLocationAsSentAndIsNotFollowed) {
  for (const char* location : {"http://t.invalid/end?a=1&amp;b=2", "/next?x=1"}) {
    SCOPED_TRACE(location);
    host.window.Clear();
    host.familyA.clearRequests();
    host.familyA.Serve("/go", LoopbackServer::Reply::Redirect(302, location));
    // If the relative redirect were followed, this page would be scraped and give "wrong" as the
    // target, and the server would see a second request.
    host.familyA.Serve("/next", LoopbackServer::Reply::Page(200, "<a href=\"wrong\">here"));
    auto* answer = Ask(Url("/go?id=7"));
    ASSERT_NE(answer, nullptr);
    // The Location text is passed on as it was sent, so its &amp; stays; entities are decoded only
    // in targets scraped from a page.
    EXPECT_EQ(answer->resolvedUrl, CCodeOperation::UTF_8ToUnicode(location));
    EXPECT_EQ(answer->skipUrl, Url("/go?id=7") + CCodeOperation::UTF_8ToUnicode(Tail()));
    // The answer can arrive before the worker has ended. Waiting here makes sure that a late
    // request would be in the count.
    ASSERT_TRUE(host.WaitForWorkers());
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "id=7" + Tail());
  }
}

TEST_F(SkipUrlTest, PagesAreScrapedAfterTheRedirectQuestion) {
  struct Case {
    const char* what;
    std::string page;
    std::wstring target;
  };
  // These targets went through the entity decoding, unlike a redirect's. A page without a pattern
  // still gives an answer, with an empty target.
  const Case cases[] = {
      {"anchor", "<p><a href=\"http://t/?a=1&amp;b=2\">here</a>", L"http://t/?a=1&b=2"},
      {"script", "<script>parent.location.href='http://t/&amp;lt;x';</script>", L"http://t/<x"},
      {"no pattern", "<html>nothing</html>", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.window.Clear();
    host.familyA.clearRequests();
    host.familyA.Serve("/go", LoopbackServer::Reply::Page(200, c.page));
    auto* answer = Ask(Url("/go?id=1"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->resolvedUrl, c.target);
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.CountOf<ResponseSkipUrlMsg>(), 1u);
    // The redirect question, then the page, both for the same address.
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, requests[1].target);
  }
}

TEST_F(SkipUrlTest, TheQueryKeepsEveryPieceAndReencodesFNameAfterAnAmpersand) {
  host.familyA.Serve("/go", LoopbackServer::Reply::Redirect(302, "http://t/"));
  // The link has f_name twice with the same GB2312 bytes. The one right after the question mark is
  // sent as it is; the last one follows an ampersand and goes out as UTF-8.
  ASSERT_NE(Ask(Url("/go?f_name=%D6%D0&u=http://x/?a=b&sig=QUJD==&k=&&f_name=%D6%D0")), nullptr);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "f_name=%D6%D0&u=http://x/?a=b&sig=QUJD==&k=&&f_name=%E4%B8%AD" + Tail());
}

TEST_F(SkipUrlTest, LinkWithoutQueryGetsTheTailAsItsQuery) {
  host.familyA.Serve("/go", LoopbackServer::Reply::Redirect(302, "http://t/"));
  auto* answer = Ask(Url("/go"));
  ASSERT_NE(answer, nullptr);
  const std::string tail = Tail();
  // Makes sure that the character dropped by substr(1) below is the separator and not part of the
  // first parameter's name.
  ASSERT_EQ(tail[0], '&');
  EXPECT_EQ(answer->skipUrl, Url("/go?" + tail.substr(1)));
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/go");
  EXPECT_EQ(requests[0].query, tail.substr(1));
}

// The log shows a page as its first 4 KiB with its length, and the links
// with the query tail's "pi" value hidden.
TEST_F(SkipUrlTest, LogShowsAnExcerptOfThePageAndNoPiValue) {
  std::string page = "<a href=\"http://t/\">here ";
  page += std::string(64 * 1024 - page.size(), 'x');
  host.familyA.Serve("/go", LoopbackServer::Reply::Page(200, page));
  auto* answer = Ask(Url("/go?id=1"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->resolvedUrl, L"http://t/");
  ASSERT_TRUE(host.WaitForWorkers());

  const auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  const size_t pi = requests[0].query.find("&pi=");
  ASSERT_NE(pi, std::string::npos);
  const size_t piEnd = requests[0].query.find('&', pi + 4);
  const std::string piValue = requests[0].query.substr(pi + 4, piEnd - pi - 4);
  ASSERT_GE(piValue.size(), 8u);

  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  EXPECT_EQ(log.find(piValue), std::string::npos);
  EXPECT_NE(log.find("GetLocation : "), std::string::npos);
  EXPECT_NE(log.find("&pi=<hidden>&"), std::string::npos);
  const std::string label = "Get return: (65536 bytes, first 4096 shown) <a href=";
  const size_t line = log.find(label);
  ASSERT_NE(line, std::string::npos) << log.substr(0, 2000);
  const size_t lineEnd = log.find('\n', line);
  EXPECT_EQ(lineEnd - line, label.size() - std::string("<a href=").size() + 4096);
  EXPECT_LT(log.size(), 16u * 1024);
}

TEST_F(SkipUrlTest, FailuresGiveOneAnswerWithEmptyTexts) {
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Page(200, "<a href=\"x\">here");
  // The page would come after 5 seconds, beyond the 2.5 seconds allowed below, so the answer has
  // to come from the 300 ms stall limit.
  stalled.delay = std::chrono::seconds(5);
  // This body and the two around it hold a link in the anchor pattern. An empty target shows that
  // a page which did not arrive whole and in time is not scraped.
  LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort("<a href=\"http://t/\">here", 12);
  LoopbackServer::Reply wrongLength = LoopbackServer::Reply::WrongLength("<a href=\"http://t/\">here", 100);
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
  };
  const Case cases[] = {
      {"500 page without a link", LoopbackServer::Reply::Page(500, "<html>down</html>")},
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"stalled", stalled},
      {"cut short", cut},
      {"wrong length", wrongLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, Ask would return the previous case's answer and the count below would grow
    // with each case.
    host.window.Clear();
    host.familyA.Serve("/go", c.reply);
    const auto start = std::chrono::steady_clock::now();
    auto* answer = Ask(Url("/go?id=1"));
    ASSERT_NE(answer, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(answer->resolvedUrl, L"");
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.CountOf<ResponseSkipUrlMsg>(), 1u);
  }

  // A refused connection: a port nothing listens on any more.
  std::wstring closed;
  {
    // The link is built while the server is up, and the end of the block closes the server before
    // the link is asked for.
    LoopbackServer gone;
    closed = CCodeOperation::UTF_8ToUnicode(gone.url("/go?id=1"));
  }
  // The last answer of the loop is still recorded and would otherwise be taken for this one.
  host.window.Clear();
  auto* answer = Ask(closed);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->resolvedUrl, L"");
}

}  // namespace
