/*
 * Checks the bytes a little-endian answer writer produces against bytes spelled out by hand.
 * Values are chained onto the writer; bytes() returns them behind a header of total length, code,
 * message and an optional reserved field, while body() returns them alone. A structure starts with
 * a length that counts itself and its content, so it must be closed before bytes() is called.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "support/NetStreamWriter.h"

namespace {

using ostrel_test::NetStreamWriter;

// Taking ints lets values above 127, such as 0xFE, stand in the list without a narrowing error.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(NetStreamWriterTest, SmallAnswerIsExactlyAsHandComputed) {
  NetStreamWriter w;
  w.Code(7).Message("ok");
  w.Int(1);
  w.BeginStruct();
  w.BeginList(1);
  w.BeginStruct();
  w.Int(-2).Int64(0x0102030405060708LL).Byte(1).String("hi");
  w.EndStruct();
  w.EndStruct();

  // header 18 (4 + 4 + 4 + "ok" + 4 reserved) + status 4 + outer structure 31 = 53
  // item structure: 4 (length) + 4 + 8 + 1 + (4 + 2) = 23; outer: 4 + 4 (count) + 23 = 31
  const std::string expected = Bytes({53, 0, 0, 0}) +             // total length
                               Bytes({7, 0, 0, 0}) +              // code
                               Bytes({2, 0, 0, 0}) + "ok" +       // message
                               Bytes({0, 0, 0, 0}) +              // reserved
                               Bytes({1, 0, 0, 0}) +              // status
                               Bytes({31, 0, 0, 0}) +             // outer structure length
                               Bytes({1, 0, 0, 0}) +              // count
                               Bytes({23, 0, 0, 0}) +             // item structure length
                               Bytes({0xFE, 0xFF, 0xFF, 0xFF}) +  // -2
                               Bytes({8, 7, 6, 5, 4, 3, 2, 1}) +  // int64
                               Bytes({1}) +                       // byte
                               Bytes({2, 0, 0, 0}) + "hi";        // string
  ASSERT_EQ(expected.size(), 53u);
  EXPECT_EQ(w.bytes(), expected);
  // The header is 4 + 4 + 4 + 2 + 4 = 18 bytes, so the body starts at the status.
  EXPECT_EQ(w.body(), expected.substr(18));
}

TEST(NetStreamWriterTest, EmptyAnswerIsHeaderOnly) {
  // Four 4-byte fields: total, code, an empty message's length and reserved. Leaving out the
  // reserved field brings the total to 12.
  EXPECT_EQ(NetStreamWriter().bytes(), Bytes({16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(NetStreamWriter().Reserved(false).bytes(),
            Bytes({12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(NetStreamWriterTest, MalformedPiecesAreWrittenAsGiven) {
  NetStreamWriter w;
  w.ForceTotalLength(1000).Reserved(false);
  // Only the count is written; no items have to follow it.
  w.BeginList(0x7FFFFFFF);
  w.EmptyStruct();
  // 4096 is 0x1000, written as 00 10 00 00, although the structure really takes 8 bytes.
  w.BeginStruct().Int(5).EndStructWithLength(4096);
  w.StringWithLength(-1, "");
  // The length field says 50 while only the two bytes of "ab" follow.
  w.StringWithLength(50, "ab");
  w.Raw("\x01\x02");
  const std::string expected =
      NetStreamWriter::LeInt32(1000) + NetStreamWriter::LeInt32(0) + NetStreamWriter::LeInt32(0) +
      Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + Bytes({4, 0, 0, 0}) + Bytes({0, 0x10, 0, 0, 5, 0, 0, 0}) +
      Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + Bytes({50, 0, 0, 0}) + "ab" + "\x01\x02";
  EXPECT_EQ(w.bytes(), expected);
  EXPECT_EQ(NetStreamWriter::LeInt64(-1), std::string(8, '\xFF'));
}

TEST(NetStreamWriterTest, UnbalancedStructuresAreCallerErrors) {
  NetStreamWriter w;
  EXPECT_THROW(w.EndStruct(), std::logic_error);
  w.BeginStruct().BeginStruct().EndStruct();
  // EndStruct closed the inner structure, so the outer one is still open and bytes() refuses.
  EXPECT_EQ(w.openStructs(), 1u);
  EXPECT_THROW((void)w.bytes(), std::logic_error);
  w.EndStruct();
  // The inner empty structure counts only its length field.
  EXPECT_EQ(w.body(), Bytes({8, 0, 0, 0, 4, 0, 0, 0}));
}

}  // namespace
