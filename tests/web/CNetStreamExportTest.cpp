// The binary answer reader, driven as data: each case is an answer and the
// reads a parser makes, with what each read gives and where the cursor
// stands after it.
#include "web/CNetStreamExport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/NetStreamWriter.h"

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

TEST(NetStreamReader, OverlappingStructuresCannotMultiplyTheReads) {
  // Each unit is a structure of length 12 whose second field claims a long
  // list: the parser reads on past the structure, EndStruct moves back, and
  // the next unit reads the same bytes again. Without a bound the records
  // grow with the cube of the answer's size.
  constexpr int kUnits = 700;
  NetStreamWriter w;
  w.Int(1).BeginStruct().Int(kUnits);
  for (int i = 0; i < kUnits; ++i) w.Int(12).Int(0).Int(kUnits * 6);
  w.EndStructWithLength(12 * kUnits + 8);
  const std::string a = w.bytes();

  CNetStreamExport r;
  ASSERT_TRUE(r.Load(a.data(), a.size()));
  ASSERT_GT(r.ReadInt(), 0);
  ASSERT_TRUE(r.BeginStruct());
  int64_t bytesRead = 0;
  r.ReadStructList([&](CNetStreamExport& group) {
    bytesRead += static_cast<int64_t>(group.ReadPrefixedString().size()) + 4;
    group.ReadStructList([&](CNetStreamExport& item) {
      for (int t = 0; t < 9; ++t) bytesRead += static_cast<int64_t>(item.ReadPrefixedString().size()) + 4;
    });
  });
  EXPECT_LE(bytesRead, 2 * static_cast<int64_t>(a.size()) + 4096);
}

}  // namespace
