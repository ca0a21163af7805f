// Readers of the recommendation lists, over answer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/RecommendSoftReader.h"

namespace {

// Feeds JSON text to the two list readers and to the function that picks safety codes out of a
// URL, with no host or network involved. The readers expect different shapes: one looks for the
// list under "Result", the other at the top level and only after judging "Code". Both return a
// header flag and the applications found; unusable text gives no header and an empty list.
constexpr char kElement[] =
    R"({"id":"5","detailurl":"http://d","downloadurl":"http://x/?safetyTipsCodes=12,7&p=1",)"
    R"("iconurl":"http://i/1.png","title":"标题","catename":"类","rating":"4","ratingnum":"10",)"
    R"("cateurl":"http://c","downnum":"1万","identifier":"a.b"})";

TEST(RecommendSoftReader, BuiltUrlAnswer) {
  // A list that is missing or is not an array counts as empty. An element with an unusable field
  // is still counted, which is why the good case yields two.
  struct Case {
    std::string answer;
    size_t softs;
  } cases[] = {
      {"", 0},
      {"not json", 0},
      {R"({"Soft":[{}]})", 0},  // no "Result"
      {R"({"Result":{"CurrentSoft":{},"Soft":[)" + std::string(kElement) + R"(,{"id":5}]}})", 2},
      {R"({"Result":{"Soft":{}}})", 0},
      {R"({"Result":"x"})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const RecommendSoftList list = ReadBuiltUrlAnswer(c.answer);
    // This reader leaves the header flag off even for a good answer, although that answer contains
    // "CurrentSoft".
    EXPECT_FALSE(list.header);
    EXPECT_EQ(c.softs, list.softs.size());
  }
  const RecommendSoftList list =
      ReadBuiltUrlAnswer(R"({"Result":{"Soft":[)" + std::string(kElement) + R"(,{"id":5}]}})");
  const ResponseInsertRecommendSoftMsg& m = list.softs[0];
  EXPECT_EQ(L"5", m.id);
  EXPECT_EQ(L"http://d", m.detailurl);
  EXPECT_EQ(L"http://i/1.png", m.iconurl);
  EXPECT_EQ(L"标题", m.title);
  EXPECT_EQ(L"类", m.catename);
  EXPECT_EQ(L"1万", m.downnum);
  EXPECT_EQ(L"a.b", m.identifier);
  EXPECT_EQ(L"4", m.rating);
  EXPECT_EQ(L"10", m.ratingnum);
  EXPECT_EQ(L"http://c", m.cateurl);
  // The codes are not a field of their own in the answer: they are cut out of the download URL.
  EXPECT_EQ((std::vector<std::wstring>{L"12", L"7"}), m.safetyTipsCodes);
  EXPECT_TRUE(list.softs[1].id.empty());  // a number is not read
  EXPECT_TRUE(m.iconPath.empty());
}

TEST(RecommendSoftReader, RequestUrlAnswer) {
  // Only the text "1" rejects the answer here; "0", the number 1 and a missing code all pass. In
  // the last case the list sits under "Result", where this reader does not look, so the header is
  // set with no applications.
  struct Case {
    std::string answer;
    bool header;
    size_t softs;
  } cases[] = {
      {"", false, 0},
      {"<html>", false, 0},
      {R"({"Code":"1","Soft":[{}]})", false, 0},
      {R"({"Code":"0","Soft":[{},{}]})", true, 2},
      {R"({"Code":1,"Soft":[{}]})", true, 1},
      {R"({"Soft":[{}]})", true, 1},
      {R"({"Result":{"Soft":[{}]}})", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const RecommendSoftList list = ReadRequestUrlAnswer(c.answer);
    EXPECT_EQ(c.header, list.header);
    EXPECT_EQ(c.softs, list.softs.size());
  }
}

TEST(RecommendSoftReader, SafetyTipsCodes) {
  // The value ends at the next ampersand and is split at commas. An empty value gives no codes at
  // all, not one empty code.
  struct Case {
    const wchar_t* url;
    std::vector<std::wstring> codes;
  } cases[] = {
      {L"http://x/?safetyTipsCodes=12,7&p=1", {L"12", L"7"}},
      {L"http://x/?a=1&safetyTipsCodes=5", {L"5"}},
      {L"http://x/?safetyTipsCodes=&p=1", {}},
      {L"http://x/?p=1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
    EXPECT_EQ(c.codes, SafetyTipsCodes(c.url));
  }
}

}  // namespace
