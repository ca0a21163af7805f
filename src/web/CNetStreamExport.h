// Reader of the binary answer stream of the protocol services. This is the
// one place that reads that format; feature parsers go through it only.
//
// Layout: little-endian, no padding. Header: int32 total length (must equal
// the bytes received), int32 code, int32-length-prefixed message, four
// reserved bytes (skipped when present). Body items: int32, int64, byte,
// int32-length-prefixed string, structure (int32 whole length including the
// length field, then its items), list (int32 count, then that many
// structures).
//
// Rules every read keeps:
// - a read that does not fit in what remains yields 0 or an empty string and
//   leaves the cursor where it was;
// - every bound is checked in 64-bit arithmetic; a length or count from the
//   wire never sizes an allocation before it is checked against what remains;
// - reads are not fenced by the open structure: a parser that reads more
//   fields than a structure holds takes the bytes after it, and EndStruct
//   returns the cursor to the structure's end;
// - a structure ends at its start plus its declared length, whatever the
//   parser read inside it;
// - two bounds per answer keep overlapping structures (EndStruct may move
//   back, so siblings can overlap) from multiplying the work or the records:
//   at most size / kStructuresPerByteDivisor structures begun (an empty one counts
//   too), and at most kCopyPerByte x size + kCopySlack bytes copied out by
//   ReadString. A view copies nothing and costs the same whatever its
//   length, so views do not count towards the copy bound. Past either bound
//   every read acts as at the end of the data, and one line is logged with
//   the answer's size (the records read so far stay). A well-formed answer
//   begins at most size / 4 structures and copies each byte about once, so
//   it never meets them, even when its records are shorter than the parser
//   (the extra reads take a few following fields).
//
// The reader does not own the bytes: they must outlive it, and so must the
// views it hands out, unless Share() gave them an owner. One thread uses a
// reader at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/SharedAnswer.h"
#include "win32/WinTypes.h"

namespace VxNetResponse {

class CNetStreamExport {
 public:
  // One open structure. `start` is the offset of its length field, so its end
  // is start + declaredLength whatever the parser read inside it.
  struct StructFrame {
    int32_t declaredLength;
    int64_t start;
  };

  // Readers live on the stack of one Parse and are never deleted through a
  // base pointer, so the destructor stays non-virtual.
  CNetStreamExport() = default;
  ~CNetStreamExport() = default;
  CNetStreamExport(const CNetStreamExport&) = delete;
  CNetStreamExport& operator=(const CNetStreamExport&) = delete;

  // Starts reading an answer: checks the total length against `size`, keeps
  // the code and message, skips the reserved bytes when present. An empty
  // answer passes (its total length reads as 0). Drops every open structure.
  bool Load(const char* data, size_t size);

  int32_t ReadInt();
  int64_t ReadInt64();
  BYTE ReadByte();
  // n bytes as they stand; empty and no move when n < 0 or n > what remains.
  std::string ReadString(int32_t n);
  // A string item: exactly ReadString(ReadInt()), so a length that does not
  // fit still consumes its 4 bytes.
  std::string ReadPrefixedString();
  // The same bytes and moves as ReadString and ReadPrefixedString, viewed in
  // place instead of copied; only the structure bound applies.
  std::string_view ReadView(int32_t n);
  std::string_view ReadPrefixedView();

  // The loaded bytes under shared ownership, for records that keep views:
  // the first call after Load copies them into a shared block and the reader
  // reads on from there (same positions), so every view taken afterwards
  // lives as long as the returned owner.
  const SharedAnswer& Share();

  // Opens a structure. False when fewer than 4 bytes remain (no move) or when
  // its length is 4 or less (the length field is consumed, nothing is open).
  bool BeginStruct();
  // Moves to the end of the innermost open structure (forward over fields
  // the parser did not read, or back over bytes it read past the end), never
  // past the end of the data; no-op when nothing is open.
  void EndStruct();

  // A count-prefixed list of structures: reads the count, then for each item
  // opens it, calls readItem(*this) and closes it; an item that cannot be
  // opened is skipped. Stops early once no 4 bytes can be read any more,
  // since no further item could open, so a count larger than the data can
  // hold gives the same records without looping over it. Returns the items
  // read.
  template <typename ReadItem>
  int32_t ReadStructList(ReadItem&& readItem);

  // The same, collecting what readItem returns for each opened item; each
  // record is built in its place in the vector, not moved there.
  template <typename T, typename ReadItem>
  std::vector<T> ReadList(ReadItem&& readItem);

