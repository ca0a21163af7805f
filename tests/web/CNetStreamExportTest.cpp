// The binary answer reader, driven as data: each case is an answer and the
// reads a parser makes, with what each read gives and where the cursor
// stands after it.
#include "web/CNetStreamExport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/GetRankSofts.h"
#include "common/CFileOperation.h"
#include "framework/LogHelper.h"
#include "support/NetStreamWriter.h"
#include "support/TempDir.h"

namespace {

using ostrel_test::NetStreamWriter;
using VxNetResponse::CNetStreamExport;

enum class Op { Load, Int, Int64, Byte, Str, Begin, End };

struct Step {
  Op op;
  int64_t arg = 0;       // Str: the length asked for
  int64_t value = 0;     // Load/Begin: 1 or 0; Int, Int64, Byte: the value
  std::string text;      // Str: the bytes
  int64_t pos = 0;       // cursor after the step; -1 = end of data
};

Step LoadS(bool ok, int64_t pos) { return {Op::Load, 0, ok, "", pos}; }
Step IntS(int64_t v, int64_t pos) { return {Op::Int, 0, v, "", pos}; }
Step Int64S(int64_t v, int64_t pos) { return {Op::Int64, 0, v, "", pos}; }
Step ByteS(int64_t v, int64_t pos) { return {Op::Byte, 0, v, "", pos}; }
Step StrS(int64_t n, std::string s, int64_t pos) { return {Op::Str, n, 0, std::move(s), pos}; }
Step BeginS(bool ok, int64_t pos) { return {Op::Begin, 0, ok, "", pos}; }
Step EndS(int64_t pos) { return {Op::End, 0, 0, "", pos}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

constexpr int64_t kEnd = -1;
// Header with an empty message and the reserved bytes: 16 bytes.
constexpr int64_t kHdr = 16;

std::string WithTotal(NetStreamWriter w, int64_t delta) {
  const std::string plain = w.bytes();
  return w.ForceTotalLength(static_cast<int32_t>(plain.size() + delta)).bytes();
}

std::vector<Case> Cases() {
  std::vector<Case> cases;

  cases.push_back({"EmptyAnswerLoadsAndReadsNothing", "",
                   {LoadS(true, 0), IntS(0, 0), StrS(1, "", 0), BeginS(false, 0), EndS(0)}});

  cases.push_back({"TotalLengthOneLessThanSize",
                   WithTotal(std::move(NetStreamWriter().Int(1)), -1),
                   {LoadS(false, 4)}});
  cases.push_back({"TotalLengthOneMoreThanSize",
                   WithTotal(std::move(NetStreamWriter().Int(1)), +1),
                   {LoadS(false, 4)}});
  cases.push_back({"AnswerShorterThanALength", std::string("\x03\x00", 2), {LoadS(false, 0)}});

  cases.push_back({"ReservedBytesMissing",
                   NetStreamWriter().Message("hi").Reserved(false).bytes(),
                   {LoadS(true, 14), IntS(0, 14)}});
  cases.push_back({"FewerThanFourBytesAfterMessageAreNotSkipped",
                   NetStreamWriter().Reserved(false).Raw("abc").bytes(),
                   {LoadS(true, 12), ByteS('a', 13), IntS(0, 13)}});
  cases.push_back({"HeaderMessageLongerThanAnswer",
                   NetStreamWriter::LeInt32(15) + NetStreamWriter::LeInt32(0) +
                       NetStreamWriter::LeInt32(50) + "abc",
                   {LoadS(true, 12), ByteS('a', 13)}});

  {
    // status, outer { count 3, {} of length 4, {7}, {8} }, trailer
    NetStreamWriter w;
    w.Int(1).BeginStruct().Int(3).EmptyStruct();
    w.BeginStruct().Int(7).EndStruct();
    w.BeginStruct().Int(8).EndStruct();
    w.EndStruct().Int(99);
    const int64_t o = kHdr + 4;  // outer length field
    cases.push_back({"StructureOfLengthFourInsideAList", w.bytes(),
                     {LoadS(true, kHdr), IntS(1, o), BeginS(true, o + 4), IntS(3, o + 8),
                      BeginS(false, o + 12),
                      BeginS(true, o + 16), IntS(7, o + 20), EndS(o + 20),
                      BeginS(true, o + 24), IntS(8, o + 28), EndS(o + 28),
                      EndS(o + 28), IntS(99, kEnd)}});
  }
  {
    NetStreamWriter w;
    w.BeginStruct().Int(1).Int(2).String("unknown").EndStruct();
    w.BeginStruct().Int(5).EndStruct();
    const int64_t second = kHdr + 4 + 4 + 4 + 4 + 7;
    cases.push_back({"TwoUnknownTrailingFieldsAreSkipped", w.bytes(),
                     {LoadS(true, kHdr), BeginS(true, kHdr + 4), IntS(1, kHdr + 8),
                      EndS(second), BeginS(true, second + 4), IntS(5, second + 8),
                      EndS(kEnd)}});
  }
  {
    NetStreamWriter w;
    w.BeginStruct().Int(1).EndStruct();
    w.BeginStruct().Int(2).Int(3).EndStruct();
    w.BeginStruct().Int(9).EndStruct();
    const int64_t s2 = kHdr + 8;
    const int64_t s3 = s2 + 12;
    cases.push_back({"FewerFieldsThanReadEndStructMovesBack", w.bytes(),
                     {LoadS(true, kHdr), BeginS(true, kHdr + 4), IntS(1, kHdr + 8),
                      // reads on into the next structure's length and first field
                      IntS(12, s2 + 4), IntS(2, s2 + 8), EndS(s2),
                      BeginS(true, s2 + 4), IntS(2, s2 + 8), IntS(3, s3), EndS(s3),
                      // last structure: extra reads at the end of the data
                      BeginS(true, s3 + 4), IntS(9, kEnd), IntS(0, kEnd), StrS(1, "", kEnd),
                      Int64S(0, kEnd), ByteS(0, kEnd), EndS(kEnd)}});
  }
  {
    NetStreamWriter w;
    w.String("abc");
    cases.push_back({"ReadStringLengths", w.bytes(),
                     {LoadS(true, kHdr), IntS(3, kHdr + 4), StrS(-1, "", kHdr + 4),
                      StrS(INT32_MIN, "", kHdr + 4), StrS(4, "", kHdr + 4),
                      StrS(INT32_MAX, "", kHdr + 4), StrS(0, "", kHdr + 4),
                      StrS(3, "abc", kEnd)}});
  }
  {
    NetStreamWriter w;
    w.BeginStruct().Int(1).EndStructWithLength(1000).Int(2);
    cases.push_back({"StructureLengthPastTheEnd", w.bytes(),
                     {LoadS(true, kHdr), BeginS(true, kHdr + 4), IntS(1, kHdr + 8),
                      EndS(kEnd), IntS(0, kEnd), BeginS(false, kEnd)}});
  }
  {
    NetStreamWriter w;
    w.BeginStruct().Int(1).EndStructWithLength(INT32_MAX);
    cases.push_back({"StructureLengthInt32Max", w.bytes(),
                     {LoadS(true, kHdr), BeginS(true, kHdr + 4), EndS(kEnd)}});
  }
  {
    // A child that claims to run past its parent (and the data): the parent
    // still ends where its own length says.
    NetStreamWriter w;
    w.BeginStruct().BeginStruct().Int(1).EndStructWithLength(INT32_MAX).EndStruct().Int(42);
    cases.push_back({"ChildLongerThanParentParentEndsAtItsLength", w.bytes(),
                     {LoadS(true, kHdr), BeginS(true, kHdr + 4), BeginS(true, kHdr + 8),
                      IntS(1, kHdr + 12), EndS(kEnd), EndS(kHdr + 12), IntS(42, kEnd)}});
  }
  {
    NetStreamWriter w;
    w.Raw(NetStreamWriter::LeInt32(-8)).Int(5);
    cases.push_back({"NegativeStructureLengthOpensNothing", w.bytes(),
                     {LoadS(true, kHdr), BeginS(false, kHdr + 4), EndS(kHdr + 4), IntS(5, kEnd)}});
  }
  {
    NetStreamWriter w;
    w.Int64(-2).Byte(1).Byte(0xFE).Raw(std::string(7, '\x01'));
    cases.push_back({"WidthsAndShortTail", w.bytes(),
                     {LoadS(true, kHdr), Int64S(-2, kHdr + 8), ByteS(1, kHdr + 9),
                      ByteS(0xFE, kHdr + 10), Int64S(0, kHdr + 10), IntS(0x01010101, kHdr + 14),
                      IntS(0, kHdr + 14), StrS(3, "\x01\x01\x01", kEnd), ByteS(0, kEnd)}});
  }
  {
    NetStreamWriter w;
    w.Int(-7).Int(INT32_MIN).Int64(INT64_MIN);
    cases.push_back({"SignedValues", w.bytes(),
                     {LoadS(true, kHdr), IntS(-7, kHdr + 4), IntS(INT32_MIN, kHdr + 8),
                      Int64S(INT64_MIN, kEnd)}});
  }
  return cases;
}

class ReaderTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderTable, ReadsAsListed) {
  const Case& c = GetParam();
  CNetStreamExport r;
  const int64_t size = static_cast<int64_t>(c.bytes.size());
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.op) {
      case Op::Load: EXPECT_EQ(r.Load(c.bytes.data(), c.bytes.size()), s.value != 0); break;
      case Op::Int: EXPECT_EQ(r.ReadInt(), s.value); break;
      case Op::Int64: EXPECT_EQ(r.ReadInt64(), s.value); break;
      case Op::Byte: EXPECT_EQ(r.ReadByte(), s.value); break;
      case Op::Str: EXPECT_EQ(r.ReadString(static_cast<int32_t>(s.arg)), s.text); break;
      case Op::Begin: EXPECT_EQ(r.BeginStruct(), s.value != 0); break;
      case Op::End: r.EndStruct(); break;
    }
    EXPECT_EQ(r.Position(), s.pos == kEnd ? size : s.pos);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReaderTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(NetStreamReader, LoadKeepsHeaderAndDropsOpenStructures) {
  NetStreamWriter w;
  w.Code(-3).Message("fine").BeginStruct().Int(1).EndStruct();
  const std::string a = w.bytes();
  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  EXPECT_EQ(r.GetCode(), -3);
  EXPECT_EQ(r.GetMessage(), "fine");
  ASSERT_TRUE(r.BeginStruct());
  EXPECT_EQ(r.Depth(), 1u);
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  EXPECT_EQ(r.Depth(), 0u);
  EXPECT_EQ(r.Position(), 4 + 4 + 4 + 4 + 4);

  const std::string bad = NetStreamWriter().Code(5).Message("x").ForceTotalLength(3).bytes();
  EXPECT_FALSE(r.Load(bad.data(), bad.size()));
  EXPECT_EQ(r.GetCode(), 0);
  EXPECT_EQ(r.GetMessage(), "");
}

TEST(NetStreamReader, NestedStructuresCloseInnermostFirst) {
  NetStreamWriter w;
  w.BeginStruct().Int(1).BeginStruct().Int(2).Int(3).EndStruct().Int(4).Int(5).EndStruct().Int(6);
  const std::string a = w.bytes();
  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  ASSERT_TRUE(r.BeginStruct());
  EXPECT_EQ(r.ReadInt(), 1);
  ASSERT_TRUE(r.BeginStruct());
  EXPECT_EQ(r.ReadInt(), 2);
  r.EndStruct();             // skips 3
  EXPECT_EQ(r.ReadInt(), 4);
  r.EndStruct();             // skips 5
  EXPECT_EQ(r.ReadInt(), 6);
  EXPECT_EQ(r.Remaining(), 0);
}

// A list as the services send it: records {int id, string name}.
struct Rec {
  int32_t id;
  std::string name;
  bool operator==(const Rec&) const = default;
};

Rec ReadRec(CNetStreamExport& s) {
  Rec r;
  r.id = s.ReadInt();
  r.name = s.ReadPrefixedString();
  return r;
}

std::string ListAnswer(int32_t count, const std::vector<Rec>& recs, bool emptyFirst) {
  NetStreamWriter w;
  w.BeginList(count);
  if (emptyFirst) w.EmptyStruct();
  for (const Rec& r : recs) w.BeginStruct().Int(r.id).String(r.name).Int(77).EndStruct();
  return w.bytes();
}

TEST(NetStreamReader, StructListHelper) {
  const std::vector<Rec> recs = {{1, "one"}, {2, ""}, {3, "three"}};
  struct ListCase {
    const char* name;
    int32_t count;
    bool emptyFirst;
    std::vector<Rec> expected;
  };
  const ListCase cases[] = {
      {"exact count", 3, false, recs},
      {"count larger than the data holds", INT32_MAX, false, recs},
      {"count smaller than the data", 2, false, {recs[0], recs[1]}},
      {"negative count", -5, false, {}},
      {"empty structure skipped, counts as an item", 4, true, recs},
      {"empty structure uses up the count", 3, true, {recs[0], recs[1]}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = ListAnswer(c.count, recs, c.emptyFirst);
    CNetStreamExport r;
    ASSERT_TRUE(r.Load(a.data(), a.size()));
    EXPECT_EQ(r.ReadList<Rec>(ReadRec), c.expected);
    EXPECT_EQ(r.Depth(), 0u);
  }
}

TEST(NetStreamReader, HugeListCountOverTinyDataEndsAtOnce) {
  // Every item has length 4: each is skipped, and the loop ends with the data
  // rather than running to the count.
  NetStreamWriter w;
  w.BeginList(INT32_MAX);
  for (int i = 0; i < 10; ++i) w.EmptyStruct();
  const std::string a = w.bytes();
  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  int calls = 0;
  EXPECT_EQ(r.ReadStructList([&](CNetStreamExport&) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r.Remaining(), 0);
}

TEST(NetStreamReader, RankingItemsShorterThanTheParserKeepEveryRecord) {
  // Items carry 6 of the 8 strings the ranking parser reads, with ids as the
  // services send them (larger than the answer): the two extra reads take
  // the next item's first fields, and EndStruct moves back.
  constexpr int kItems = 5000;
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(1).BeginStruct().String("softs").BeginList(kItems);
  for (int i = 0; i < kItems; ++i) {
    w.BeginStruct().Int(100000000 + i);
    for (int t = 1; t <= 6; ++t) w.String("text " + std::to_string(t) + " of " + std::to_string(i));
    w.EndStruct();
  }
  w.EndStruct().EndStruct();
  const std::string a = w.bytes();
  ASSERT_LT(a.size(), 100000000u);

  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  std::vector<RankSoftGroup> groups;
  ASSERT_TRUE(ParseRankSoftGroups(r, groups));
  EXPECT_FALSE(r.Exhausted());
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].items.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; i += 1249) {
    SCOPED_TRACE(i);
    const RankSoftItem& item = groups[0].items[static_cast<size_t>(i)];
    EXPECT_EQ(item.id, 100000000 + i);
    EXPECT_EQ(item.text1, "text 1 of " + std::to_string(i));
    EXPECT_EQ(item.text6, "text 6 of " + std::to_string(i));
  }
}

TEST(NetStreamReader, RecordTextsOutliveTheAnswerAndTheReader) {
  // The records view a shared copy of the answer: they stay readable after
  // the bytes they were read from and the reader are gone, and so does a
  // copy made after the original records were dropped (ASan sees a dangling
  // view).
  std::vector<RankSoftItem> copies;
  {
    std::vector<RankSoftGroup> groups;
    {
      NetStreamWriter w;
      w.Int(1).BeginStruct().BeginList(1).BeginStruct().String("softs").BeginList(2);
      for (int i = 0; i < 2; ++i) {
        w.BeginStruct().Int(i);
        for (int t = 1; t <= 8; ++t) w.String(std::string(40, static_cast<char>('a' + t + i)));
        w.EndStruct();
      }
      w.EndStruct().EndStruct();
      std::string a = w.bytes();
      CNetStreamExport r;
      ASSERT_TRUE(r.Load(a.data(), a.size()));
      ASSERT_TRUE(ParseRankSoftGroups(r, groups));
      EXPECT_EQ(r.Share(), groups[0].items[0].answer);  // one share per answer
      a.assign(a.size(), '\0');
    }
    copies = groups[0].items;
  }
  ASSERT_EQ(copies.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(copies[static_cast<size_t>(i)].text1, std::string(40, static_cast<char>('b' + i)));
    EXPECT_EQ(copies[static_cast<size_t>(i)].text8, std::string(40, static_cast<char>('i' + i)));
  }
}

// Hostile shapes that re-read the same bytes many times over. Each is built
// at a growing number of units; the work the reads do (structures begun,
// bytes copied, items handed to the parser) must grow linearly with the
// answer's size.
struct HostileShape {
  const char* name;
  std::string (*build)(int units);
};

// Units of 12 bytes, each a structure whose second field claims a long list:
// the parser reads on past the structure into the next units, EndStruct
// moves back, and the next unit reads the same bytes again. Unbounded, the
// records grow with the cube of the size.
std::string OverlappingLists(int units) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(units);
  for (int i = 0; i < units; ++i) w.Int(12).Int(0).Int(units * 6);
  w.EndStructWithLength(12 * units + 8);
  return w.bytes();
}

