// Redirect resolution: the link rebuild and the page scrapers as functions,
// then the worker end to end through the test host.
#include <gtest/gtest.h>

#include <string>

#include "install/LoadSkipUrlThread.h"
#include "install/SkipUrlMsg.h"

namespace {

struct RebuildCase {
  const wchar_t* link;
  const wchar_t* rebuilt;
};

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
  EXPECT_EQ(ExtractBetween("abc", "", ""), "abc");
  EXPECT_EQ(ExtractBetween("abc", "a", ""), "bc");
  EXPECT_EQ(ExtractBetween("abc", "", "c"), "ab");
  EXPECT_EQ(ExtractBetween("[x]", "[", "["), "");  // the end is looked for after the start
  EXPECT_EQ(ExtractBetween("aXa", "a", "a"), "X");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // replacements are not searched again
  EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(DecodeHtmlEntities("&amp;amp;&lt;&gt;&quot;&nbsp;"), "&amp;<>\" ");
}

}  // namespace
