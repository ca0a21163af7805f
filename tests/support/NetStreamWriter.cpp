/*
 * Assembles a length-prefixed, little-endian answer in memory. Body calls append to one string at
 * once, while the code, message, reserved flag and forced total are only remembered, so they may
 * be set at any point before bytes() puts the header in front. Open structures form a stack of
 * body offsets: beginning one writes a zero placeholder, and ending one overwrites it with the
 * length.
 */
#include "support/NetStreamWriter.h"

#include <stdexcept>

namespace ostrel_test {

namespace {

// Shifting keeps the byte order independent of the machine: 258 with width 4 gives 02 01 00 00.
void PutLe(std::string& out, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) {
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

// Overwrites four bytes that must already exist at `at`; the string never grows here.
void PatchLe32(std::string& out, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string NetStreamWriter::LeInt32(int32_t v) {
  std::string s;
  PutLe(s, static_cast<uint32_t>(v), 4);
  return s;
}

std::string NetStreamWriter::LeInt64(int64_t v) {
  std::string s;
  PutLe(s, static_cast<uint64_t>(v), 8);
  return s;
}

NetStreamWriter& NetStreamWriter::Code(int32_t code) {
  code_ = code;
  return *this;
}

NetStreamWriter& NetStreamWriter::Message(std::string_view message) {
  message_.assign(message);
  return *this;
}

NetStreamWriter& NetStreamWriter::Reserved(bool present) {
  reserved_ = present;
  return *this;
}

NetStreamWriter& NetStreamWriter::ForceTotalLength(int32_t total) {
  forcedTotal_ = total;
  return *this;
}

NetStreamWriter& NetStreamWriter::Int(int32_t v) {
  PutLe(body_, static_cast<uint32_t>(v), 4);
  return *this;
}

NetStreamWriter& NetStreamWriter::Int64(int64_t v) {
  PutLe(body_, static_cast<uint64_t>(v), 8);
  return *this;
}

NetStreamWriter& NetStreamWriter::Byte(uint8_t v) {
  body_.push_back(static_cast<char>(v));
  return *this;
}

NetStreamWriter& NetStreamWriter::String(std::string_view bytes) {
  // The length field is a signed 32-bit number, so a longer view would not survive the cast below.
  if (bytes.size() > INT32_MAX) {
    throw std::length_error("NetStreamWriter: string too long");
  }
  return StringWithLength(static_cast<int32_t>(bytes.size()), bytes);
}

NetStreamWriter& NetStreamWriter::StringWithLength(int32_t declared, std::string_view bytes) {
  Int(declared);
  body_.append(bytes);
  return *this;
}

NetStreamWriter& NetStreamWriter::BeginStruct() {
  // Saved before the placeholder is appended, so the offset points at the length field itself.
  open_.push_back(body_.size());
  return Int(0);
}

NetStreamWriter& NetStreamWriter::EndStruct() {
  if (open_.empty()) {
    throw std::logic_error("NetStreamWriter: EndStruct without BeginStruct");
  }
  // Measured from the length field, so a structure holding one Int gives 8, and a nested structure
  // counts in full towards the outer one.
  const size_t length = body_.size() - open_.back();
  if (length > INT32_MAX) {
    throw std::length_error("NetStreamWriter: structure too long");
  }
  return EndStructWithLength(static_cast<int32_t>(length));
}

NetStreamWriter& NetStreamWriter::EndStructWithLength(int32_t declared) {
  if (open_.empty()) {
    throw std::logic_error("NetStreamWriter: EndStruct without BeginStruct");
  }
  PatchLe32(body_, open_.back(), declared);
  open_.pop_back();
  return *this;
}

NetStreamWriter& NetStreamWriter::EmptyStruct() { return Int(4); }

NetStreamWriter& NetStreamWriter::BeginList(int32_t count) { return Int(count); }

NetStreamWriter& NetStreamWriter::Raw(std::string_view bytes) {
  body_.append(bytes);
  return *this;
}

std::string NetStreamWriter::bytes() const {
  if (!open_.empty()) {
    throw std::logic_error("NetStreamWriter: structure still open");
  }
  std::string out;
  // 12 covers the total, the code and the message length. Message "ok", the reserved bytes and one
  // Int give 12 + 2 + 4 + 4 = 22.
  const size_t total = 12 + message_.size() + (reserved_ ? 4 : 0) + body_.size();
  if (!forcedTotal_ && total > INT32_MAX) {
    throw std::length_error("NetStreamWriter: answer too long");
  }
  out.reserve(total);
  PutLe(out, static_cast<uint32_t>(forcedTotal_ ? *forcedTotal_ : static_cast<int32_t>(total)), 4);
  PutLe(out, static_cast<uint32_t>(code_), 4);
  PutLe(out, static_cast<uint32_t>(message_.size()), 4);
  out.append(message_);
  if (reserved_) {
    out.append(4, '\0');
  }
  out.append(body_);
  return out;
}

}  // namespace ostrel_test