// The same units followed by a tail of empty structures, which every nested
// list walks again.
std::string OverlappingListsOverEmptyTail(int units) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(units);
  for (int i = 0; i < units; ++i) w.Int(12).Int(0).Int(INT32_MAX);
  for (int i = 0; i < 4 * units; ++i) w.EmptyStruct();
  w.EndStructWithLength(28 * units + 8);
  return w.bytes();
}

// 9-byte structures whose string field claims half the answer: each copies
// from its own start. Unbounded, about size^2 / 36 bytes are copied.
std::string StringsPastTheirStructure(int units) {
  const int32_t half = static_cast<int32_t>(9 * units / 2);
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(units);
  for (int i = 0; i < units; ++i) w.Int(9).Int(half).Byte(0);
  w.EndStructWithLength(9 * units + 8);
  return w.bytes();
}

// Texts read as copies (each byte copied is work) or as views (a view costs
// the same whatever its length: one unit per read).
enum class Texts { Copied, Viewed };

int64_t WorkOf(const std::string& a, Texts texts = Texts::Copied) {
  CNetStreamExport r;
  EXPECT_TRUE(r.Load(a.data(), a.size()));
  EXPECT_GT(r.ReadInt(), 0);
  EXPECT_TRUE(r.BeginStruct());
  int64_t handed = 0;
  int64_t copied = 0;
  int64_t views = 0;
  auto text = [&](CNetStreamExport& s) {
    if (texts == Texts::Copied) {
      copied += static_cast<int64_t>(s.ReadPrefixedString().size());
    } else {
      s.ReadPrefixedView();
      ++views;
    }
  };
  r.ReadStructList([&](CNetStreamExport& group) {
    ++handed;
    text(group);
    group.ReadStructList([&](CNetStreamExport& item) {
      ++handed;
      for (int t = 0; t < 9; ++t) text(item);
    });
  });
  EXPECT_EQ(copied, r.BytesCopied());
  return handed + r.StructuresBegun() + r.BytesCopied() + views;
}

