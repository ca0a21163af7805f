// Builds answers of the module's binary record stream as test data.
//
// Layout written by bytes():
//   int32 total length (whole answer, this field included; computed unless forced)
//   int32 code, int32 n, n message bytes, 4 reserved zero bytes (unless left out)
//   body items in the order they were added
// All integers little-endian. A structure is int32 L followed by L - 4 bytes,
// L counting its own length field; EndStruct fills L in. A list is an int32
// count followed by that many structures.
//
// The Raw* and *WithLength calls write whatever they are given, to build
// malformed answers; nothing checks that a list holds as many structures as
// its count says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel_test {

class NetStreamWriter {
 public:
  NetStreamWriter() = default;

  // Header fields (default: code 0, empty message, reserved bytes present).
  NetStreamWriter& Code(int32_t code);
  NetStreamWriter& Message(std::string_view message);
  NetStreamWriter& Reserved(bool present);
  // Writes this value as the total length instead of the computed one.
  NetStreamWriter& ForceTotalLength(int32_t total);

  // Body items.
  NetStreamWriter& Int(int32_t v);
  NetStreamWriter& Int64(int64_t v);
  NetStreamWriter& Byte(uint8_t v);
  NetStreamWriter& String(std::string_view bytes);  // int32 n, then the n raw bytes
  // A string whose length field says `declared` whatever the bytes that follow.
  NetStreamWriter& StringWithLength(int32_t declared, std::string_view bytes);

  // Opens a structure; its length is filled in by the matching EndStruct.
  // Structures nest as a stack.
  NetStreamWriter& BeginStruct();
  NetStreamWriter& EndStruct();
  // Closes the innermost structure but writes `declared` as its length.
  NetStreamWriter& EndStructWithLength(int32_t declared);
  // A structure of length 4: no items.
  NetStreamWriter& EmptyStruct();
  // Writes the count of the list that follows (the structures are added by
  // the caller, usually `count` of them).
  NetStreamWriter& BeginList(int32_t count);

  // Raw bytes appended to the body as they are.
  NetStreamWriter& Raw(std::string_view bytes);

  size_t openStructs() const { return open_.size(); }

  // The body items only (no header).
  const std::string& body() const { return body_; }
  // The whole answer. Throws std::logic_error while a structure is open.
  std::string bytes() const;

  // Little-endian encodings, for tests that assemble bytes by hand.
  static std::string LeInt32(int32_t v);
  static std::string LeInt64(int64_t v);

 private:
  int32_t code_ = 0;
  std::string message_;
  bool reserved_ = true;
  std::optional<int32_t> forcedTotal_;
  std::string body_;
  std::vector<size_t> open_;  // body offsets of the open structures' length fields
};

}  // namespace ostrel_test
