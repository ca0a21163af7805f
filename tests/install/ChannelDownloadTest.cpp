// Channel download addresses: the answer parser as a function, then the
// worker end to end through the test host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/ChannelDownloadMsg.h"
#include "install/GetChannelDownload.h"
#include "support/NetStreamWriter.h"
#include "web/CNetStreamExport.h"

using ostrel_test::NetStreamWriter;
using VxNetResponse::CNetStreamExport;

namespace {

void Record(NetStreamWriter& w, const std::string& tag, int64_t value) {
  w.BeginStruct().String("a" + tag).String("b" + tag).Int64(value).String("c" + tag);
  w.String("d" + tag).EndStruct();
}

std::vector<ChannelDownloadItem> Parse(const std::string& bytes, bool* ok = nullptr) {
  CNetStreamExport reader;
  std::vector<ChannelDownloadItem> items(1);  // replaced, never appended to
  EXPECT_TRUE(reader.Load(bytes.data(), bytes.size()));
  const bool parsed = ParseChannelDownloadItems(reader, items);
  if (ok != nullptr) *ok = parsed;
  return items;
}

TEST(ChannelDownloadParseTest, OnlyTheFirstRecordIsRead) {
  NetStreamWriter w;
  w.Int(3);
  Record(w, "1", (int64_t{1} << 32) + 1);
  Record(w, "2", 2);
  Record(w, "3", 3);
  bool ok = false;
  auto items = Parse(w.bytes(), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text1, "a1");
  EXPECT_EQ(items[0].text2, "b1");
  EXPECT_EQ(items[0].value, 1);
  EXPECT_EQ(items[0].text3, "c1");
  EXPECT_EQ(items[0].text4, "d1");
}

TEST(ChannelDownloadParseTest, NoRecordCases) {
  std::vector<std::string> answers;
  {
    NetStreamWriter w;
    w.Int(0);
    Record(w, "1", 1);  // a structure the count does not announce
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    w.Int(-1);
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    w.Int(1).EmptyStruct();
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    w.Int(0x7fffffff);
    answers.push_back(w.bytes());
  }
  answers.push_back(NetStreamWriter().bytes());
  for (size_t i = 0; i < answers.size(); ++i) {
    bool ok = true;
    EXPECT_TRUE(Parse(answers[i], &ok).empty()) << i;
    EXPECT_FALSE(ok) << i;
  }
}

TEST(ChannelDownloadParseTest, ShortStructureGivesEmptyFieldsNotAFault) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().String("only").EndStruct();
  auto items = Parse(w.bytes());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text1, "only");
  EXPECT_EQ(items[0].value, 0);
  EXPECT_EQ(items[0].text4, "");
}

}  // namespace
