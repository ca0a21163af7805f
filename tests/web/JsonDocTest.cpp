/*
 * Checks how JSON members are turned into C++ values and who owns the parsed tree. A document is
 * parsed from text and its root goes to the typed readers, which answer with a default instead of
 * failing when the member is absent or of another type. The conversions from double are also
 * tested alone, because out-of-range numbers must clamp rather than overflow. The remaining tests
 * cover moves, repeated parsing and input that must be refused.
 */
#include "web/JsonDoc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// One member of every type, and numbers beyond every bound.
const char kAnswer[] =
    "{\"str\":\"12\",\"strNeg\":\" -7x\",\"word\":\"abc\",\"utf8\":\"\xE4\xB8\xAD\xE6\x96\x87\","
    "\"int\":12,\"real\":12.9,\"negReal\":-12.9,\"one\":1,\"oneHalf\":1.5,\"two\":2,\"zero\":0,"
    "\"t\":true,\"f\":false,\"n\":null,\"arr\":[1],\"obj\":{\"a\":1},"
    "\"big\":1e300,\"negBig\":-1e300,\"overInt\":3e9,\"underInt\":-3e9,\"inf\":1e400,"
    "\"strHuge\":\"99999999999\",\"strNegHuge\":\"-99999999999\",\"strInf\":\"1e400\","
    "\"strNegInf\":\"-1e400\",\"strNan\":\"nan\",\"strReal\":\"2.5\",\"oneStr\":\"1\","
    "\"\":5}";

// One row holds the expected answer of five readers for the same key, so a change to one
// conversion shows up beside the others.
struct MemberCase {
  const char* key;
  int asInt;
  double asDouble;
  bool asBool;
  std::wstring asWString;
  std::string asString;
};

TEST(JsonDocTest, ReadersFollowEachMemberType) {
  JsonDoc doc(kAnswer);
  ASSERT_TRUE(doc);
  // The int reader gives -1 for an absent member or one that is neither number nor string, but 0
  // for a string without digits. A number counts as true when its integer part is 1, so 1.5 is
  // true and 2 is false. The text readers return only real strings. For "1e400" the int reader
  // stops at the "e" and gives 1, while the double reader takes the exponent and clamps to
  // DBL_MAX.
  const std::vector<MemberCase> cases = {
      {"str", 12, 12.0, false, L"12", "12"},
      {"strNeg", -7, -7.0, false, L" -7x", " -7x"},
      {"word", 0, 0.0, false, L"abc", "abc"},
      {"utf8", 0, 0.0, false, L"\x4E2D\x6587", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"int", 12, 12.0, false, L"", ""},
      {"real", 12, 12.9, false, L"", ""},
      {"negReal", -12, -12.9, false, L"", ""},
      {"one", 1, 1.0, true, L"", ""},
      {"oneHalf", 1, 1.5, true, L"", ""},
      {"two", 2, 2.0, false, L"", ""},
      {"zero", 0, 0.0, false, L"", ""},
      {"t", -1, 0.0, true, L"", ""},
      {"f", -1, 0.0, false, L"", ""},
      {"n", -1, 0.0, false, L"", ""},
      {"arr", -1, 0.0, false, L"", ""},
      {"obj", -1, 0.0, false, L"", ""},
      {"missing", -1, 0.0, false, L"", ""},
      {"", -1, 0.0, false, L"", ""},  // an empty key is never looked up
      {"STR", 12, 12.0, false, L"12", "12"},  // keys are found without case
      {"big", INT_MAX, 1e300, false, L"", ""},
      {"negBig", INT_MIN, -1e300, false, L"", ""},
      {"overInt", INT_MAX, 3e9, false, L"", ""},
      {"underInt", INT_MIN, -3e9, false, L"", ""},
      {"inf", INT_MAX, DBL_MAX, false, L"", ""},
      {"strHuge", INT_MAX, 99999999999.0, false, L"99999999999", "99999999999"},
      {"strNegHuge", INT_MIN, -99999999999.0, false, L"-99999999999", "-99999999999"},
      {"strInf", 1, DBL_MAX, false, L"1e400", "1e400"},
      {"strNegInf", -1, -DBL_MAX, false, L"-1e400", "-1e400"},
      {"strNan", 0, 0.0, false, L"nan", "nan"},
      {"strReal", 2, 2.5, false, L"2.5", "2.5"},
      {"oneStr", 1, 1.0, false, L"1", "1"},  // a string "1" is not true
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetJsonInt(doc.Root(), c.key), c.asInt);
    // Exact comparison works here because the expected literals round to the same doubles as the
    // parsed text.
    EXPECT_EQ(GetJsonDouble(doc.Root(), c.key), c.asDouble);
    EXPECT_EQ(GetJsonBool(doc.Root(), c.key), c.asBool);
    EXPECT_EQ(GetJsonWString(doc.Root(), c.key), c.asWString);
    EXPECT_EQ(GetJsonString(doc.Root(), c.key), c.asString);
  }
}