  int32_t GetCode() const { return code_; }
  const std::string& GetMessage() const { return message_; }
  int64_t Position() const { return position_; }
  int64_t Size() const { return size_; }
  int64_t Remaining() const { return size_ - position_; }
  size_t Depth() const { return frames_.size(); }
  // The work done so far, measured as the two bounds count it.
  int64_t StructuresBegun() const { return structuresBegun_; }
  int64_t BytesCopied() const { return bytesCopied_; }
  // True once a bound was met and reads act as at the end of the data.
  bool Exhausted() const { return end_ < 0; }

  // Structures begun per answer byte: non-overlapping structures have a
  // 4-byte length field each, so a well-formed answer begins at most a
  // quarter of its size.
  static constexpr int64_t kStructuresPerByteDivisor = 2;
  // Bytes ReadString may copy out per answer byte, plus a fixed slack.
  static constexpr int64_t kCopyPerByte = 8;
  static constexpr int64_t kCopySlack = 64 * 1024;

 private:
  // A read fits when the data holds it (and no bound was met).
  bool Fits(int64_t n) const { return n >= 0 && n <= end_ - position_; }
  // Takes n bytes (after Fits) and returns where they start.
  const unsigned char* Take(int64_t n) {
    const unsigned char* p = data_ + position_;
    position_ += n;
    return p;
  }
  static int32_t LeInt32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
  // A bound was met: from here on every read acts as at the end. Logs it
  // (once per answer: no read reaches here again).
  void Exhaust(const wchar_t* bound);

  int32_t code_ = 0;
  std::string message_;
  std::vector<StructFrame> frames_;
  const unsigned char* data_ = nullptr;
  SharedAnswer shared_;  // set by Share(); data_ then points into it
  int64_t position_ = 0;
  int64_t size_ = 0;
  // Where reads stop: size_, or -1 once a bound was met.
  int64_t end_ = 0;
  int64_t structuresBegun_ = 0;
  int64_t structureLimit_ = 0;
  int64_t bytesCopied_ = 0;
  int64_t copyLimit_ = 0;
};

// The reads are inline: parsers call them for every field.

inline int32_t CNetStreamExport::ReadInt() {
  if (!Fits(4)) return 0;
  return LeInt32(Take(4));
}

inline int64_t CNetStreamExport::ReadInt64() {
  if (!Fits(8)) return 0;
  const unsigned char* p = Take(8);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}

inline BYTE CNetStreamExport::ReadByte() {
  if (!Fits(1)) return 0;
  return *Take(1);
}

inline std::string_view CNetStreamExport::ReadView(int32_t n) {
  if (n <= 0 || !Fits(n)) return std::string_view();
  return std::string_view(reinterpret_cast<const char*>(Take(n)), static_cast<size_t>(n));
}

inline std::string_view CNetStreamExport::ReadPrefixedView() { return ReadView(ReadInt()); }

// Only real copies count: they are what a hostile answer could multiply.
inline std::string CNetStreamExport::ReadString(int32_t n) {
  if (n <= 0 || !Fits(n)) return std::string();
  if (n > copyLimit_ - bytesCopied_) {
    Exhaust(L"copy");
    return std::string();
  }
  bytesCopied_ += n;
  return std::string(reinterpret_cast<const char*>(Take(n)), static_cast<size_t>(n));
}

inline std::string CNetStreamExport::ReadPrefixedString() { return ReadString(ReadInt()); }

template <typename ReadItem>
int32_t CNetStreamExport::ReadStructList(ReadItem&& readItem) {
  const int32_t count = ReadInt();
  int32_t read = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!Fits(4)) break;
    if (!BeginStruct()) continue;
    readItem(*this);
    EndStruct();
    ++read;
  }
  return read;
}

namespace detail {
// Converts to what fn returns by calling it, so that emplace_back builds the
// returned record straight in the vector's slot: GCC and Clang elide the
// move through the conversion (a compiler that does not makes one move, as
// push_back would).
template <typename Fn>
struct BuildWith {
  Fn& fn;
  operator decltype(std::declval<Fn&>()())() const { return fn(); }
};
}  // namespace detail

template <typename T, typename ReadItem>
std::vector<T> CNetStreamExport::ReadList(ReadItem&& readItem) {
  // The list grows as it is read rather than being sized ahead from a walk
  // over the length fields: one block per list of its final size left the
  // allocator trimming and regrowing its heap on every answer (fewer
  // instructions, twice the time; docs/architecture.md).
  std::vector<T> out;
  ReadStructList([&](CNetStreamExport& s) {
    auto build = [&]() -> T { return readItem(s); };
    out.emplace_back(detail::BuildWith<decltype(build)>{build});
  });
  return out;
}

}  // namespace VxNetResponse