TEST(NetStreamReader, HostileShapesCostWorkLinearInTheSize) {
  const HostileShape shapes[] = {
      {"overlapping lists", OverlappingLists},
      {"overlapping lists over an empty tail", OverlappingListsOverEmptyTail},
      {"strings past their structure", StringsPastTheirStructure},
  };
  for (const HostileShape& shape : shapes) {
    for (Texts texts : {Texts::Copied, Texts::Viewed}) {
      SCOPED_TRACE(shape.name);
      SCOPED_TRACE(texts == Texts::Copied ? "copied" : "viewed");
      // Work per answer byte at 2,000 units, then at 4 and 16 times as many:
      // linear work keeps it level, while quadratic work would multiply it
      // by 4 and 16.
      const std::string small = shape.build(2000);
      const double base =
          static_cast<double>(WorkOf(small, texts)) / static_cast<double>(small.size());
      for (int factor : {4, 16}) {
        SCOPED_TRACE(factor);
        const std::string big = shape.build(2000 * factor);
        const double perByte =
            static_cast<double>(WorkOf(big, texts)) / static_cast<double>(big.size());
        EXPECT_LT(perByte, 1.5 * base);
      }
    }
  }
}

TEST(NetStreamReader, OnlyCopiesCountTowardsTheCopyBound) {
  // Strings that claim half the answer: copied, they meet the bound; viewed,
  // every item reads its text and the reader never gives up. A bound met is
  // logged once, with the answer's size.
  ostrel_test::TempDir logs;
  LogHelper::GetInstance()->SetFolder(logs.path());
  const std::string a = StringsPastTheirStructure(2000);
  for (Texts texts : {Texts::Viewed, Texts::Copied}) {
    SCOPED_TRACE(texts == Texts::Copied ? "copied" : "viewed");
    CNetStreamExport r;
    ASSERT_TRUE(r.Load(a.data(), a.size()));
    r.ReadInt();
    r.BeginStruct();
    int nonEmpty = 0;
    r.ReadStructList([&](CNetStreamExport& item) {
      const size_t n = texts == Texts::Copied ? item.ReadPrefixedString().size()
                                              : item.ReadPrefixedView().size();
      if (n != 0) ++nonEmpty;
    });
    EXPECT_EQ(r.Exhausted(), texts == Texts::Copied);
    if (texts == Texts::Viewed) {
      EXPECT_EQ(r.BytesCopied(), 0);
      EXPECT_EQ(nonEmpty, 1000);  // the first half: the rest claim more than remains
    }
  }
  LogHelper::GetInstance()->SetFolder(L"");
  const std::string log = CFileOperation::ReadFile(logs.file(L"framework.log"));
  const std::string line = "binary answer of " + std::to_string(a.size()) + " bytes met the copy bound";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(" bound", at + line.size()), std::string::npos) << log;  // once
}

TEST(NetStreamReader, PastABoundEveryReadActsAsAtTheEnd) {
  const std::string a = StringsPastTheirStructure(2000);
  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  r.ReadInt();
  r.BeginStruct();
  r.ReadStructList([](CNetStreamExport& item) { item.ReadPrefixedString(); });
  ASSERT_TRUE(r.Exhausted());
  const int64_t at = r.Position();
  EXPECT_EQ(r.ReadInt(), 0);
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_EQ(r.ReadInt64(), 0);
  EXPECT_EQ(r.ReadString(1), "");
  EXPECT_FALSE(r.BeginStruct());
  EXPECT_EQ(r.Position(), at);
}

}  // namespace
