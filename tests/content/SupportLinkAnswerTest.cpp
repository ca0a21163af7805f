// The support-link answer: only the first group is read, and every broken
// stream gives no links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/GetPhoneSupportLinkUrl.h"
#include "support/NetStreamWriter.h"
#include "web/CNetStreamExport.h"

using ostrel_test::NetStreamWriter;
using VxNetResponse::CNetStreamExport;

namespace {

// Writes one group: a structure holding a list count and then one structure of three strings per
// name. "a" becomes a-1, a-2 and a-3, so a mixed-up field order shows in the result.
void Group(NetStreamWriter& w, const std::vector<std::string>& names) {
  w.BeginStruct().BeginList(static_cast<int32_t>(names.size()));
  for (const std::string& n : names) w.BeginStruct().String(n + "-1").String(n + "-2").String(n + "-3").EndStruct();
  w.EndStruct();
}

std::vector<std::string> Parse(const std::string& bytes, bool* ok = nullptr) {
  CNetStreamExport s;
  // Starts with three groups so that leftovers would break the size check below.
  SupportLinkGroups groups(3);  // replaced, not appended to
  if (s.Load(bytes.data(), bytes.size())) {
    ParseSupportLinkGroups(s, groups);
  } else {
    groups.clear();
  }
  // Tells a group that was read but has no links from no group at all, as both return an empty
  // list.
  if (ok) *ok = groups.size() == 1;
  EXPECT_LE(groups.size(), 1u);
  std::vector<std::string> firsts;
  if (groups.empty()) return firsts;
  for (const auto& l : groups.front()) firsts.push_back(l.text1 + "|" + l.text2 + "|" + l.text3);
  return firsts;
}

TEST(SupportLinkAnswer, OnlyTheFirstGroupIsKept) {
  NetStreamWriter w;
  // The count announces two groups, and both are written in full; the second must still be
  // dropped.
  w.Int(2);
  Group(w, {"a", "b"});
  Group(w, {"c"});
  bool ok = false;
  EXPECT_EQ(Parse(w.bytes(), &ok), (std::vector<std::string>{"a-1|a-2|a-3", "b-1|b-2|b-3"}));
  EXPECT_TRUE(ok);
}

TEST(SupportLinkAnswer, ShortItemsAreSkippedAndBrokenStreamsGiveNothing) {
  NetStreamWriter withShort;
  // The list announces three items with the unusable one in the middle, so the result shows that
  // reading goes on behind it.
  withShort.Int(1).BeginStruct().BeginList(3);
  withShort.BeginStruct().String("x").String("y").String("z").EndStruct();
  withShort.EmptyStruct();  // an item structure of length 4 cannot be begun
  withShort.BeginStruct().String("p").String("q").String("r").EndStruct();
  withShort.EndStruct();
  EXPECT_EQ(Parse(withShort.bytes()), (std::vector<std::string>{"x|y|z", "p|q|r"}));

  NetStreamWriter good;
  good.Int(1);
  Group(good, {"a"});
  const std::string bytes = good.bytes();

  // A complete group follows the counts 0 and -1, so the count alone is what prevents links.
  NetStreamWriter zero, negative, huge;
  zero.Int(0);
  Group(zero, {"a"});
  negative.Int(-1);
  Group(negative, {"a"});
  // Both counts are the largest 32-bit signed value, but one item is present. That link is kept
  // when the data runs out, so the counts cannot be relied on for sizing memory.
  huge.Int(0x7fffffff).BeginStruct().BeginList(0x7fffffff);
  huge.BeginStruct().String("h").String("i").String("j").EndStruct();
  huge.EndStruct();

  struct Case {
    const char* name;
    std::string bytes;
    size_t links;
  };
  const std::vector<Case> cases = {
      {"count 0", zero.bytes(), 0},
      {"count -1", negative.bytes(), 0},
      {"truncated", bytes.substr(0, bytes.size() - 3), 0},
      {"wrong total", bytes + "x", 0},
      {"empty", "", 0},
      {"garbage", std::string(64, '\xff'), 0},
      {"huge counts", huge.bytes(), 1},
  };
  // Each row is parsed from a fresh stream, so one broken input cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Parse(c.bytes).size(), c.links);
  }
}

}  // namespace