TEST(JsonDocTest, NullObjectGivesDefaults) {
  // A null object reads like a missing member, so callers may pass the root of a failed parse
  // without testing it first.
  EXPECT_EQ(GetJsonInt(nullptr, "code"), -1);
  EXPECT_EQ(GetJsonDouble(nullptr, "code"), 0.0);
  EXPECT_FALSE(GetJsonBool(nullptr, "code"));
  EXPECT_EQ(GetJsonWString(nullptr, "code"), L"");
  EXPECT_EQ(GetJsonString(nullptr, "code"), "");
  JsonDoc arr("[1,2]");  // an array has no members by name
  EXPECT_EQ(GetJsonInt(arr.Root(), "0"), -1);
}

TEST(JsonDocTest, SaturatingConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 4294967296.5 fits 64 bits but clamps to INT_MAX in 32. 9223372036854775808.0 is 2^63, one past
  // INT64_MAX, and must clamp because a plain cast would be undefined, whereas -2^63 fits exactly.
  // Fractions are cut toward zero, so -2.9 gives -2, and NaN becomes 0.
  const struct {
    double in;
    int64_t as64;
    int as32;
  } cases[] = {
      {0.0, 0, 0},
      {-2.9, -2, -2},
      {4294967296.5, 4294967296, INT_MAX},
      {-4294967296.5, -4294967296, INT_MIN},
      {9.2e18, 9200000000000000000LL, INT_MAX},
      {9223372036854775808.0, INT64_MAX, INT_MAX},
      {-9223372036854775808.0, INT64_MIN, INT_MIN},
      {1e300, INT64_MAX, INT_MAX},
      {-1e300, INT64_MIN, INT_MIN},
      {inf, INT64_MAX, INT_MAX},
      {-inf, INT64_MIN, INT_MIN},
      {nan, 0, 0},
      {DBL_MAX, INT64_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(SaturateToInt64(c.in), c.as64);
    EXPECT_EQ(SaturateToInt(c.in), c.as32);
  }
}

TEST(JsonDocTest, DocumentOwnsOneParseAndMoves) {
  // Covers empty text, plain words, an HTML error page, a document cut short and a missing colon.
  for (const char* bad : {"", "not json", "<html>500</html>", "{\"a\":", "{\"a\" 1}"}) {
    SCOPED_TRACE(bad);
    JsonDoc doc(bad);
    EXPECT_FALSE(doc);
    EXPECT_EQ(doc.Member("a"), nullptr);
    EXPECT_EQ(GetJsonInt(doc.Root(), "code"), -1);
  }
  JsonDoc doc("{\"code\":\"0\",\"cnt\":25,\"data\":[{},{}]}");
  ASSERT_TRUE(doc);
  // The string "0" reads as 0, which stays distinct from the -1 of a missing code.
  EXPECT_EQ(GetJsonInt(doc.Root(), "code"), 0);
  EXPECT_EQ(cJSON_GetArraySize(doc.Member("data")), 2);

  JsonDoc moved = std::move(doc);
  // Reading the source after the move is intended: it must be empty, so that the tree has one
  // owner.
  EXPECT_FALSE(doc);
  EXPECT_EQ(GetJsonInt(moved.Root(), "cnt"), 25);
  // The target is the emptied document, which must be able to take a tree again.
  doc = std::move(moved);
  EXPECT_EQ(GetJsonInt(doc.Root(), "cnt"), 25);
  EXPECT_FALSE(doc.Parse("{"));  // a failed parse drops the old document
  EXPECT_FALSE(doc);
  EXPECT_TRUE(doc.Parse("{\"code\":1}"));
  EXPECT_EQ(GetJsonInt(doc.Root(), "code"), 1);
}

TEST(JsonDocTest, DeepNestingIsRefusedNotFollowed) {
  // The brackets are never closed, so the text is invalid anyway; the point is that the parser
  // returns instead of recursing until the stack runs out.
  JsonDoc doc(std::string(100000, '['));
  EXPECT_FALSE(doc);
}

}  // namespace
